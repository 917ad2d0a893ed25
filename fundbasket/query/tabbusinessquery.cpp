/*
 * Turns the account's fills, held by the trade base class as m_pStockAnsFun0306, into the rows of
 * one table. The constructor builds the form, asks for the fills and describes the columns; after
 * that, showing the widget, a successful fills answer or the menu's refresh makes GetBusinessData
 * pick up the answer, and updateTable rebuilds the rows. A rebuild filters, drops repeated fills
 * through a keyed map, applies the two order switches and hands the bytes of m_vShown to the
 * model. GetBusinessData has to come before updateTable, which reads only what is already held.
 */
#include "fundbasket/query/tabbusinessquery.h"

#include "fundbasket/query/orderfilterbar.h"
#include "fundbasket/query/tcetftablemodel.h"
#include "fundbasket/query/tradeaccountwait.h"
#include "fundbasket/query/tradeanswermessage.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "viewkit/record/TZTableView.h"
#include <QAction>
#include <QMenu>
#include <QVBoxLayout>
#include <cstring>
#include <map>
#include <unordered_set>

namespace {

// Every fill of the day, cancel and rejection fills among them.
constexpr char AllFills = '1';

constexpr int Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr int Centre = Qt::AlignCenter;

// The fields have a fixed width and may fill it without a terminating zero, so the length search
// stops at the width instead of running into the next field.
std::string fieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// The fill's key: contract number, fill number and code.
std::string fillKey(const StockFillRecord& fill)
{
    // Contract number 1001, fill number 7 and code 510300 give "1001_7_510300". The contract
    // number has to stay in front, because updateTable cuts it off again at the first underscore.
    std::string key = fieldText(fill.contractNo, sizeof fill.contractNo);
    key += '_';
    key += fieldText(fill.fillNo, sizeof fill.fillNo);
    key += '_';
    key += fieldText(fill.code, sizeof fill.code);
    return key;
}

} // namespace

TabBusinessQuery::TabBusinessQuery(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
    requestFills();
    setUpTable();
}

TabBusinessQuery::~TabBusinessQuery() = default;

void TabBusinessQuery::buildForm()
{
    setObjectName(QStringLiteral("TabBusinessQuery"));
    setWindowTitle(QStringLiteral("TabBusinessQuery"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 3);
    m_pTableView = new TZTableView(this);
    m_pTableView->setObjectName(QStringLiteral("tableView"));
    verticalLayout->addWidget(m_pTableView);

    // A filter change only runs updateTable, so it narrows the fills already held and sends no
    // request.
    m_pFilters = std::make_unique<OrderFilterBar>(this, verticalLayout, [this] { updateTable(); });
}

void TabBusinessQuery::requestFills()
{
    TradeAccountWait::whenKnown(this, *this, AccountRetryMs, [this] { ReqBusinessData(win32::handleOf(this), 0, AllFills); });
}

void TabBusinessQuery::setUpTable()
{
    auto* model = new TcEtfTableModel(m_pTableView);
    m_pTableView->setTcTableModel(model);
    // The model steps through the bytes of m_vShown in rows of this size, so RowSize and the
    // column offsets below have to follow the layout of StockFillRecord. The time column, for
    // example, reads 4 bytes at offset 420 of its row.
    model->setTcRowByteSize(RowSize);
    m_pTableView->setTcColumnSet({
        {QStringLiteral("序号"), 50, Centre, 0, 0, 0, TZShow_RowNumber},
        {QStringLiteral("时间"), 80, Right, 420, 4, TZ_Time, 0},
        {QStringLiteral("类别"), 80, Centre, 408, 4, TZ_Int, BusinessKind},
        {QStringLiteral("合同号"), 80, Centre, 206, 24, TZ_Text, 0},
        {QStringLiteral("代码"), 80, Centre, 92, 24, TZ_Text, 0},
        {QStringLiteral("证券名称"), 80, Centre, 116, 40, TZ_Text, 0},
        {QStringLiteral("成交状态"), 80, Centre, 407, 1, TZ_Char, DealStatus},
        {QStringLiteral("委托数量"), 80, Right, 424, 8, TZ_Int64, 0},
        {QStringLiteral("委托价格"), 80, Right, 432, 8, TZ_Int64, Price3},
        {QStringLiteral("成交数量"), 80, Right, 440, 8, TZ_Int64, 0},
        {QStringLiteral("成交价格"), 80, Right, 448, 8, TZ_Int64, Price3},
        {QStringLiteral("撤单数量"), 80, Right, 456, 8, TZ_Int64, 0},
        {QStringLiteral("成交号"), 80, Centre, 382, 24, TZ_Text, 0},
        {QStringLiteral("市场"), 80, Centre, 40, 4, TZ_Int, Exchange},
        {QStringLiteral("日期"), 80, Right, 416, 4, TZ_Date, 0},
    });
    m_pTableView->tableSortByColumn(1, 1);   // newest fill first

    auto* menu = new QMenu(m_pTableView);
    connect(menu->addAction(QStringLiteral("刷新")), &QAction::triggered, this, &TabBusinessQuery::refresh);
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this,
            [this] { m_pTableView->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    m_pTableView->setContextMenu(menu);
}

void TabBusinessQuery::setDataManager(DataManager* hub)
{
    m_pDataManager = hub;
}

void TabBusinessQuery::setWindowEntrustSource(EntrustNumbersSource source)
{
    m_windowEntrustSource = std::move(source);
}

void TabBusinessQuery::setConfigManager(ConfigManager* config)
{
    m_pConfig = config;
}

ConfigManager* TabBusinessQuery::config() const
{
    return m_pConfig ? m_pConfig : ConfigManager::instance();
}

void TabBusinessQuery::refresh()
{
    // Without a trade account there is nothing to read. The account is looked up once more here,
    // and if it is still unknown the table stays as it was.
    if (m_nTradeServerId == -1) {
        GetTradeAccountInfo();
        if (m_nTradeServerId == -1)
            return;
    }
    GetBusinessData(false);
    updateTable();
}

void TabBusinessQuery::showEvent(QShowEvent* event)
{
    // Answers that arrive while the tab is hidden are passed over in nativeEvent, so showing it
    // has to catch up.
    refresh();
    QWidget::showEvent(event);
}

bool TabBusinessQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = TradeAnswerMessage::of(eventType, message);
    if (!msg)
        return QWidget::nativeEvent(eventType, message, result);
    AnswerHead head;
    // Failed answers, other functions' answers and answers to a hidden tab change nothing, yet
    // they still count as handled: once TradeAnswerMessage recognises the message, the result is
    // true.
    if (TradeAnswerMessage::readHead(msg, head) && head.result == 0 && head.id == TRADE_FUNC_STOCK_FILLS
        && isVisible()) {
        GetBusinessData(false);
        updateTable();
    }
    return true;
}

void TabBusinessQuery::updateTable()
{
    ++m_nRebuilds;
    m_vShown.clear();
    TZTableModel* model = m_pTableView->getTcTableModel();
    if (!m_pStockAnsFun0306 || m_nStockAnsFun0306 <= 0) {
        model->clearModelData();
        return;
    }

    // the first of equal fills stays; from here on the fills are in key order
    std::map<std::string, const StockFillRecord*> byKey;
    for (int i = 0; i < m_nStockAnsFun0306; ++i) {
        const StockFillRecord& fill = m_pStockAnsFun0306[i];
        if (!m_pFilters->keeps(fill.code, sizeof fill.code, fill.tradeType))
            continue;
        // emplace does not replace an existing key, which is why the first of two equal fills
        // wins. The map points into the answer buffer, so the buffer must stay unchanged until the
        // records are copied below.
        byKey.emplace(fillKey(fill), &fill);
    }

    // The switches add up: with both on, a fill has to belong to an order found in both number
    // sets.
    const bool clientOnly = config()->functionSwitch(ClientOrdersSwitch);
    const bool windowOnly = config()->functionSwitch(WindowOrdersSwitch);
    std::unordered_set<std::string> clientNumbers;
    // The store keeps the numbers as QString while the records hold raw bytes, so they are
    // converted to GBK before the comparison.
    if (clientOnly)
        for (const QString& number : config()->entrustNumbers())
            clientNumbers.insert(win32::toGbk(number).toStdString());
    std::unordered_set<std::string> windowNumbers;
    if (windowOnly && m_windowEntrustSource)
        for (std::string& number : m_windowEntrustSource())
            windowNumbers.insert(std::move(number));

    m_vShown.reserve(byKey.size());
    for (const auto& [key, fill] : byKey) {
        // From "1001_7_510300" this takes "1001", the form in which both number sets hold their
        // entries.
        const std::string contractNo = key.substr(0, key.find('_'));
        if (clientOnly && !clientNumbers.count(contractNo))
            continue;
        if (windowOnly && !windowNumbers.count(contractNo))
            continue;
        m_vShown.push_back(*fill);
    }
    if (m_vShown.empty())
        model->clearModelData();
    else
        model->setByteData(reinterpret_cast<const char*>(m_vShown.data()), int(m_vShown.size()));
}
