/*
 * Shows the account's stock holdings and a funds summary, and sells the checked holdings on
 * request. Requests carry this widget's window handle and nativeEvent receives the answers; a
 * holdings answer subscribes the held codes for snapshots, refills the table through filterRows
 * and asks for the funds again. Three timers bridge the time until the trading account, the market
 * server and the code table are there. A close-out reads the marks from the table, asks the user,
 * fetches snapshots, lets CTZStk_CloseOut fill the requests, splits them and sends them.
 */
#include "equitydesk/query/CTZStk_HoldQuery.h"

#include "ui_CTZStk_HoldQuery.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/record/TcColumnSetItem.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/TradeConstants.h"
#include "equitydesk/query/CTZStk_CloseOut.h"
#include "equitydesk/query/QueryViewSupport.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <cstring>

namespace {

// Shared by the two account retries and the code table timer.
constexpr int kTimerMs = 1000;
constexpr int kCentre = 132;   // Qt::AlignCenter
constexpr int kRight = 130;    // Qt::AlignRight | Qt::AlignVCenter
// The size limit handed to SplitEntrust before a close-out is sent.
constexpr std::int64_t kLargestOrder = 1000000;

template <std::size_t N>
QString fieldText(const char (&field)[N])
{
    // The length is bounded by the array, so a field filled to its last byte without a terminator
    // is still read correctly.
    return win32::fromGbk(field, static_cast<int>(strnlen(field, N)));
}

// Copies GBK text into a fixed field, cut at a character boundary so that a double-byte
// character is never halved, and always terminated.
template <std::size_t N, std::size_t M>
void copyGbkField(char (&field)[N], const char (&text)[M])
{
    const std::size_t length = strnlen(text, M);
    std::size_t kept = 0;
    while (kept < length) {
        // A byte from 0x81 up starts a two-byte character; anything lower stands alone.
        const std::size_t width = static_cast<unsigned char>(text[kept]) >= 0x81 ? 2 : 1;
        // One byte is kept for the terminator, and a lead byte whose second half is missing is
        // dropped. With an 8-byte field and four double-byte characters, kept goes 2, 4, 6 and
        // stops, since 8 is more than 7; the last two bytes stay 0.
        if (kept + width > N - 1 || kept + width > length)
            break;
        kept += width;
    }
    std::memset(field, 0, N);
    std::memcpy(field, text, kept);
}

QString moneyText(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

CTZStk_HoldQuery::CTZStk_HoldQuery(QWidget* parent)
    : QWidget(parent), ui(new Ui::CTZStk_HoldQuery)
{
    std::memset(&activatedRow, 0, sizeof activatedRow);
    ui->setupUi(this);
    // The model has to be in place before connectSignals, whose setChecked call can already run
    // filterRows.
    initTable();
    connectSignals();
}

CTZStk_HoldQuery::~CTZStk_HoldQuery()
{
    // The base class destructors run after this body. Nulled pointers and zero counts keep them
    // from meeting arrays that are already gone.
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

void CTZStk_HoldQuery::initTable()
{
    auto* model = new TZ_QListView(ui->tableView);
    ui->tableView->setTcTableModel(model);
    model->setViewKind(TZ_QListView::KIND_HOLDINGS);
    model->setTcItemSize(kRowSize);
    // The marks follow a holding through a refresh by its code, exchange and shareholder
    // account: the row number is only a position, and one code can be held on two exchanges
    // or accounts; a mark moved onto another holding would have "平仓" sell that one.
    model->setCheckCompareColumn(COLUMN_CODE);
    // Each pair is the offset and size of a key field in the holding record, the same numbers as
    // in the code, exchange and shareholder columns below. They have to change together.
    model->setCheckKeyFields({{60, 24}, {40, 4}, {44, 16}});

    // The numbers before the cell kind are byte offset and size in CTZStockAnsFun0302. Eight-byte
    // values sit at odd offsets such as 183, 191 and 199, so the record is packed and these
    // columns depend on its exact layout.
    const QList<TcColumnSetItem> items = {
        {tr("全选"), 40, kCentre, 0, 0, Tc_Check},
        {tr("序号"), 50, kRight, 0, 0, Tc_RowNumber},
        {tr("代码"), 90, kCentre, 60, 24, Tc_Code},
        {tr("证券名称"), 90, kCentre, 84, 40, Tc_Name},
        {tr("持仓数量"), 90, kRight, 207, 8, Tc_Int64},
        {tr("可卖数量"), 90, kRight, 191, 8, Tc_Int64},
        {tr("冻结数量"), 90, kRight, 215, 8, Tc_Int64},
        {tr("成本价"), 90, kRight, 223, 8, Tc_Price},
        {tr("市值"), 110, kRight, 247, 8, Tc_Amount},
        {tr("浮动盈亏"), 90, kRight, 255, 8, Tc_Change},
        {tr("股份余额"), 90, kRight, 183, 8, Tc_Int64},
        {tr("可申赎数量"), 90, kRight, 199, 8, Tc_Int64},
        {tr("市场"), 90, kRight, 40, 4, Tc_Exchange},
        {tr("股东代码"), 120, kRight, 44, 16, Tc_Text},
    };
    ui->tableView->setTcColumnSet(items);
    ui->tableView->sortByColumn(COLUMN_CODE, Qt::AscendingOrder);
    layoutKeeper.keep(ui->tableView, QStringLiteral("HoldQuery"));

    auto* menu = new QMenu(ui->tableView);
    connect(menu->addAction(tr("刷新")), &QAction::triggered, this, &CTZStk_HoldQuery::refreshHoldings);
    connect(menu->addAction(tr("复制")), &QAction::triggered, this,
            [this] { ui->tableView->copyAllDataToClipboard(QModelIndex(), QModelIndex()); });
    ui->tableView->setContextMenu(menu);
}

void CTZStk_HoldQuery::connectSignals()
{
    connect(ui->tableView, &QAbstractItemView::doubleClicked, this, &CTZStk_HoldQuery::activateRow);
    connect(ui->lineEditFilteCode, &QLineEdit::textChanged, this, &CTZStk_HoldQuery::filterRows);
    // The box marks or clears the rows now in the model; holdings left out by the filter have no
    // row there and are not touched.
    connect(ui->checkBoxCheckAll, &QCheckBox::toggled, this, [this](bool checked) {
        if (TZ_QListView* model = listModel())
            model->checkAllRow(checked);
    });
    connect(ui->checkBoxNotDisplayZeroPosition, &QCheckBox::toggled, this, &CTZStk_HoldQuery::filterRows);
    connect(ui->pushButtonCloseOut, &QPushButton::clicked, this, &CTZStk_HoldQuery::closeOutPositions);

    holdRetryTimer.setObjectName(QStringLiteral("holdRetryTimer"));
    fundRetryTimer.setObjectName(QStringLiteral("fundRetryTimer"));
    codeTableTimer.setObjectName(QStringLiteral("codeTableTimer"));
    // The timers are members and also children of this widget. They are destroyed before the
    // QWidget part deletes its children, and leave the child list then, so they are not deleted
    // twice.
    for (QTimer* timer : {&holdRetryTimer, &fundRetryTimer, &codeTableTimer}) {
        timer->setInterval(kTimerMs);
        timer->setParent(this);
    }
    connect(&holdRetryTimer, &QTimer::timeout, this, &CTZStk_HoldQuery::onHoldRetry);
    connect(&fundRetryTimer, &QTimer::timeout, this, &CTZStk_HoldQuery::onFundRetry);
    connect(&codeTableTimer, &QTimer::timeout, this, &CTZStk_HoldQuery::onCodeTableTimer);

    if (GetMarketAccountInfo() == 1)
        GetMarketCodeTable();
    // Both timers are started because holdings and funds are each waited for, but findTradeAccount
    // sends both requests as soon as one tick finds the account.
    if (GetTradeAccountInfo() != 0) {
        ReqHoldData(win32::handleOf(this));
        ReqFundData(win32::handleOf(this));
    } else {
        holdRetryTimer.start();
        fundRetryTimer.start();
    }
    // The code table may not be there right after it was asked for; the timer then checks for it
    // and asks again.
    if (!m_pCodeTable || m_nCodeTableCount <= 0)
        codeTableTimer.start();
    // This comes after the connections, so a change of the box runs filterRows and empty positions
    // are hidden from the start.
    ui->checkBoxNotDisplayZeroPosition->setChecked(true);
    // the list of the narrow percent box shows its items whole ("100")
    ui->comboBoxCanSellPercentum->view()->setMinimumWidth(60);
}

TZ_QListView* CTZStk_HoldQuery::listModel() const
{
    return qobject_cast<TZ_QListView*>(ui->tableView->getTcTableModel());
}

bool CTZStk_HoldQuery::findTradeAccount()
{
    // Only the call that finds the account sends the requests. If the holdings timer finds it, the
    // funds timer's next tick returns here and merely stops, so nothing is asked twice.
    if (m_nTradeServerId != -1)
        return true;
    if (GetTradeAccountInfo() == 0)
        return false;
    ReqHoldData(win32::handleOf(this));
    ReqFundData(win32::handleOf(this));
    return true;
}

void CTZStk_HoldQuery::onHoldRetry()
{
    if (findTradeAccount())
        holdRetryTimer.stop();
}

void CTZStk_HoldQuery::onFundRetry()
{
    if (findTradeAccount())
        fundRetryTimer.stop();
}

void CTZStk_HoldQuery::onCodeTableTimer()
{
    // The timer works in two stages. While no market server is known, each tick looks for one and,
    // once it is found, asks for the code table; the timer keeps running, and later ticks either
    // see the table and stop or ask for it again.
    if (m_nMarketServerId == -1) {
        if (GetMarketAccountInfo() == 1) {
            GetMarketCodeTable();
            // holdings that came before the market server need their snapshots for a close-out
            subscribeHeldCodes();
        }
        return;
    }
    if (m_pCodeTable && m_nCodeTableCount > 0)
        codeTableTimer.stop();
    else
        GetMarketCodeTable();
}

void CTZStk_HoldQuery::showEvent(QShowEvent* event)
{
    if (m_nTradeServerId != -1) {
        ReqHoldData(win32::handleOf(this));
        ReqFundData(win32::handleOf(this));
    } else {
        // When this finds the account it sends both requests itself; otherwise the retry timers go
        // on trying.
        findTradeAccount();
    }
    QWidget::showEvent(event);
}

void CTZStk_HoldQuery::refreshHoldings()
{
    TZ_QListView* model = listModel();
    // The rows held from the last answer are shown again at once, so the table keeps its content
    // until the refreshed list arrives.
    if (model && !shownRows.empty())
        model->setByteData(reinterpret_cast<const char*>(shownRows.data()), int(shownRows.size()));
    else if (model)
        model->clearModelData();
    if (m_nTradeServerId != -1) {
        // Only the holdings go through the refresh call; the funds use the same plain request as
        // elsewhere.
        ReFreshReqData(win32::handleOf(this), TRADE_FUNC_STOCK_HOLD);
        ReqFundData(win32::handleOf(this));
    } else {
        findTradeAccount();
    }
}

bool CTZStk_HoldQuery::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG" || !message)
        return QWidget::nativeEvent(eventType, message, result);
    const MSG* msg = static_cast<const MSG*>(message);
    // snapshots are not shown here: the close-out fetches the latest ones when it runs
    if (msg->message == WM_MARKET_ANSWER)
        return true;
    if (msg->message != WM_TRADE_ANSWER)
        return QWidget::nativeEvent(eventType, message, result);
    if (!msg->wParam)
        return true;
    // the sender owns the head: copy it before anything else runs
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    // Order answers are taken before the result is tested, so refused orders can reach the log as
    // well.
    if (head.id == TRADE_FUNC_STOCK_ENTRUST) {
        if (equitydesk::answerFetched(GetEntrustAns(head.requestKey), head))
            CTZ_LogManager::TZ_AddStockEntrustAnsLog(equitydesk::kModuleLogId, m_pEntrustAns, m_nEntrustAnsCount);
        return true;
    }
    if (head.result != 0)
        return true;
    // The funds are updated even while the tab is hidden; only the holdings depend on visibility.
    if (head.id == TRADE_FUNC_STOCK_FUNDS) {
        if (equitydesk::answerFetched(GetFundData(), head))
            showFunds();
    } else if (head.id == TRADE_FUNC_STOCK_HOLD && isVisible()) {
        // a hidden tab drops the holdings; showing it asks again
        if (equitydesk::answerFetched(GetHoldData(), head))
            onHoldAnswer();
    }
    return true;
}

void CTZStk_HoldQuery::onHoldAnswer()
{
    // Both steps read the array just fetched: the subscription takes the whole list, the table
    // only what passes the filter. The funds request at the end causes no loop, since a funds
    // answer asks for nothing further.
    subscribeHeldCodes();
    filterRows();
    // the funds move with the positions (a close-out's sale, a fill): the summary above the
    // table follows them, since nothing else asks for the funds again
    ReqFundData(win32::handleOf(this));
}

// The stock market object serves the two stock exchanges only; the connect holdings that the
// view never shows have no snapshot here.
int CTZStk_HoldQuery::subscribedMarketOf(const CTZStockAnsFun0302& holding)
{
    // Callers leave out a holding for which this gives -1.
    if (QueryViewSupport::isHongKongConnect(holding.exchange))
        return -1;
    return CTZ_TradeManager::TradeExchangeToMarketExchange(holding.exchange);
}

void CTZStk_HoldQuery::subscribeHeldCodes()
{
    // Without a market server nothing is remembered in lastSubscribedCodes, so the call from
    // onCodeTableTimer, once a server is found, still subscribes these holdings.
    if (!m_pHoldData || m_nHoldDataCount <= 0 || m_nMarketServerId == -1)
        return;
    QStringList codes;
    for (int i = 0; i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        const int marketNo = subscribedMarketOf(holding);
        if (marketNo != -1)
            codes << fieldText(holding.code) + QLatin1Char('_') + QString::number(marketNo);
    }
    // Sorting makes the comparison independent of the order in which the holdings arrive, so a
    // mere reordering does not subscribe again. A code held under two shareholder accounts is
    // listed twice, here and in the request.
    codes.sort();
    // a code that replaces another at the same count needs its snapshot too
    if (codes == lastSubscribedCodes)
        return;
    lastSubscribedCodes = codes;
    // The number of all holdings is the upper bound for the entries written below, so count++
    // cannot pass the end even if none is skipped.
    if (m_nReqListCapacity < m_nHoldDataCount) {
        delete[] m_pReqList;
        m_nReqListCapacity = m_nHoldDataCount;
        m_pReqList = new STTZ_SecurityCode[static_cast<std::size_t>(m_nReqListCapacity)];
    }
    // The zeroing also supplies the terminator of each code, of which at most size - 1 bytes are
    // copied.
    std::memset(m_pReqList, 0, sizeof(STTZ_SecurityCode) * static_cast<std::size_t>(m_nReqListCapacity));
    int count = 0;
    for (int i = 0; i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        const int marketNo = subscribedMarketOf(holding);
        if (marketNo == -1)
            continue;
        STTZ_SecurityCode& entry = m_pReqList[count++];
        std::memcpy(entry.code, holding.code, sizeof entry.code - 1);
        copyGbkField(entry.name, holding.name);
        entry.market = marketNo;
    }
    m_nReqListCount = count;
    // With nothing but connect holdings count stays 0 and no request is sent.
    if (count > 0)
        ReqMarketSnapShot(win32::handleOf(this));
}

void CTZStk_HoldQuery::showFunds()
{
    QLabel* const values[] = {ui->label_stk_AssetGrossText, ui->label_stk_FundBalanceText, ui->label_stk_AvbFundText,
                              ui->label_stk_DrawFundText};
    // The first record whose currency is the character '0' (not the number 0) fills the labels and
    // ends the search. With no data or no such record, all four show a dash, so old figures do not
    // stay on screen.
    for (int i = 0; m_pFundData && i < m_nFundDataCount; ++i) {
        const CTZStockAnsFun0301& fund = m_pFundData[i];
        if (fund.currency != '0')
            continue;
        const double figures[] = {fund.totalAssets, fund.marketValue, fund.available, fund.withdrawable};
        for (int v = 0; v < 4; ++v)
            values[v]->setText(moneyText(figures[v]));
        return;
    }
    for (QLabel* label : values)
        label->setText(QStringLiteral("-"));
}

void CTZStk_HoldQuery::filterRows()
{
    // The whole fetched list is filtered anew each time, so a change of text or box needs no
    // request. The close-out reads the rows of the model, so a holding left out here cannot be
    // sold by it.
    shownRows.clear();
    const QString filterCode = ui->lineEditFilteCode->text();
    const bool hideEmpty = ui->checkBoxNotDisplayZeroPosition->isChecked();
    for (int i = 0; m_pHoldData && i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        if (holding.exchange == TRADE_EXCHANGE_SH_HK || holding.exchange == TRADE_EXCHANGE_SZ_HK)
            continue;
        // The text may stand anywhere in the code: "000" keeps both 000001 and 600000.
        if (!filterCode.isEmpty() && !fieldText(holding.code).contains(filterCode))
            continue;
        if (hideEmpty && holding.holding == 0)
            continue;
        shownRows.push_back(holding);
    }
    TZ_QListView* model = listModel();
    if (!model)
        return;
    // An empty vector may have no data pointer at all, so the table is cleared explicitly.
    if (shownRows.empty())
        model->clearModelData();
    else
        model->setByteData(reinterpret_cast<const char*>(shownRows.data()), int(shownRows.size()));
    ui->tableView->viewport()->update();
}

void CTZStk_HoldQuery::activateRow(const QModelIndex& index)
{
    TZ_QListView* model = listModel();
    if (!model)
        return;
    const QModelIndex source = ui->tableView->modelDataIndex(index);
    const char* record = source.isValid() ? model->getItemData(source.row()) : nullptr;
    if (!record)
        return;
    // The message is posted and carries only an address, so the record must outlive this call;
    // that is why it is a member and not a local. A second double-click before the message is
    // handled overwrites it, and the receiver then reads the later holding.
    std::memcpy(&activatedRow, record, sizeof activatedRow);
    // the holding goes to this view's own main window, which hands it to its entry tab
    if (const HWND mainWindow = equitydesk::mainWindowOf(this))
        PostMessage(mainWindow, equitydesk::WM_QUICK_ORDER_FILL, WPARAM(&activatedRow), 0);
}

void CTZStk_HoldQuery::showBox(const QString& text, int width, int height)
{
    OnMessageBoxWnd(this, tr("提示"), text, QSize(width, height), QRect(25, 0, 25, 0), QColor(240, 240, 240, 255));
}

bool CTZStk_HoldQuery::closeOutAllowed()
{
    // The checks stop at the first failure, so the user sees one box. The links come before the
    // account, whose index must also lie within the account array.
    if (CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId) == 0) {
        showBox(tr("交易服务器连接异常,不允许交易"), 300);
        return false;
    }
    if (CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId) == 0) {
        showBox(tr("行情服务器连接异常,不允许交易"), 300);
        return false;
    }
    if (m_nTradeServerId == -1 || !m_pAccountInfo || m_nAccountInfoCount <= 0 || m_nCurAccountIndex < 0
        || m_nCurAccountIndex >= m_nAccountInfoCount) {
        showBox(tr("获取交易账户信息失败,不允许交易"), 300);
        return false;
    }
    return true;
}

void CTZStk_HoldQuery::closeOutPositions()
{
    if (!closeOutAllowed())
        return;
    TZ_QListView* model = listModel();
    QByteArray rows;
    if (model)
        model->getListData(rows);
    // Without a model rows stays empty and the count is 0, so the function returns before the loop
    // uses the model.
    const int rowCount = rows.size() / kRowSize;
    if (rowCount <= 0) {
        showBox(tr("没有找到待平仓的记录！"), 250);
        return;
    }
    // The marked holdings are copied before the question. Its box runs an event loop in which a
    // holdings answer can rebuild the table, and what is sold must be what the user was asked
    // about.
    std::vector<CTZStockAnsFun0302> checked;
    for (int row = 0; row < rowCount; ++row) {
        // The marks are read by the same row number as the copied bytes; no box opens in between,
        // so both describe the same table.
        if (!model->getItemChecked(row))
            continue;
        CTZStockAnsFun0302 holding;
        std::memcpy(&holding, rows.constData() + std::size_t(row) * kRowSize, sizeof holding);
        checked.push_back(holding);
    }
    if (checked.empty()) {
        showBox(tr("请选择持仓记录进行平仓！"), 250);
        return;
    }

    CTZStk_CloseOut::Settings settings;
    // The settings are also read once, before the question, so the orders use exactly the values
    // it displays.
    settings.priceLevel = equitydesk::priceTypeFromText(ui->comboBoxGetPrice->currentText());
    settings.floatTicks = CTZStk_CloseOut::floatTicksOfIndex(ui->comboBoxUpDownFloat->currentIndex());
    settings.percent = CTZ_TradeManager::EnablePercentToInt(ui->comboBoxCanSellPercentum->currentIndex());
    settings.skipLimitUp = ui->checkBoxCheckAllTradeLimit->isChecked();
    // the question says what goes: how many holdings and shares, before anything is priced
    CTZStk_CloseOut closeOut(*this, *this);
    if (!OnMessageBoxWnd(this, tr("提示"), CTZStk_CloseOut::confirmationText(settings, closeOut.plan(checked, settings)),
                         QSize(300, 240), QRect(25, 0, 25, 0), QColor(240, 240, 240, 255)))
        return;

    // The snapshots are fetched only after the user agreed, so prices do not date from before the
    // box was opened. prepare reads them from this object.
    if (GetMarketSnapShot() <= 0 || m_nSnapShotCount <= 0) {
        showBox(tr("获取行情数据失败,不允许交易"), 300);
        return;
    }
    // From here to the send a box opens only on paths that return, so no other message handler can
    // change the request array meanwhile.
    if (closeOut.prepare(checked, settings) <= 0)
        return;   // every holding was left out, each with its log line
    if (SplitEntrust(m_pEntrustReq, m_nEntrustReqCount, kLargestOrder) != 0) {
        showBox(tr("拆单失败,不允许委托"), 250);
        return;
    }
    // a split hands back a new array of exactly the new count: the next close-out must not
    // take it for the old, possibly larger one
    m_nEntrustReqCapacity = m_nEntrustReqCount;
    // After a failed send the marks stay, so the user can try again without choosing the holdings
    // anew.
    if (SendEntrustRequest(win32::handleOf(this)) < 0) {
        showBox(tr("发送委托数据失败"), 250);
        return;
    }
    ui->checkBoxCheckAll->setChecked(false);
    // setChecked signals only a change: if the rows were marked one by one, the box was already
    // clear and its handler does not run. The marks are therefore cleared here as well, so a
    // second click does not sell the same holdings again.
    if (model)
        model->checkAllRow(false);
    // The log takes the requests after the split, as they were sent; the answers are logged in
    // nativeEvent.
    CTZ_LogManager::TZ_AddStockEntrustReqLog(equitydesk::kModuleLogId, m_pEntrustReq, m_nEntrustReqCount);
}
