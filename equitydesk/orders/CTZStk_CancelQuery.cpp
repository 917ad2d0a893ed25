/*
 * Shows the account's cancellable orders, sends cancels for them and, for a chase, enters the
 * cancelled rest again at a fresh price. Requests carry this widget's window handle; answers
 * return through nativeEvent, and applyFilter copies matching records into shownRows for the
 * table. A chase has two stages: cancelOrders puts contract numbers into pendingReEntrust, and
 * reEntrustPending, tried every second, waits for a cancel fill before it sends a new limit order.
 * Refused cancels leave that list again through chaseCancels. Account and code table may be
 * missing at start, so timers keep asking for them.
 */
#include "equitydesk/orders/CTZStk_CancelQuery.h"

#include "ui_CTZStk_CancelQuery.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/record/TcColumnSetItem.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/TradeConstants.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/log/Log.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <algorithm>
#include <cstring>

namespace {

// One interval serves all three timers, so a pending chase is looked at about once a second.
constexpr int kTimerMs = 1000;
// Qt's flag values: 0x84 is AlignVCenter (0x80) with AlignHCenter (0x04), and 0x82 below is
// AlignVCenter with AlignRight (0x02).
constexpr Qt::Alignment kCentre = Qt::Alignment(0x84);
constexpr Qt::Alignment kRight = Qt::Alignment(0x82);

// A text field of a record: GBK, NUL-terminated inside its width (or filling it).
template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    return win32::fromGbk(field, static_cast<int>(strnlen(field, N)));
}

// The same bounds as fieldText but without decoding, so that numbers from different records can be
// compared byte for byte.
template <std::size_t N>
QByteArray fieldBytes(const char (&field)[N])
{
    return QByteArray(field, static_cast<int>(strnlen(field, N)));
}

// Trade kinds a cancel request leaves out (ETF creation and redemption, new issues, placings
// and the like): the broker cancels them by other means.
bool isUncancellableKind(int tradeType)
{
    switch (tradeType) {
    case 3: case 4: case 5: case 6: case 9: case 10: case 50: case 51: case 52: case 60: case 61:
        return true;
    default:
        return false;
    }
}

// A rejected fill counts like a cancelled one: either lets a chased order be entered again.
bool isCancelFill(const StockFillRecord& fill)
{
    return fill.status == STOCK_FILL_CANCEL || fill.status == STOCK_FILL_REJECTED;
}

} // namespace

CTZStk_CancelQuery::CTZStk_CancelQuery(QWidget* parent)
    : QWidget(parent), ui(new Ui::CTZStk_CancelQuery)
{
    ui->setupUi(this);
    initTable();
    connectSignals();
}

// Frees the two arrays this class allocates itself, m_pReqList in subscribeQuotes and
// m_pEntrustReq in makeEntrustRoom.
CTZStk_CancelQuery::~CTZStk_CancelQuery()
{
    delete[] m_pReqList;
    m_pReqList = nullptr;
    m_nReqListCount = 0;
    m_nReqListCapacity = 0;
    delete[] m_pEntrustReq;
    m_pEntrustReq = nullptr;
    m_nEntrustReqCount = 0;
    m_nEntrustReqCapacity = 0;
    delete ui;
}

void CTZStk_CancelQuery::initTable()
{
    auto* model = new TZ_QListView(ui->tableView);
    ui->tableView->setTcTableModel(model);
    model->setViewKind(TZ_QListView::KIND_ORDERS);
    model->setTcItemSize(kRowSize);
    // The marks follow an order through a refresh by its contract number: the row number
    // is only a position, and a refresh that drops an order above would move the marks
    // onto other orders.
    model->setCheckCompareColumn(COLUMN_CONTRACT);

    // Offset and size are byte positions inside a row. showRows hands CTZStockAnsFun0304 records
    // to the model as raw bytes, so these numbers have to follow that struct's layout: the time,
    // for instance, is read from bytes 396 to 399 and the ordered quantity from 400 to 407. The
    // check and row-number columns have no field behind them and use 0, 0.
    struct Column
    {
        const char* title;
        int width;
        Qt::Alignment alignment;
        int offset;
        int size;
        int type;
    };
    static const Column columns[] = {
        {"全选", 40, kCentre, 0, 0, Tc_Check},
        {"序号", 50, kRight, 0, 0, Tc_RowNumber},
        {"时间", 90, kCentre, 396, 4, Tc_Time},
        {"代码", 90, kCentre, 92, 24, Tc_Code},
        {"证券名称", 90, kCentre, 116, 40, Tc_Name},
        {"类别", 90, kCentre, 384, 4, Tc_TradeType},
        {"审单状态", 90, kCentre, 580, 4, Tc_ReportType},
        {"委托数量", 90, kRight, 400, 8, Tc_Int64},
        {"价格类型", 135, kRight, 388, 4, Tc_PriceType},
        {"委托价格", 90, kRight, 408, 8, Tc_Price},
        {"成交数量", 90, kRight, 416, 8, Tc_Int64},
        {"成交价格", 90, kRight, 424, 8, Tc_Price},
        {"撤单数量", 90, kRight, 432, 8, Tc_Int64},
        {"合同号", 90, kRight, 206, 24, Tc_Text},
        {"市场", 90, kRight, 40, 4, Tc_Exchange},
        {"股东代码", 120, kRight, 44, 16, Tc_Text},
    };
    QList<TcColumnSetItem> items;
    for (const Column& c : columns)
        items.append({tr(c.title), c.width, int(c.alignment), c.offset, c.size, c.type});
    ui->tableView->setTcColumnSet(items);
    // The column constants are positions in the list above, so moving an entry there means
    // adjusting them too.
    ui->tableView->sortByColumn(COLUMN_CODE, Qt::AscendingOrder);
    layoutKeeper.keep(ui->tableView, QStringLiteral("CancelQuery"));

    auto* menu = new QMenu(ui->tableView);
    connect(menu->addAction(tr("撤单")), &QAction::triggered, this, &CTZStk_CancelQuery::onCancelSelected);
    connect(menu->addAction(tr("追单")), &QAction::triggered, this, &CTZStk_CancelQuery::onChaseSelected);
    connect(menu->addAction(tr("刷新")), &QAction::triggered, this, &CTZStk_CancelQuery::refresh);
    connect(menu->addAction(tr("复制")), &QAction::triggered, this, &CTZStk_CancelQuery::copyToClipboard);
    ui->tableView->setContextMenu(menu);
}

void CTZStk_CancelQuery::connectSignals()
{
    connect(ui->tableView, &QAbstractItemView::doubleClicked, this, &CTZStk_CancelQuery::onTableDoubleClicked);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &CTZStk_CancelQuery::onCancelSelected);
    connect(ui->pushButtonAllCancel, &QPushButton::clicked, this, &CTZStk_CancelQuery::onCancelAll);
    connect(ui->pushButtonAfterSigle, &QPushButton::clicked, this, &CTZStk_CancelQuery::onChaseSelected);
    connect(ui->pushButtonAfterAll, &QPushButton::clicked, this, &CTZStk_CancelQuery::onChaseAll);
    connect(ui->filterCodeEdit, &QLineEdit::textChanged, this, &CTZStk_CancelQuery::applyFilter);
    connect(ui->filterTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTZStk_CancelQuery::applyFilter);

    accountTimer.setObjectName(QStringLiteral("accountTimer"));
    codeTableTimer.setObjectName(QStringLiteral("codeTableTimer"));
    // Unlike the other two, this timer has no stop in its tick: a chase can add entries at any
    // time.
    reEntrustTimer.setObjectName(QStringLiteral("reEntrustTimer"));
    for (QTimer* timer : {&accountTimer, &codeTableTimer, &reEntrustTimer})
        timer->setInterval(kTimerMs);
    accountTimer.setParent(this);
    codeTableTimer.setParent(this);
    reEntrustTimer.setParent(this);
    connect(&accountTimer, &QTimer::timeout, this, &CTZStk_CancelQuery::onAccountTick);
    connect(&codeTableTimer, &QTimer::timeout, this, &CTZStk_CancelQuery::onCodeTableTick);
    connect(&reEntrustTimer, &QTimer::timeout, this, [this] {
        if (!pendingReEntrust.isEmpty())
            reEntrustPending();
    });

    // Market data first, then the trade account. Whatever is not available yet is left to the
    // timers, so the constructor does not wait for a login.
    if (GetMarketAccountInfo() == 1)
        GetMarketCodeTable();
    // A result of 0 means there is no trade account yet; onAccountTick then sends the first list
    // request instead of the branch below.
    if (GetTradeAccountInfo() == 0)
        accountTimer.start();
    else
        ReqCancelData(win32::handleOf(this), 0, '0');
    // Checked after the attempt above, so the timer runs only if that attempt left no usable
    // table.
    if (!m_pCodeTable || m_nCodeTableCount <= 0)
        codeTableTimer.start();
    reEntrustTimer.start();
}

// Asks for the cancellable orders. TRADE_FUNC_STOCK_CANCELLABLE takes the refresh request, any
// other id the plain query. The rows are not here on return; they arrive as a WM_TRADE_ANSWER
// message.
void CTZStk_CancelQuery::askForList(int functionId)
{
    // an account found here is asked at once: the account timer stops once the account is
    // known and would not ask any more
    if (m_nTradeServerId == -1 && GetTradeAccountInfo() == 0)
        return;
    if (functionId == TRADE_FUNC_STOCK_CANCELLABLE)
        ReFreshReqData(win32::handleOf(this), functionId);
    else
        ReqCancelData(win32::handleOf(this), 0, '0');
}

void CTZStk_CancelQuery::onAccountTick()
{
    // askForList looks for the account itself and sets off the first query in the same tick, which
    // is why the timer can stop right below.
    if (m_nTradeServerId == -1)
        askForList(0);
    if (m_nTradeServerId != -1)
        accountTimer.stop();
}

// Works in two steps: first the market server has to be known, then its code table has to hold
// rows. The timer stops only after the second, because priceReEntry refuses every order whose code
// it cannot find in that table.
void CTZStk_CancelQuery::onCodeTableTick()
{
    if (m_nMarketServerId == -1) {
        if (GetMarketAccountInfo() == 1)
            GetMarketCodeTable();
    }
    if (m_nMarketServerId == -1)
        return;
    if (m_pCodeTable && m_nCodeTableCount > 0)
        codeTableTimer.stop();
    else
        GetMarketCodeTable();
}

// Null if the view holds a model of another type; callers have to check.
TZ_QListView* CTZStk_CancelQuery::listModel() const
{
    return qobject_cast<TZ_QListView*>(ui->tableView->getTcTableModel());
}

void CTZStk_CancelQuery::showEvent(QShowEvent* event)
{
    askForList(0);
    QWidget::showEvent(event);
}

// Receives the answers to this widget's requests. A WM_TRADE_ANSWER is consumed here even if its
// id is unknown or its wParam is null; all other messages go on to QWidget.
bool CTZStk_CancelQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG" || !message)
        return QWidget::nativeEvent(eventType, message, result);
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_TRADE_ANSWER)
        return QWidget::nativeEvent(eventType, message, result);
    if (!msg->wParam)
        return true;
    // the sender owns the head: copy it before anything else runs
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    switch (head.id) {
    case TRADE_FUNC_STOCK_ENTRUST:
        // The answer is fetched by its request key, and only a successful fetch is logged.
        if (equitydesk::answerFetched(GetEntrustAns(head.requestKey), head))
            CTZ_LogManager::TZ_AddStockEntrustAnsLog(equitydesk::kModuleLogId, m_pEntrustAns, m_nEntrustAnsCount);
        break;
    case TRADE_FUNC_STOCK_CANCEL:
        onCancelAnswer(head);
        break;
    case TRADE_FUNC_STOCK_CANCELLABLE:
        // a hidden tab drops the list; showing it asks again
        if (head.result == 0 && isVisible() && equitydesk::answerFetched(GetCancelData(), head)) {
            // Works on the whole fetched list, before the filter, so that changing the filter
            // later needs no new subscription.
            subscribeQuotes();
            applyFilter();
        }
        break;
    default:
        break;
    }
    return true;
}

// Requests quotes for the codes in the list. quoteKeys remembers what was asked before; a list
// without a new code sends nothing, while one new code sends the whole set again.
void CTZStk_CancelQuery::subscribeQuotes()
{
    // Leaving before any key is inserted matters: with no market server yet, the codes still count
    // as new at the next list.
    if (!m_pCancelData || m_nCancelDataCount <= 0 || m_nMarketServerId == -1)
        return;
    bool added = false;
    for (int i = 0; i < m_nCancelDataCount; ++i) {
        const CTZStockAnsFun0304& record = m_pCancelData[i];
        // Code and exchange together form the key, as in "600000_1" for code 600000 on exchange 1;
        // the loop below splits it at the underscore.
        const QString key = fieldText(record.code) + QLatin1Char('_') + QString::number(record.exchange);
        if (!quoteKeys.contains(key)) {
            quoteKeys.insert(key);
            added = true;
        }
    }
    if (!added)
        return;
    // The array only grows. Its old content need not be kept, as it is rebuilt from quoteKeys each
    // time.
    if (m_nReqListCapacity < quoteKeys.size()) {
        delete[] m_pReqList;
        m_nReqListCapacity = quoteKeys.size();
        m_pReqList = new STTZ_SecurityCode[static_cast<std::size_t>(m_nReqListCapacity)];
    }
    // Clearing the array also supplies the terminating zero of each code, which the copy below
    // does not write.
    std::memset(m_pReqList, 0, sizeof(STTZ_SecurityCode) * static_cast<std::size_t>(m_nReqListCapacity));
    int count = 0;
    for (const QString& key : quoteKeys) {
        const int separator = key.indexOf(QLatin1Char('_'));
        if (separator < 0)
            continue;
        STTZ_SecurityCode& entry = m_pReqList[count++];
        // Cut to one byte less than the field, so a code that is too long still ends in a zero.
        const QByteArray code = win32::toGbk(key.left(separator)).left(int(sizeof entry.code) - 1);
        std::memcpy(entry.code, code.constData(), static_cast<std::size_t>(code.size()));
        // Trade and market servers number the exchanges differently, so the value is converted
        // before it goes into a quote request.
        entry.market = CTZ_TradeManager::TradeExchangeToMarketExchange(key.mid(separator + 1).toInt());
    }
    m_nReqListCount = count;
    if (count > 0)
        ReqMarketSnapShot(win32::handleOf(this));
}

// Rebuilds shownRows as copies of the matching records; "cancel all" and "chase all" later act on
// exactly these rows. An empty code filter passes every code, otherwise any part of the code may
// match.
void CTZStk_CancelQuery::applyFilter()
{
    shownRows.clear();
    if (m_pCancelData && m_nCancelDataCount > 0) {
        const QString filterCode = ui->filterCodeEdit->text();
        const int filterType = ui->filterTypeBox->currentIndex();
        for (int i = 0; i < m_nCancelDataCount; ++i) {
            const CTZStockAnsFun0304& record = m_pCancelData[i];
            // Orders on the two Hong Kong connect exchanges are left out whatever the filter says,
            // so the "all" actions do not reach them either.
            if (record.exchange == TRADE_EXCHANGE_SH_HK || record.exchange == TRADE_EXCHANGE_SZ_HK)
                continue;
            if (!filterCode.isEmpty() && !fieldText(record.code).contains(filterCode))
                continue;
            const bool buy = record.tradeType == 1;
            const bool sell = record.tradeType == 2;
            // Index 1 keeps buys, 2 keeps sells and 3 keeps whatever is neither; any other index,
            // 0 included, keeps every type.
            if ((filterType == 1 && !buy) || (filterType == 2 && !sell) || (filterType == 3 && (buy || sell)))
                continue;
            shownRows.push_back(record);
        }
    }
    showRows();
}

void CTZStk_CancelQuery::showRows()
{
    TZ_QListView* model = listModel();
    if (!model)
        return;
    if (shownRows.empty()) {
        model->clearModelData();
    } else {
        // Sorts the records in place by the time at byte 396, the same offset the time column
        // uses; both have to change together.
        sorter.TZ_qSort(shownRows.data(), int(shownRows.size()), kRowSize, CTZCore_SearchAndSort::KEY_TIME,
                        396, CTZCore_SearchAndSort::ORDER_ASCENDING);
        model->setByteData(reinterpret_cast<const char*>(shownRows.data()), int(shownRows.size()));
    }
    ui->tableView->viewport()->update();
}

// Puts the rows already held back on screen at once; the new list replaces them when its answer
// arrives.
void CTZStk_CancelQuery::refresh()
{
    if (TZ_QListView* model = listModel())
        model->clearModelData();
    showRows();
    askForList(TRADE_FUNC_STOCK_CANCELLABLE);
}

void CTZStk_CancelQuery::copyToClipboard()
{
    ui->tableView->copyAllDataToClipboard(QModelIndex(), QModelIndex());
}

void CTZStk_CancelQuery::showBox(const QString& text, int width)
{
    OnMessageBoxWnd(this, tr("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

// Same box as showBox, but the result counts: true means the user accepted.
bool CTZStk_CancelQuery::askBox(const QString& text, int width)
{
    return OnMessageBoxWnd(this, tr("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

bool CTZStk_CancelQuery::hasCheckedRow() const
{
    TZ_QListView* model = listModel();
    if (!model)
        return false;
    QList<bool> checks;
    model->getAllItemChecked(checks);
    return checks.contains(true);
}

// Shows its own message for the first link that is down, so callers only have to return. A plain
// cancel passes false and does not depend on the market server.
bool CTZStk_CancelQuery::linksUp(bool needMarket)
{
    if (CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId) == 0) {
        showBox(tr("交易服务器连接异常,不允许交易"), 280);
        return false;
    }
    if (needMarket && CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId) == 0) {
        showBox(tr("行情服务器连接异常,不允许交易"), 280);
        return false;
    }
    return true;
}

// Runs the checks in order and stops at the first that fails, with one box: links, rows, marks. A
// null noMarkText skips the mark check. The texts come in as QT_TR_NOOP literals and are
// translated here. A chase also needs the market link, because its new price comes from a
// snapshot.
bool CTZStk_CancelQuery::readyToCancel(bool chase, const char* noRowsText, const char* noMarkText)
{
    if (!linksUp(chase))
        return false;
    if (shownRows.empty()) {
        showBox(tr(noRowsText), 300);
        return false;
    }
    if (noMarkText && !hasCheckedRow()) {
        showBox(tr(noMarkText), 250);
        return false;
    }
    return true;
}

void CTZStk_CancelQuery::onCancelSelected()
{
    if (readyToCancel(false, QT_TR_NOOP("没有可撤单数据,无法进行撤单操作"), QT_TR_NOOP("请勾选需要进行撤单的数据")))
        cancelOrders(CANCEL_CHECKED, false);
}

void CTZStk_CancelQuery::onCancelAll()
{
    // every shown row goes: no mark needed
    if (readyToCancel(false, QT_TR_NOOP("没有可撤单数据,无法进行全撤操作"), nullptr))
        cancelOrders(CANCEL_SHOWN, false);
}

void CTZStk_CancelQuery::onTableDoubleClicked(const QModelIndex& index)
{
    TZ_QListView* model = listModel();
    if (!model)
        return;
    // The view is sorted, so the clicked position is mapped to the model's own row before that row
    // is marked.
    const QModelIndex source = ui->tableView->modelDataIndex(index);
    if (!source.isValid())
        return;
    // cancelOrders works from the marks, so all others are removed first; otherwise a double click
    // would also cancel rows marked earlier.
    model->checkAllRow(false);
    model->checkRow(source.row(), true);
    cancelOrders(CANCEL_CHECKED, false);
}

// Returns false only without a model or when the user declines. Every later outcome returns true,
// even if nothing was sent, so true means "accepted" and not "cancelled". After a refusal the
// marks stay as they were.
bool CTZStk_CancelQuery::cancelOrders(int kind, bool reEntrust)
{
    TZ_QListView* model = listModel();
    if (!model)
        return false;
    QString question;
    if (kind == CANCEL_CHECKED)
        question = reEntrust ? tr("确定对选中可撤单进行撤单重下操作?") : tr("确定对选中可撤单进行撤单操作?");
    else
        question = reEntrust ? tr("确定对所有可撤单进行撤单重下操作?") : tr("确定对所有可撤单进行撤单操作?");
    if (!askBox(question, 320))
        return false;

    // Collected only after the question is answered: the list can be refreshed while the box is
    // open, and the records should be those present now.
    std::vector<CTZStockAnsFun0304> records;
    if (kind == CANCEL_CHECKED) {
        QByteArray rows;
        model->getListData(rows);
        const int count = rows.size() / kRowSize;
        for (int row = 0; row < count; ++row) {
            CTZStockAnsFun0304 record;
            // Copied out because a byte array gives no alignment guarantee for the struct. The row
            // number here is also the one getItemChecked expects.
            std::memcpy(&record, rows.constData() + std::size_t(row) * kRowSize, sizeof record);
            if (model->getItemChecked(row) && !isUncancellableKind(record.tradeType))
                records.push_back(record);
        }
        // All marked rows were of kinds a cancel leaves out, so there is nothing to send.
        if (records.empty())
            return true;
    } else {
        for (const CTZStockAnsFun0304& record : shownRows) {
            if (!isUncancellableKind(record.tradeType))
                records.push_back(record);
        }
    }

    if (PrepareData0201(records.data(), int(records.size())) == 0) {
        showBox(tr("委托撤单数据准备失败,不允许进行撤单操作"), 360);
        return true;
    }
    // A negative key means the send failed. Any other key identifies this request and comes back
    // in the answer's head.
    const std::int64_t key = SendCancelEntrustRequest(win32::handleOf(this));
    if (key < 0) {
        showBox(tr("发送委托撤单数据失败"), 250);
    } else {
        CTZ_LogManager::TZ_AddStockCancelReqLog(equitydesk::kModuleLogId, m_pCancelReq, m_nCancelReqCount);
        if (reEntrust) {
            // Registered only after a successful send, as an order whose cancel never went out
            // must not be entered again. The contracts are also kept under the request key, so
            // that onCancelAnswer can withdraw those that are refused.
            addPendingReEntrust(records.data(), int(records.size()));
            QStringList& contracts = chaseCancels[key];
            for (const CTZStockAnsFun0304& record : records)
                contracts << fieldText(record.contractNo);
        }
    }
    model->checkAllRow(false);
    return true;
}

// Logs every cancel answer, then settles the chase entries of that request, if it has any. With
// three chased contracts and one record whose result is not 0, that one leaves pendingReEntrust
// and the other two go on waiting for their fills.
void CTZStk_CancelQuery::onCancelAnswer(const AnswerHead& head)
{
    const bool fetched = equitydesk::answerFetched(GetEntrustCancelAns(head.requestKey), head);
    if (fetched)
        CTZ_LogManager::TZ_AddStockCancelAnsLog(equitydesk::kModuleLogId, m_pCancelAns, m_nCancelAnsCount);
    // A member of a packed struct cannot safely be bound to the reference that find() takes, hence
    // the local copy.
    const std::int64_t key = head.requestKey;   // the head is packed
    const auto chased = chaseCancels.find(key);
    if (chased == chaseCancels.end())
        return;
    // a refused cancel leaves its order standing: it is no longer chased, so that a later
    // manual cancel of it is not entered again
    QStringList refused;
    // An error in the head refuses the request as a whole, so all its contracts are withdrawn.
    if (head.result != 0) {
        refused = chased->second;
    } else if (fetched) {
        for (int i = 0; m_pCancelAns && i < m_nCancelAnsCount; ++i) {
            if (m_pCancelAns[i].result != 0)
                refused << fieldText(m_pCancelAns[i].contractNo);
        }
    } else {
        return;   // the answer could not be read; a later one may still come
    }
    chaseCancels.erase(chased);
    for (const QString& contract : refused) {
        // Nothing is removed, and nothing logged, for a contract that has already left the list.
        if (pendingReEntrust.removeAll(contract) > 0)
            TZ_AddLogInfo(equitydesk::kModuleLogId, 2, "%s",
                          win32::toGbk(tr("错误日志:委托[%1]撤单被拒绝,不再追单").arg(contract)).constData());
    }
}

// ---- the chase ----

int CTZStk_CancelQuery::floatTicksFromIndex(int index)
{
    static const int ticks[] = {20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20};
    return index >= 0 && index < int(sizeof ticks / sizeof ticks[0]) ? ticks[index] : 0;
}

// Only the second hex digit counts: 0x35 & 0xF0 is 0x30 and exempt, 0x15 gives 0x10 and is not.
bool CTZStk_CancelQuery::isLotExempt(int securityType)
{
    const int nibble = securityType & 0xF0;
    return nibble == 0x30 || nibble == 0x40;
}

// Limits the cancelled rest to what may be entered. Types 2 and 14 are capped by the sellable
// holding: a rest of 500 with 300 sellable gives 300, and a negative sellable means unknown and
// sets no cap. Types 1 and 11 to 13 are rounded down to full hundreds unless exempt: 1250 becomes
// 1200, and 80 becomes 0, which the caller refuses.
std::int64_t CTZStk_CancelQuery::reEntrustQuantity(std::int64_t quantity, int tradeType, bool exempt,
                                                   std::int64_t sellable)
{
    // a chase never trades more than the cancelled rest
    switch (tradeType) {
    case 2:
    case 14:
        return sellable >= 0 ? std::min(quantity, sellable) : quantity;
    case 1:
    case 11:
    case 12:
    case 13:
        return exempt ? quantity : quantity / 100 * 100;
    default:
        return quantity;
    }
}

void CTZStk_CancelQuery::onChaseSelected()
{
    if (readyToCancel(true, QT_TR_NOOP("没有可撤单数据,无法进行追单操作"), QT_TR_NOOP("请勾选需要进行撤单重下的数据")))
        chase(CANCEL_CHECKED);
}

void CTZStk_CancelQuery::onChaseAll()
{
    if (readyToCancel(true, QT_TR_NOOP("没有可撤单数据,无法进行全单操作"), nullptr))
        chase(CANCEL_SHOWN);
}

void CTZStk_CancelQuery::chase(int kind)
{
    // the choice holds for every later re-entry, the pending ones included, once the user
    // accepted the question; a refused question changes nothing
    const int priceType = equitydesk::priceTypeFromText(ui->comboBoxGetPrice->currentText());
    const int ticks = floatTicksFromIndex(ui->comboBoxUpDownFloat->currentIndex());
    if (cancelOrders(kind, true)) {
        chasePriceType = priceType;
        chaseFloatTicks = ticks;
    }
    // Tries at once instead of waiting for the next tick; entries without a cancel fill simply
    // stay pending.
    if (!pendingReEntrust.isEmpty())
        reEntrustPending();
}

void CTZStk_CancelQuery::addPendingReEntrust(const CTZStockAnsFun0304* records, int count)
{
    for (int i = 0; records && i < count; ++i)
        pendingReEntrust.append(fieldText(records[i].contractNo));
    // std::unique drops only neighbouring duplicates, so the list has to be sorted first. A
    // contract chased twice is then kept, and entered again, once.
    std::sort(pendingReEntrust.begin(), pendingReEntrust.end());
    pendingReEntrust.erase(std::unique(pendingReEntrust.begin(), pendingReEntrust.end()), pendingReEntrust.end());
}

// Searches from the end, so of several matching fills the last in the cache wins. The pointer
// refers to that cache; callers copy the record at once.
const StockFillRecord* CTZStk_CancelQuery::latestCancelFill(const QByteArray& number, bool byReport) const
{
    for (int f = m_nBusinessDataCount - 1; m_pBusinessData && f >= 0; --f) {
        const StockFillRecord& fill = m_pBusinessData[f];
        if (isCancelFill(fill) && (byReport ? fieldBytes(fill.reportNo) : fieldBytes(fill.contractNo)) == number)
            return &fill;
    }
    return nullptr;
}

// Moves each pending contract that has a cancel fill into work. Returns false if there are no
// fills at all, in which case a search by report number would be pointless too.
bool CTZStk_CancelQuery::matchByContract(std::vector<StockFillRecord>& work)
{
    for (int i = 0; i < pendingReEntrust.size();) {
        if (!m_pBusinessData || m_nBusinessDataCount <= 0)
            return false;
        if (const StockFillRecord* fill = latestCancelFill(win32::toGbk(pendingReEntrust.at(i)), false)) {
            work.push_back(*fill);
            // The index stays put after a removal, since the next entry has moved into this place.
            pendingReEntrust.removeAt(i);
        } else {
            ++i;
        }
    }
    return true;
}

// Second way to a fill, for entries whose contract number is not found among the fills: the
// contract leads to the order, the order to its report number, and that number to the cancel fill.
void CTZStk_CancelQuery::matchByReport(std::vector<StockFillRecord>& work)
{
    if (!equitydesk::cacheFetched(*this, GetEntrustData(), TRADE_FUNC_STOCK_ORDERS))
        return;   // the entries wait for the next turn
    for (int i = 0; i < pendingReEntrust.size();) {
        const QByteArray contract = win32::toGbk(pendingReEntrust.at(i));
        QByteArray report;
        for (int o = m_nEntrustDataCount - 1; m_pEntrustData && o >= 0; --o) {
            if (fieldBytes(m_pEntrustData[o].contractNo) == contract) {
                report = fieldBytes(m_pEntrustData[o].reportNo);
                break;
            }
        }
        // an order not cached, or without a report number yet, stays pending
        const StockFillRecord* fill = report.isEmpty() ? nullptr : latestCancelFill(report, true);
        if (fill) {
            work.push_back(*fill);
            pendingReEntrust.removeAt(i);
        } else {
            ++i;
        }
    }
}

// Gives room for count requests and zeroes the whole array, so nothing from an earlier batch
// remains in it.
void CTZStk_CancelQuery::makeEntrustRoom(int count)
{
    if (count > m_nEntrustReqCapacity) {
        delete[] m_pEntrustReq;
        m_nEntrustReqCapacity = count;
        m_pEntrustReq = new CTZStockReqFun0200[static_cast<std::size_t>(count)];
    }
    std::memset(m_pEntrustReq, 0, sizeof(CTZStockReqFun0200) * static_cast<std::size_t>(m_nEntrustReqCapacity));
}

// Enters again every pending order whose cancel is confirmed by a fill. Called by the timer and
// directly by chase. A matched entry has already left pendingReEntrust, so if pricing or preparing
// then fails, it is logged and not tried again.
void CTZStk_CancelQuery::reEntrustPending()
{
    // a box of the send below runs a nested loop in which the timer ticks again
    if (pumping || pendingReEntrust.isEmpty())
        return;
    // Every return from here on has to reset the flag, or no later turn would do anything.
    pumping = true;
    // fills that could not be read confirm nothing: the entries wait for the next turn
    if (!equitydesk::cacheFetched(*this, GetBusinessData(false), TRADE_FUNC_STOCK_FILLS)) {
        pumping = false;
        return;
    }
    std::vector<StockFillRecord> work;
    // The report search runs only in mode 1 and only if there were fills to search.
    if (matchByContract(work) && equitydesk::reEntrustMode == 1)
        matchByReport(work);
    if (work.empty()) {
        pumping = false;
        return;
    }
    makeEntrustRoom(int(work.size()));
    // without the holdings a sell's rest goes out as it is: never more than was cancelled
    if (!equitydesk::cacheFetched(*this, GetHoldData(), TRADE_FUNC_STOCK_HOLD))
        m_nHoldDataCount = 0;
    int prepared = 0;
    for (const StockFillRecord& fill : work) {
        std::int64_t price = 0;
        // Starts from the cancelled part of the order, not from its original quantity;
        // priceReEntry may lower it.
        std::int64_t quantity = fill.cancelledQty;
        if (!priceReEntry(fill, price, quantity))
            continue;
        if (PrepareData0200(&m_pEntrustReq[prepared], fill.code, fill.exchange, fill.tradeType, equitydesk::PRICE_LIMIT,
                            price, quantity) == 0) {
            logError(QStringLiteral("错误日志:代码[%1],市场[%2]准备委托数据失败,不委托"), fill);
            continue;
        }
        // Advances only on success, so a failed fill's slot is reused and the requests to send lie
        // without gaps.
        ++prepared;
    }
    m_nEntrustReqCount = prepared;
    if (prepared > 0) {
        if (SendEntrustRequest(win32::handleOf(this)) < 0)
            showBox(tr("发送委托数据失败"), 250);
        else
            CTZ_LogManager::TZ_AddStockReEntrustReqLog(equitydesk::kModuleLogId, m_pEntrustReq, prepared);
    }
    pumping = false;
}

// Sets price and quantity for one re-entry. Returns false, with the reason logged, if the order
// must not go out. An index outside the code table counts as an unknown code.
bool CTZStk_CancelQuery::priceReEntry(const StockFillRecord& fill, std::int64_t& price, std::int64_t& quantity)
{
    const int index = IsValidCode(fill.code);
    if (index < 0 || !m_pCodeTable || index >= m_nCodeTableCount) {
        logError(QStringLiteral("错误日志:代码[%1],市场[%2]代码列表中找不到该代码相关信息,不委托"), fill);
        return false;
    }
    const int securityType = m_pCodeTable[index].kind;
    price = 0;
    // Kind 21 has its own quantity limits and is checked against them instead of being rounded to
    // hundreds.
    if (securityType == 21) {
        if (!checkStarOrder(fill, &price, &quantity))
            return false;
    } else {
        // The quantity is settled before the price, because the price lookup takes it as an
        // argument.
        quantity = reEntrustQuantity(quantity, fill.tradeType, isLotExempt(securityType), sellableOf(fill));
        if (quantity <= 0) {
            logError(QStringLiteral("错误日志:代码[%1],市场[%2]追单剩余数量不足一手或无可卖数量,不委托"), fill);
            return false;
        }
        price = snapshotPrice(fill, quantity);
    }
    if (price == 0) {
        logError(QStringLiteral("错误日志:代码[%1],市场[%2]追单价格为0,不委托"), fill);
        return false;
    }
    return true;
}

// Returns -1 if no holding matches code and exchange, which differs from 0: -1 sets no cap on a
// sell, 0 stops it.
std::int64_t CTZStk_CancelQuery::sellableOf(const StockFillRecord& fill) const
{
    for (int i = 0; m_pHoldData && i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& hold = m_pHoldData[i];
        if (hold.exchange == fill.exchange && std::strncmp(hold.code, fill.code, sizeof fill.code) == 0)
            return hold.sellable;
    }
    return -1;
}

// Refuses an unsuitable quantity instead of trimming it: with a minLimitBuyQty of 200, a buy of
// 150 is logged and dropped. On success it also sets the price, which may still be 0 and is then
// refused by priceReEntry.
bool CTZStk_CancelQuery::checkStarOrder(StockFillRecord fill, std::int64_t* price, std::int64_t* quantity)
{
    CTZDCM_StockBasicInfoData info;
    std::memset(&info, 0, sizeof info);
    const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(fill.exchange);
    if (!GetStockBasicInfo(fill.code, market, info)) {
        logError(QStringLiteral("错误日志:代码[%1],市场[%2]无法获取科创板代码基本信息,不委托"), fill);
        return false;
    }
    if (*quantity == 0) {
        logError(QStringLiteral("错误日志:代码[%1],市场[%2]追单数量为0,不委托"), fill);
        return false;
    }
    const QString refusal = QStringLiteral("错误日志:代码[%1],市场[%2], %3 ,不委托");
    if (fill.tradeType == 1) {
        QString reason;
        if (*quantity < info.minLimitBuyQty)
            reason = tr("买入股数须不少于%1！").arg(info.minLimitBuyQty);
        else if (*quantity > info.maxLimitBuyQty)
            reason = tr("买入股数须不超过%1！").arg(info.maxLimitBuyQty);
        else if (*quantity < info.buyQtyFloor)
            reason = tr("买入股数须大于%1！").arg(info.buyQtyFloor);
        if (!reason.isEmpty()) {
            logError(refusal, fill, reason);
            return false;
        }
    } else {
        // Every trade type other than 1 is checked against the holdings here.
        const QByteArray code = fieldBytes(fill.code);
        for (int i = 0; m_pHoldData && i < m_nHoldDataCount; ++i) {
            if (fieldBytes(m_pHoldData[i].code) == code && m_pHoldData[i].sellable < *quantity) {
                logError(refusal, fill, tr("可卖数量不足！"));
                return false;
            }
        }
    }
    *price = snapshotPrice(fill, *quantity);
    return true;
}

// Asks for a snapshot of the code and then searches the cached ones by market and code. Returns 0
// if none matches, which the caller treats as "do not send".
std::int64_t CTZStk_CancelQuery::snapshotPrice(const StockFillRecord& fill, std::int64_t quantity)
{
    const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(fill.exchange);
    GetMarketSnapShot(fill.code, market);
    const CTZDCM_struStockMarketData* shots = snapshots();
    for (int i = 0; shots && i < m_nSnapShotCount; ++i) {
        if (shots[i].market != market || std::strncmp(shots[i].code, fill.code, sizeof shots[i].code) != 0)
            continue;
        // a level without a price (no bids at limit-down) sends nothing, never the previous close
        return boardPrice(shots[i], fill.tradeType, quantity);
    }
    return 0;
}

// Uses the price type and ticks of the last accepted chase, so orders still pending from an
// earlier one follow the newer choice.
std::int64_t CTZStk_CancelQuery::boardPrice(const CTZDCM_struStockMarketData& snapshot, int tradeType,
                                            std::int64_t quantity)
{
    return CTZ_MarketManager::GetStockMarketPrice(&snapshot, chasePriceType, chaseFloatTicks, tradeType, quantity,
                                                  0.0, 0);
}

// A null reason selects the two-argument form, for formats without a %3.
void CTZStk_CancelQuery::logError(const QString& format, const StockFillRecord& fill, const QString& reason)
{
    const QString exchange = CTZ_TradeManager::TradeExchangeTypeToStr(fill.exchange);
    // one pass, so that a '%' in a name or a reason stays a character
    const QString text = reason.isNull() ? tr(format.toUtf8().constData()).arg(fieldText(fill.code), exchange)
                                         : tr(format.toUtf8().constData()).arg(fieldText(fill.code), exchange, reason);
    // The text goes in as an argument to "%s", so a percent sign in it is not read as a format.
    TZ_AddLogInfo(equitydesk::kModuleLogId, 2, "%s", win32::toGbk(text).constData());
}
