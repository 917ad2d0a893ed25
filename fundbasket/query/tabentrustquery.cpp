/*
 * Fills a table with the account's orders and cancels one of them on request. The constructor
 * builds the widgets, asks for the orders as soon as the trade account is known and then sets up
 * the table. Answers arrive as window messages in nativeEvent, which has the trade base class load
 * them into m_pEntrustData; updateTable then filters the records into m_vShown and hands those
 * bytes to the table model. cancelRow goes the other way: it copies a record back out of the
 * model, looks for its counterpart among the cancellable orders and sends the cancel through this
 * tab's window.
 */
#include "fundbasket/query/tabentrustquery.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/query/tabcancel.h"
#include "fundbasket/query/orderfilterbar.h"
#include "fundbasket/query/tcetftablemodel.h"
#include "fundbasket/query/tradeaccountwait.h"
#include "fundbasket/query/tradeanswermessage.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "include/AnswerHead.h"
#include "platform/win32/WindowMessages.h"
#include "viewkit/record/TZTableView.h"
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstring>

namespace {

// All orders of the day.
constexpr char AllOrders = '0';

constexpr int Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr int Centre = Qt::AlignCenter;

bool opensBox = false;   // a box of the tab class is open

// The comparison ends at the first terminator or after width bytes, so a field that fills its
// whole width without a terminator is still compared within its bounds.
bool sameField(const char* a, const char* b, std::size_t width)
{
    return std::strncmp(a, b, width) == 0;
}

} // namespace

// buildForm comes first because setUpTable works on the view it creates.
TabEntrustQuery::TabEntrustQuery(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
    TradeAccountWait::whenKnown(this, *this, AccountRetryMs, [this] { ReqEntrustData(win32::handleOf(this), 0, AllOrders); });
    setUpTable();
}

// Defined here, where OrderFilterBar is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TabEntrustQuery::~TabEntrustQuery() = default;

void TabEntrustQuery::buildForm()
{
    setObjectName(QStringLiteral("TabEntrustQuery"));
    setWindowTitle(QStringLiteral("TabEntrustQuery"));
    resize(340, 275);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 3);
    m_pTableView = new TZTableView(this);
    m_pTableView->setObjectName(QStringLiteral("tableView"));
    verticalLayout->addWidget(m_pTableView);

    // The callback runs updateTable, which needs m_pFilters and the table model. Neither is set
    // yet at this point, so the bar may call it only after construction.
    m_pFilters = std::make_unique<OrderFilterBar>(this, verticalLayout, [this] { updateTable(); });
}

void TabEntrustQuery::setUpTable()
{
    auto* model = new TcEtfTableModel(m_pTableView);
    m_pTableView->setTcTableModel(model);
    model->setTcRowByteSize(RowSize);
    // After the width and alignment, each entry gives a byte offset and a length inside
    // CTZStockAnsFun0304, because the model holds the raw records. The order quantity, for
    // example, takes 8 bytes at 400 and the price follows at 408. A change of the record layout
    // must be carried over here and into RowSize.
    m_pTableView->setTcColumnSet({
        {QStringLiteral("序号"), 50, Centre, 0, 0, 0, TZShow_RowNumber},
        {QStringLiteral("时间"), 80, Right, 396, 4, TZ_Time, 0},
        {QStringLiteral("类别"), 80, Centre, 384, 4, TZ_Int, BusinessKind},
        {QStringLiteral("合同号"), 80, Centre, 206, 24, TZ_Text, 0},
        {QStringLiteral("代码"), 80, Centre, 92, 24, TZ_Text, 0},
        {QStringLiteral("证券名称"), 80, Centre, 116, 40, TZ_Text, 0},
        {QStringLiteral("委托状态"), 80, Centre, 383, 1, TZ_Char, EntrustStatus},
        {QStringLiteral("委托数量"), 80, Right, 400, 8, TZ_Int64, 0},
        {QStringLiteral("委托价格"), 80, Right, 408, 8, TZ_Int64, Price3},
        {QStringLiteral("成交数量"), 80, Right, 416, 8, TZ_Int64, 0},
        {QStringLiteral("成交价格"), 80, Right, 424, 8, TZ_Int64, Price3},
        {QStringLiteral("撤单数量"), 80, Right, 432, 8, TZ_Int64, 0},
        {QStringLiteral("市场"), 80, Centre, 40, 4, TZ_Int, Exchange},
        {QStringLiteral("日期"), 80, Right, 392, 4, TZ_Date, 0},
    });
    m_pTableView->tableSortByColumn(1, 1);   // newest order first

    auto* menu = new QMenu(m_pTableView);
    connect(menu->addAction(QStringLiteral("撤单")), &QAction::triggered, this, [this] {
        // cancelRow counts rows in the model, so the view's current index is translated first;
        // with no current row nothing happens.
        const QModelIndex index = m_pTableView->modelDataIndex(m_pTableView->currentIndex());
        if (index.isValid())
            cancelRow(index.row());
    });
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &TabEntrustQuery::refresh);
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_pTableView->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_pTableView->setContextMenu(menu);
    connect(m_pTableView, &TZTableView::tableDoubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            cancelRow(index.row());
    });
}

void TabEntrustQuery::setDataManager(DataManager* hub)
{
    m_pDataManager = hub;
    if (hub)
        setTradeOperate(hub->tradeOperate());
}

// May be null: cancels are then still sent, but neither registered nor logged.
void TabEntrustQuery::setTradeOperate(TradeOperate* trade)
{
    m_pTradeOperate = trade;
}

void TabEntrustQuery::setConfigManager(ConfigManager* config)
{
    m_pConfig = config;
}

ConfigManager* TabEntrustQuery::config() const
{
    return m_pConfig ? m_pConfig : ConfigManager::instance();
}

// With no trade server known the account is looked up once more; if that fails too, the table
// stays as it is.
void TabEntrustQuery::refresh()
{
    if (m_nTradeServerId == -1) {
        GetTradeAccountInfo();
        if (m_nTradeServerId == -1)
            return;
    }
    GetEntrustData();
    updateTable();
}

// nativeEvent ignores order answers while the tab is hidden, so showing it has to catch up from
// the latest data.
void TabEntrustQuery::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

// A trade answer counts as handled even when its head cannot be read; other messages go on to
// QWidget.
bool TabEntrustQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = TradeAnswerMessage::of(eventType, message);
    if (!msg)
        return QWidget::nativeEvent(eventType, message, result);
    AnswerHead head;
    if (!TradeAnswerMessage::readHead(msg, head))
        return true;
    if (head.id == TRADE_FUNC_STOCK_CANCEL) {
        // refused cancels are logged as well: the user reads why in the log tab
        GetEntrustCancelAns(head.requestKey);
        if (m_pTradeOperate)
            m_pTradeOperate->logCancelAnswers(GetAnsFun0201Ptr(), GetAnsFun0201Num());
    } else if (head.id == TRADE_FUNC_STOCK_ORDERS && head.result == 0 && isVisible()) {
        GetEntrustData();
        updateTable();
    }
    return true;
}

// Two filters run in turn: the bar's code and trade kind for each order, then the own-orders
// switches over what is left. An empty result clears the model, so no rows of an earlier answer
// remain.
void TabEntrustQuery::updateTable()
{
    m_vShown.clear();
    TZTableModel* model = m_pTableView->getTcTableModel();
    if (!m_pEntrustData || m_nEntrustDataCount <= 0) {
        model->clearModelData();
        return;
    }
    std::vector<CTZStockAnsFun0304> kept;
    kept.reserve(std::size_t(m_nEntrustDataCount));
    for (int i = 0; i < m_nEntrustDataCount; ++i) {
        const CTZStockAnsFun0304& order = m_pEntrustData[i];
        if (!m_pFilters->keeps(order.code, sizeof order.code, order.tradeType))
            continue;
        kept.push_back(order);
    }
    // Without a trade worker the list is empty, so the switch for this window's orders then lets
    // nothing through.
    const std::vector<std::string> windowNumbers =
        m_pTradeOperate ? m_pTradeOperate->windowEntrustNumbers() : std::vector<std::string>();
    m_vShown = TabCancel::filterOwnOrders(kept, *config(), windowNumbers);
    if (m_vShown.empty())
        model->clearModelData();
    else
        model->setByteData(reinterpret_cast<const char*>(m_vShown.data()), int(m_vShown.size()));
}

void TabEntrustQuery::cancelRow(int row)
{
    TZTableModel* model = m_pTableView->getTcTableModel();
    if (row < 0 || row >= model->rowCount())
        return;
    // the record is taken before the question: an orders answer may rebuild the table meanwhile
    const QByteArray bytes = model->getByteRow(row);
    // The memcpy below needs exactly one whole record; a row of another size is ignored without a
    // message.
    if (bytes.size() != int(sizeof(CTZStockAnsFun0304)))
        return;
    CTZStockAnsFun0304 order;
    std::memcpy(&order, bytes.constData(), sizeof order);
    if (showMessage(this, QStringLiteral("确定对选中的委托进行撤单操作?"), QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;

    // Loaded after the confirmation, because the order may have been filled or cancelled while the
    // box was open.
    GetCancelData();
    if (!m_pCancelData || m_nCancelDataCount <= 0) {
        showMessage(this, QStringLiteral("没有可撤单数据,无法进行撤单"), QMessageBox::Ok);
        return;
    }
    // Exchange, code and contract number must all agree; the loop ends at the first match.
    const CTZStockAnsFun0304* cancellable = nullptr;
    for (int i = 0; i < m_nCancelDataCount && !cancellable; ++i) {
        const CTZStockAnsFun0304& candidate = m_pCancelData[i];
        if (candidate.exchange == order.exchange && sameField(candidate.code, order.code, sizeof order.code)
            && sameField(candidate.contractNo, order.contractNo, sizeof order.contractNo))
            cancellable = &candidate;
    }
    if (!cancellable) {
        showMessage(this, QStringLiteral("未找到该笔委托对应的可撤单数据,无法进行撤单"), QMessageBox::Ok);
        return;
    }
    // Copied by value, so that preparing, sending and logging do not depend on the m_pCancelData
    // array staying in place.
    const CTZStockAnsFun0304 target = *cancellable;
    if (PrepareData0201(&target, 1) == 0) {
        showMessage(this, QStringLiteral("委托撤单数据准备失败,无法进行撤单"), QMessageBox::Ok);
        return;
    }
    const std::int64_t key = SendCancelEntrustRequest(win32::handleOf(this));
    if (key < 0) {
        showMessage(this, QStringLiteral("发送委托撤单数据失败"), QMessageBox::Ok);
        return;
    }
    // Reached only after a successful send, so the log holds no cancel that failed to go out.
    if (m_pTradeOperate) {
        m_pTradeOperate->addEntrustRequestId(key);
        m_pTradeOperate->logCancelRequests(&target, 1);
    }
}

// opensBox is one flag for the whole program, so a box open in one instance of the tab also holds
// back those of the others.
int TabEntrustQuery::showMessage(QWidget* parent, const QString& text, int buttons)
{
    return PromptBox::execOnce(opensBox, parent, text, buttons);
}
