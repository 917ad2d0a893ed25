/*
 * Shows the two-leg preplaced orders of a shared store and sends a leg as a stock order once the
 * last price meets its condition. One timer copies the store into the table and renews the
 * snapshot request, another compares snapshots with the waiting legs, and a third compares fills
 * with the quantity of sent legs. A leg goes from waiting to entrusted or failed, and from
 * entrusted to done when filled; the second leg is considered only once the first is done. Answers
 * arrive as window messages and find their leg by request key. Until setPrePayManager supplies the
 * store, the timers change no order.
 */
#include "equitydesk/preplaced/CTZWnd_QueryPrePay.h"

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "deskwidgets/record/TcTableView.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TZ_QListView.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/log/Log.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <string>

namespace {
// The same number goes out with the request in sendLegOrder and identifies its answer in
// nativeEvent, so both sides must keep using this constant.
constexpr int kEntrustFunction = 110200;
constexpr int kRequestSize = int(sizeof(CTZStockReqFun0200));
constexpr int kCodeTableType = 1010;
// Board levels run down the board from 0 to 22: limit up, ask 10 to ask 1 (1-10), last price (11),
// bid 1 to bid 10 (12-21), limit down. legOrderPrice turns these positions into array indexes.
constexpr int kLimitUpLevel = 0;
constexpr int kLastLevel = 11;
constexpr int kLimitDownLevel = 22;

// The length is bounded by the field width because a completely filled field has no terminating
// zero; the bytes are GBK.
QString fieldText(const char* field, int width)
{
    return win32::fromGbk(field, int(strnlen(field, size_t(width))));
}

// Text that is not a whole number yields 0. sendLegOrder refuses a quantity of 0 and the
// completion check never takes it as filled, so a bad text can neither send nor finish a leg.
std::int64_t quantityOf(const char* text)
{
    bool ok = false;
    const std::int64_t quantity = fieldText(text, 32).trimmed().toLongLong(&ok);
    return ok ? quantity : 0;
}

// The first non-zero of the levels n, n-1, ... 1 of a side, then the last price, then the
// previous close.
std::uint32_t levelPrice(const std::uint32_t* prices, int n, const CTZDCM_struStockMarketData& s)
{
    for (int k = n; k >= 1; --k) {
        if (prices[k - 1] != 0)
            return prices[k - 1];
    }
    return s.last != 0 ? s.last : s.preClose;
}
} // namespace

// The table must exist before initTable gives it a model and columns, and the connections are made
// before the timers start. The code table timer is started only when the first request left no
// table; onCodeTableTimer then repeats the request.
CTZWnd_QueryPrePay::CTZWnd_QueryPrePay(QWidget* parent) : QWidget(parent)
{
    setupUi();
    initTable();

    CTZTradeNormal::GetTradeAccountInfo();
    CTZMarketStock::GetMarketAccountInfo();
    CTZMarketStock::GetMarketCodeTable();

    void* block = nullptr;
    int count = 0;
    // The block is read only when exactly one value came back; otherwise maxEntrustAmount keeps
    // its initial value. It is the upper bound from which sendLegOrder derives the size of one
    // piece.
    if (TZ_GetParam(TRADESET_PARAM_MAX_ENTRUST_AMOUNT, block, count, 0) == 0 && block && count == 1)
        maxEntrustAmount = *static_cast<const int*>(block);
    TZ_TradeSet_ReleasePtr(block, true);

    connect(&codeTableTimer, &QTimer::timeout, this, [this] { onCodeTableTimer(); });
    connect(&refreshTimer, &QTimer::timeout, this, [this] { refreshRows(); });
    connect(&triggerTimer, &QTimer::timeout, this, [this] { checkTriggers(); });
    connect(&completionTimer, &QTimer::timeout, this, [this] { checkCompletion(); });
    connect(tableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { editOrder(index); });
    refreshTimer.start(500);
    triggerTimer.start(1000);
    completionTimer.start(1000);
    if (!m_pCodeTable || m_nCodeTableCount <= 0)
        codeTableTimer.start(500);
}

// Frees the two arrays that subscribeSnapshots and sendLegOrder allocate with new[]. Nulling them
// leaves no dangling pointer for destructors that run after this one. The store and the entry
// dialog are not owned here and are left alone.
CTZWnd_QueryPrePay::~CTZWnd_QueryPrePay()
{
    delete[] m_pReqList;
    m_pReqList = nullptr;
    delete[] m_pEntrustReq;
    m_pEntrustReq = nullptr;
}

// Ends table refresh, trigger passes and completion checks together. Answers to orders already
// sent still come in through nativeEvent, which does not depend on the timers.
void CTZWnd_QueryPrePay::stopTimers()
{
    for (QTimer* timer : {&codeTableTimer, &refreshTimer, &triggerTimer, &completionTimer})
        timer->stop();
}

void CTZWnd_QueryPrePay::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CTZWnd_QueryPrePay"));
    resize(691, 512);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    tableView = new TcTableView(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setStyleSheet(QString());
    verticalLayout->addWidget(tableView);
    setWindowTitle(QCoreApplication::translate("CTZWnd_QueryPrePay", "CTZWnd_QueryPrePay"));
}

// The model reads raw records, so each column names a byte offset and a length inside
// TZ_struPrePay, and the item size is the step from row to row. A change to that struct needs the
// same change in this table.
void CTZWnd_QueryPrePay::initTable()
{
    model = new TZ_QListView(tableView);
    model->setViewKind(TZ_QListView::KIND_PREPLACED);
    model->setTcItemSize(int(sizeof(TZ_struPrePay)));
    tableView->setTcTableModel(model);
    const int right = Qt::AlignRight | Qt::AlignVCenter;   // 130
    const int centre = Qt::AlignCenter;                    // 132
    // The values are title, width, alignment, byte offset, byte length and kind. The fields of leg
    // 2 lie 200 bytes after those of leg 1: trigger price 92 and 292, order price 136 and 336,
    // state text 256 and 456. The row number column has no bytes of its own.
    const QList<TcColumnSetItem> columns = {
        {QStringLiteral("序号"), 50, right, 0, 0, Tc_RowNumber},
        {QStringLiteral("创建时间"), 150, centre, 548, 4, Tc_Time},
        {QStringLiteral("预埋单号"), 90, centre, 0, 32, Tc_Text},
        {QStringLiteral("代码"), 90, centre, 32, 24, Tc_Code},
        {QStringLiteral("证券名称"), 90, centre, 56, 32, Tc_Name},
        {QStringLiteral("触发价格1"), 90, centre, 92, 32, Tc_Text},
        {QStringLiteral("委托方式1"), 90, centre, 172, 32, Tc_Text},
        {QStringLiteral("委托价格1"), 90, centre, 136, 32, Tc_Text},
        {QStringLiteral("委托数量1"), 90, centre, 220, 32, Tc_Text},
        {QStringLiteral("状态1"), 90, right, 256, 32, Tc_Text},
        {QStringLiteral("触发价格2"), 90, right, 292, 32, Tc_Text},
        {QStringLiteral("委托方式2"), 90, right, 372, 32, Tc_Text},
        {QStringLiteral("委托价格2"), 90, right, 336, 32, Tc_Text},
        {QStringLiteral("委托数量2"), 90, right, 420, 32, Tc_Text},
        {QStringLiteral("状态2"), 90, right, 456, 32, Tc_Text},
    };
    tableView->setTcColumnSet(columns);
    tableView->sortByColumn(0, Qt::AscendingOrder);
    layoutKeeper.keep(tableView, QStringLiteral("PrePay"));

    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this] { deleteSelectedOrder(); });
    connect(menu->addAction(QStringLiteral("全部删除")), &QAction::triggered, this, [this] { deleteAllOrders(); });
    connect(menu->addAction(QStringLiteral("新增相同预埋单")), &QAction::triggered, this, [this] { addSameOrder(); });
    connect(menu->addAction(QStringLiteral("复制")), &QAction::triggered, this, [this] { copyRows(); });
    tableView->setContextMenu(menu);
}

// Both are borrowed: the store has to outlive this widget's use of it, and the window receives the
// edit and removal messages. The other methods test the store for null, so the timers may already
// run before this call.
void CTZWnd_QueryPrePay::setPrePayManager(CTZ_PrePayDataManager* store, HWND entryDialog)
{
    prePayManager = store;
    entryDialogWindow = entryDialog;
}

// The timer stops on the first tick that finds a loaded table; that tick still asks once more.
void CTZWnd_QueryPrePay::onCodeTableTimer()
{
    if (m_pCodeTable && m_nCodeTableCount > 0)
        codeTableTimer.stop();
    GetMarketAccountInfo();
    GetMarketCodeTable();
}

// ---- trigger engine ----

bool CTZWnd_QueryPrePay::isTriggerMet(int condition, double triggerPrice, std::int64_t lastPrice)
{
    const auto trigger = std::int64_t((triggerPrice + 0.00000005) * 10000);
    switch (condition) {
    case 0: return lastPrice >= trigger;
    case 1: return lastPrice > trigger;
    case 2: return lastPrice == trigger;
    case 3: return lastPrice < trigger;
    case 4: return lastPrice <= trigger;
    default: return false;
    }
}

// Returns the price in ten-thousandths, or 0 when none can be had. Price type 1 takes the leg's
// own price and returns before the daily limits are applied; other types take a board level, fall
// back to other prices where that level is empty, and are then held within the limits.
std::uint32_t CTZWnd_QueryPrePay::legOrderPrice(const CTZDCM_struStockMarketData* snapshot, int priceType,
                                                double entrustPrice, int level)
{
    if (!snapshot)
        return 0;
    if (priceType == 1)
        return std::uint32_t(entrustPrice * 10000 + 0.00000005);
    const CTZDCM_struStockMarketData& s = *snapshot;
    std::uint32_t price = 0;
    if (level == kLimitUpLevel || level == kLimitDownLevel) {
        const std::uint32_t limit = level == kLimitUpLevel ? s.limitUp : s.limitDown;
        price = limit != 0 ? limit : (s.last != 0 ? s.last : s.preClose);
    } else if (level == kLastLevel) {
        price = s.last != 0 ? s.last : s.preClose;
    } else if (level >= 1 && level <= 10) {
        // Ask levels count downwards: level 8 gives n = 3, so ask 3 is tried first, then ask 2 and
        // ask 1, then the last price and the previous close. On the bid side level 14 gives n = 3
        // in the same way. Both formulas stay within 1 to 10, the range levelPrice indexes.
        price = levelPrice(s.askPrice, 11 - level, s);
    } else if (level >= 12 && level <= 21) {
        price = levelPrice(s.bidPrice, level - 11, s);
    }
    // A limit of 0 means that the snapshot has none, so that side is not bounded. With a limit up
    // of 110000, a price of 112000 comes back as 110000.
    if (s.limitUp != 0 && price > s.limitUp)
        return s.limitUp;
    if (s.limitDown != 0 && price < s.limitDown)
        return s.limitDown;
    return price;
}

void CTZWnd_QueryPrePay::checkTriggers()
{
    // a pass never runs inside another: each leg's state is final before anything can
    // open a nested event loop, and the boxes of a pass open after it
    if (passRunning)
        return;
    // Nothing is marked as triggered while either link is down. The legs keep their state and are
    // compared again on the next tick with the prices of that moment.
    if (!CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId)
        || !CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId))
        return;
    runTriggerPass();
}

// Rows are grouped by code first, so that each snapshot visits just the records of its own
// security. The flag is set for the whole pass and cleared at its end; a new early return between
// the two would block every later pass.
void CTZWnd_QueryPrePay::runTriggerPass()
{
    if (passRunning || !m_pSnapShot || !prePayManager)
        return;
    passRunning = true;
    // the store's rows by code and market, in store order; a pass adds and removes no row
    std::map<std::pair<std::string, int>, std::vector<int>> rowsOfCode;
    for (int row = 0; row < prePayManager->GetPrePayCount(); ++row) {
        const TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
        rowsOfCode[{std::string(record->code, strnlen(record->code, 16)), record->market}].push_back(row);
    }
    for (int i = 0; i < m_nSnapShotCount; ++i) {
        // Records are stepped by m_nSnapShotSize rather than by the size of the struct, so the
        // stride follows the data that was delivered.
        const auto* snapshot = reinterpret_cast<const CTZDCM_struStockMarketData*>(m_pSnapShot + i * m_nSnapShotSize);
        if (snapshot->last == 0)
            continue;   // no trade yet: nothing to compare
        const auto rows = rowsOfCode.find({std::string(snapshot->code, strnlen(snapshot->code, 16)), snapshot->market});
        if (rows == rowsOfCode.end())
            continue;
        for (const int row : rows->second) {
            TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
            // Untriggered and triggered both count as not yet sent. triggerLeg leaves a sent leg
            // entrusted or failed, and neither state passes this test, which is what keeps a
            // condition that stays true from sending the order every second.
            if ((record->state1 == PREPAY_UNTRIGGERED || record->state1 == PREPAY_TRIGGERED)
                && isTriggerMet(record->condition1, record->triggerPrice1, snapshot->last))
                triggerLeg(row, 0, snapshot);
            // The record is read again because triggerLeg may just have changed its state. A first
            // leg sent in this pass is entrusted or failed, not done, so the second leg waits at
            // least until checkCompletion has seen the fills.
            record = prePayManager->GetPrePayItem(row);
            if (record && record->state1 == PREPAY_DONE && record->leg2Enabled
                && (record->state2 == PREPAY_UNTRIGGERED || record->state2 == PREPAY_TRIGGERED)
                && isTriggerMet(record->condition2, record->triggerPrice2, snapshot->last))
                triggerLeg(row, 1, snapshot);
        }
    }
    passRunning = false;
    showPendingBoxes();
}

// Takes one leg from a met condition to its final state of this pass: entrusted when the request
// went out, failed otherwise. Without a price it returns before touching the state, so the leg is
// tried again on the next pass.
void CTZWnd_QueryPrePay::triggerLeg(int row, int leg, const CTZDCM_struStockMarketData* snapshot)
{
    TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
    PrePayLeg fields(*record, leg);
    const QString number = fieldText(record->number, 32);
    const QString code = fieldText(record->code, 24);
    std::uint32_t price = legOrderPrice(snapshot, fields.priceType, fields.orderPrice, fields.priceLevel);
    if (price == 0) {
        // this leg waits for a snapshot with prices; the other records go on. Said once per
        // leg until a price comes, not every second
        if (!legsWithoutPrice.insert({number, leg}).second)
            return;
        const QString line = tr("预埋单号:%1,证券代码:%2,预埋单%3触发,未取得委托价格").arg(number, code).arg(leg + 1);
        TZ_AddLogInfo(equitydesk::kSweepAndTriggerLogId, 2, "%s", win32::toGbk(line).constData());
        return;
    }
    // Forgetting the leg here lets a later lack of price be logged again.
    legsWithoutPrice.erase({number, leg});
    prePayManager->SetPrePayState(row, leg, PREPAY_TRIGGERED);
    record = prePayManager->GetPrePayItem(row);
    PrePayLeg triggered(*record, leg);
    QString priceText;
    // With price type 1 the request carries the computed price and the log shows it with two or
    // three decimals. With other types the level price has merely shown that a price exists: the
    // log names the type and the request carries 10000.
    if (triggered.priceType == 1) {
        priceText = QString::number(price / 10000.0 + 0.00000005, 'f', record->priceDecimals == 2 ? 2 : 3);
    } else {
        priceText = CTZ_TradeManager::TradePriceTypeToStr(triggered.priceType);
        price = 10000;
    }
    const QString line = tr("预埋单号:%1,证券代码:%2,预埋单%3触发,触发价格:%4元  委托价格：%5  委托数量:%6")
                             .arg(number, code)
                             .arg(leg + 1)
                             .arg(QString::number(triggered.triggerPrice, 'f', 2), priceText,
                                  fieldText(triggered.quantityText, 32));
    TZ_AddLogInfo(equitydesk::kSweepAndTriggerLogId, 2, "%s", win32::toGbk(line).constData());
    // The state is written right after the send, before a message box can run an event loop. Boxes
    // raised while sending wait in pendingBoxes until runTriggerPass has finished.
    const bool sent = sendLegOrder(row, leg, price, triggered.priceType, snapshot);
    prePayManager->SetPrePayState(row, leg, sent ? PREPAY_ENTRUSTED : PREPAY_FAILED);
}

// Splits the leg's quantity into pieces, sends them as one request and remembers under the request
// key what was sent. False means that no request was accepted for sending: a missing account, a
// zero quantity, too many pieces, a piece that could not be prepared or a negative key.
bool CTZWnd_QueryPrePay::sendLegOrder(int row, int leg, std::uint32_t price, int priceType,
                                      const CTZDCM_struStockMarketData* snapshot)
{
    TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
    const CTZTradeAccount* account = currentAccount();
    if (!record || !account)
        return false;
    PrePayLeg fields(*record, leg);
    const int tradeType = fields.direction == 0 ? 1 : 2;
    const std::int64_t quantity = quantityOf(fields.quantityText);
    const int exchange = CTZ_TradeManager::MarketExchangeToTradeExchange(record->market);
    if (quantity <= 0)
        return false;

    // A piece is bounded by the configured maximum and, where GetSplitEntrustAmount returns at
    // least 1, by that value too. The smaller one wins; a size below 1 ends the send, which also
    // keeps the division below from dividing by zero.
    std::int64_t pieceSize = maxEntrustAmount;
    CTZStockReqFun0200 probe;
    std::memset(&probe, 0, sizeof probe);
    probe.exchange = exchange;
    std::memcpy(probe.code, record->code, sizeof probe.code);
    probe.priceType = priceType;
    probe.quantity = quantity;
    const std::int64_t boardLargest = CTZ_TradeManager::GetSplitEntrustAmount(&probe, snapshot);
    if (boardLargest >= 1)
        pieceSize = std::min(pieceSize, boardLargest);
    if (pieceSize < 1)
        return false;
    // Rounds up: 2500000 shares at a piece size of 1000000 give 2 full pieces and a rest of
    // 500000, so 3 pieces. Exactly 2000000 leaves no rest and gives 2.
    std::int64_t pieces = 1;
    if (quantity > pieceSize)
        pieces = quantity / pieceSize + (quantity % pieceSize != 0 ? 1 : 0);
    if (pieces > CTZ_TradeManager::kMaxSplitPieces)
        return false;

    // The previous request list is freed first, and the new one starts zeroed. It stays allocated
    // after the send, since the log call and the piece list below still read it.
    delete[] m_pEntrustReq;
    m_pEntrustReq = new CTZStockReqFun0200[size_t(pieces)]();
    m_nEntrustReqCount = int(pieces);
    m_nEntrustReqCapacity = int(pieces);
    for (std::int64_t i = 0; i < pieces; ++i) {
        // Each piece has the full size except the last, which takes the rest when there is one;
        // the sum is therefore the leg's quantity. One piece that cannot be prepared ends the leg
        // before anything is sent, so no part of it goes out alone.
        std::int64_t pieceQuantity = pieces == 1 ? quantity : pieceSize;
        if (pieces > 1 && i == pieces - 1 && quantity % pieceSize != 0)
            pieceQuantity = quantity % pieceSize;
        if (PrepareData0200(&m_pEntrustReq[i], record->code, exchange, tradeType, priceType, std::int64_t(price),
                            pieceQuantity) == 0) {
            if (leg == 1 && pieces == 1)
                pendingBoxes.emplace_back(QStringLiteral("找不到市场对应的操作股东！"), 320);
            return false;
        }
    }
    // The request has one block type, so the first slot of each array holds its count and record
    // size and the other four stay 0.
    int counts[5] = {int(pieces), 0, 0, 0, 0};
    int sizes[5] = {kRequestSize, 0, 0, 0, 0};
    const std::int64_t key = CTZ_TradeManager::SendTradeRequest(
        m_nTradeServerId, win32::handleOf(this), *account, kEntrustFunction, reinterpret_cast<char*>(m_pEntrustReq),
        int(pieces), 1, WM_TRADE_ANSWER, counts, 5, sizes, 5);
    fields.requestKey = std::int32_t(key);
    if (key < 0) {
        pendingBoxes.emplace_back(QStringLiteral("发送委托失败！"), 250);
        return false;
    }
    CTZ_LogManager::TZ_AddStockEntrustReqLog(equitydesk::kSweepAndTriggerLogId, m_pEntrustReq, int(pieces));
    // This entry lets onEntrustAnswer find the leg by key, and gives ordersOfLeg what it needs to
    // recognise the orders if the answer cannot be read. The preplaced number is kept instead of
    // the row, because rows shift when a record is deleted.
    SentLeg& sent = sentLegs[key];
    sent.number = fieldText(record->number, 32);
    sent.leg = leg;
    sent.code = QByteArray(record->code, int(strnlen(record->code, sizeof record->code)));
    sent.exchange = exchange;
    sent.tradeType = tradeType;
    // The last three digits are cut to match the unit of the order times: 93005123 becomes 93005.
    // A value of 0 switches off the time test in ordersOfLeg.
    sent.sentTime = snapshot && snapshot->time > 0 ? snapshot->time / 1000 : 0;
    for (std::int64_t i = 0; i < pieces; ++i) {
        const std::int64_t pieceQuantity = m_pEntrustReq[i].quantity;   // a packed field: copied out
        sent.pieces.push_back(pieceQuantity);
    }
    return true;
}

// Looks the row up afresh at each use, since deletions move rows while an answer is outstanding.
// Returns -1 when the order is gone or no store is set.
int CTZWnd_QueryPrePay::rowOfNumber(const QString& number) const
{
    for (int row = 0; prePayManager && row < prePayManager->GetPrePayCount(); ++row) {
        if (fieldText(prePayManager->GetPrePayItem(row)->number, 32) == number)
            return row;
    }
    return -1;
}

// Records what became of a sent leg. An accepted request stores the numbers of the pieces that got
// one, and the leg stays entrusted even if some pieces were refused; it fails when the request was
// rejected or when a readable answer holds no accepted piece. With fetched false the answer array
// is not read, as it may belong to an earlier request.
void CTZWnd_QueryPrePay::onEntrustAnswer(bool accepted, std::int64_t key, bool fetched)
{
    const bool haveAnswers = fetched && m_pEntrustAns && m_nEntrustAnsCount > 0;
    if (haveAnswers) {
        CTZ_LogManager::TZ_AddStockEntrustAnsLog(equitydesk::kModuleLogId, m_pEntrustAns, m_nEntrustAnsCount);
        for (int i = 0; i < m_nEntrustAnsCount; ++i) {
            const CTZStockAnsFun0200& answer = m_pEntrustAns[i];
            const int length = int(strnlen(answer.message, sizeof answer.message));
            // Only the first refusal text is shown, so a split order does not open one box per
            // piece. The text is escaped so that characters such as < are not taken as markup, and
            // the box widens by 20 for each byte.
            if (answer.result == -1 && length > 0) {
                pendingBoxes.emplace_back(fieldText(answer.message, length).toHtmlEscaped(), 20 * length);
                break;
            }
        }
    }
    // only a leg of this run that waits for this very answer takes it
    auto sent = sentLegs.find(key);
    if (sent != sentLegs.end() && !sent->second.answered && prePayManager) {
        // Marked before the store is touched, so a repeated answer with the same key changes
        // nothing.
        sent->second.answered = true;
        const int row = rowOfNumber(sent->second.number);
        TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
        // A record deleted meanwhile, or a leg no longer in the entrusted state, is left as it is.
        if (record && PrePayLeg(*record, sent->second.leg).state == PREPAY_ENTRUSTED) {
            QStringList acceptedPieces;
            if (accepted && haveAnswers) {
                for (int i = 0; i < m_nEntrustAnsCount; ++i) {
                    const CTZStockAnsFun0200& answer = m_pEntrustAns[i];
                    const QString entrustNo = fieldText(answer.entrustNo, int(sizeof answer.entrustNo));
                    if (answer.result == 0 && !entrustNo.isEmpty())
                        acceptedPieces << entrustNo;
                }
            }
            // the store keeps every piece's number, so that a later view completes the leg
            if (!acceptedPieces.isEmpty())
                prePayManager->AddLegEntrustNos(row, sent->second.leg, acceptedPieces);
            // rejected, or every piece refused: no order exists
            if (!accepted || (haveAnswers && acceptedPieces.isEmpty()))
                prePayManager->SetPrePayState(row, sent->second.leg, PREPAY_FAILED);
        }
        if (!accepted)
            sentLegs.erase(sent);
    }
    showPendingBoxes();
}

// Fetches the fills at most once per completion turn: checkCompletion sets fillsRead to -2, and
// the first leg that needs them replaces it with the result for all later legs. A failed read is
// logged once per leg; a successful one clears that memory, so a new failure is logged again.
bool CTZWnd_QueryPrePay::fillsReadable(int row, int leg)
{
    if (fillsRead == -2)
        fillsRead = GetBusinessData(false);
    if (fillsRead >= 0) {
        legsWithoutFills.clear();
        return true;
    }
    // no fills answer in this session yet: nothing has filled that could be read
    if (!IsAnswerKept(TRADE_FUNC_STOCK_FILLS))
        return false;
    const TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
    const QString number = fieldText(record->number, 32);
    if (legsWithoutFills.insert({number, leg}).second) {
        const QString line = tr("错误日志:预埋单号[%1]预埋单%2的成交数据读取失败,暂不判断是否完成").arg(number).arg(leg + 1);
        TZ_AddLogInfo(equitydesk::kModuleLogId, 2, "%s", win32::toGbk(line).constData());
    }
    return false;
}

// Called when a request was accepted but its answer could not be fetched. It flags the leg and
// asks for the orders; findLostLegs does the search on the following completion turns. A leg that
// was answered, or has used up its turns, is not searched again.
void CTZWnd_QueryPrePay::answerLost(std::int64_t key)
{
    // the trading core posts an answer once: the leg's orders are looked for in the day's orders
    auto sent = sentLegs.find(key);
    if (sent == sentLegs.end() || sent->second.answered || sent->second.searchTurns >= kLostAnswerTurns)
        return;
    sent->second.answerLost = true;
    ReqEntrustData(win32::handleOf(this), 0, '1');
}

// Marks entrusted legs as done once the fills of all their pieces reach the ordered quantity. Lost
// legs are searched first, so that numbers found in this turn already count in the comparison.
void CTZWnd_QueryPrePay::checkCompletion()
{
    if (!prePayManager)
        return;
    findLostLegs();
    // the filled quantity of each entrust number, summed once per turn
    fillsRead = -2;
    std::map<QByteArray, std::int64_t> filledOf;
    bool summed = false;
    // Fetching and summing happen on the first call, so a turn without an entrusted leg reads no
    // fills.
    const auto legFilled = [&](int row, int leg) {
        // fills that could not be read complete nothing this turn
        if (!fillsReadable(row, leg))
            return false;
        if (!summed) {
            for (int i = 0; m_pBusinessData && i < m_nBusinessDataCount; ++i) {
                const StockFillRecord& fill = m_pBusinessData[i];
                filledOf[QByteArray(fill.contractNo, int(strnlen(fill.contractNo, sizeof fill.contractNo)))] +=
                    fill.fillQty;
            }
            summed = true;
        }
        TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
        PrePayLeg fields(*record, leg);
        // every piece's number, kept by the store across a reopen and a restart
        const QStringList numbers = prePayManager->GetLegEntrustNos(row, leg);
        std::int64_t filled = 0;
        for (const QString& number : numbers) {
            // The sums are keyed by the GBK bytes of the contract number, so the stored text is
            // converted back before the lookup.
            const auto found = filledOf.find(win32::toGbk(number).left(24));
            if (found != filledOf.end())
                filled += found->second;
        }
        // For an order of 2500 with pieces filled 1000, 1000 and 400 the sum is 2400 and the leg
        // stays entrusted; the last 100 complete it. The test for more than 0 keeps an unreadable
        // quantity, which counts as 0, from being complete at once.
        return filled > 0 && filled >= quantityOf(fields.quantityText);
    };
    for (int row = 0; row < prePayManager->GetPrePayCount(); ++row) {
        if (prePayManager->GetPrePayItem(row)->state1 == PREPAY_ENTRUSTED && legFilled(row, 0))
            prePayManager->SetPrePayState(row, 0, PREPAY_DONE);
        // Read again because the first leg may have become done a line earlier.
        const TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
        if (record->state1 == PREPAY_DONE && record->leg2Enabled && record->state2 == PREPAY_ENTRUSTED
            && legFilled(row, 1))
            prePayManager->SetPrePayState(row, 1, PREPAY_DONE);
    }
}

// Finds one order for each piece of a leg, or returns an empty list: a partial match is not
// accepted, because the leg would then be judged by the fills of some pieces only.
QStringList CTZWnd_QueryPrePay::ordersOfLeg(const SentLeg& sent) const
{
    // the numbers every leg of the store holds already are no other leg's
    std::set<QString> held;
    for (int row = 0; row < prePayManager->GetPrePayCount(); ++row) {
        for (int leg = 0; leg < 2; ++leg) {
            for (const QString& number : prePayManager->GetLegEntrustNos(row, leg))
                held.insert(number);
        }
    }
    QStringList found;
    for (const std::int64_t quantity : sent.pieces) {
        bool matched = false;
        for (int i = 0; m_pEntrustData && i < m_nEntrustDataCount && !matched; ++i) {
            const CTZStockAnsFun0304& order = m_pEntrustData[i];
            const QString number = fieldText(order.contractNo, int(sizeof order.contractNo));
            // the same code, side and quantity, sent no earlier than the leg
            if (number.isEmpty() || held.count(number) || found.contains(number)
                || QByteArray(order.code, int(strnlen(order.code, sizeof order.code))) != sent.code
                || order.exchange != sent.exchange || order.tradeType != sent.tradeType || order.quantity != quantity
                || (sent.sentTime > 0 && order.time > 0 && order.time < sent.sentTime))
                continue;
            found << number;
            matched = true;
        }
        if (!matched)
            return QStringList();
    }
    return found;
}

// Works through the legs flagged by answerLost. The orders are fetched once per turn, and just
// when such a leg exists. A fetch that fails counts as a turn without a match.
void CTZWnd_QueryPrePay::findLostLegs()
{
    bool ordersRead = false;
    bool readable = false;
    for (auto& entry : sentLegs) {
        SentLeg& sent = entry.second;
        // legs already said to need a check are not looked for again
        const int row = sent.answerLost && !sent.answered ? rowOfNumber(sent.number) : -1;
        TZ_struPrePay* record = row >= 0 ? prePayManager->GetPrePayItem(row) : nullptr;
        if (!record || PrePayLeg(*record, sent.leg).state != PREPAY_ENTRUSTED)
            continue;
        if (!ordersRead) {
            readable = equitydesk::cacheFetched(*this, GetEntrustData(), TRADE_FUNC_STOCK_ORDERS);
            ordersRead = true;
        }
        const QStringList numbers = readable ? ordersOfLeg(sent) : QStringList();
        if (!numbers.isEmpty()) {
            // Stored at once, so that the next leg in this loop sees these numbers as held; two
            // lost legs of the same code, side and quantity cannot both claim one order.
            for (const QString& number : numbers)
                prePayManager->AddLegEntrustNo(row, sent.leg, number);
            sent.answered = true;
            continue;
        }
        // Until the limit is reached each unsuccessful turn asks for newer orders. The turn that
        // reaches it logs the line below and clears answerLost, which ends the search while the
        // leg stays entrusted.
        if (++sent.searchTurns < kLostAnswerTurns) {
            ReqEntrustData(win32::handleOf(this), 0, '1');
            continue;
        }
        // the leg stays sent and is never sent again: the user looks at the broker's orders (an
        // answer that still comes is taken)
        const QString line = tr("预埋单号:%1,证券代码:%2,预埋单%3已委托,未收到委托应答,当日委托中也未找到,请核对")
                                 .arg(sent.number, fieldText(record->code, 24))
                                 .arg(sent.leg + 1);
        TZ_AddLogInfo(equitydesk::kModuleLogId, 2, "%s", win32::toGbk(line).constData());
        sent.answerLost = false;
    }
}

// Rebuilds the snapshot request from the store with one entry per code and market. refreshRows
// calls it on each tick, so new orders join the request and the codes of deleted ones drop out.
void CTZWnd_QueryPrePay::subscribeSnapshots()
{
    if (!prePayManager)
        return;
    std::vector<STTZ_SecurityCode> codes;
    for (int row = 0; row < prePayManager->GetPrePayCount(); ++row) {
        const TZ_struPrePay* record = prePayManager->GetPrePayItem(row);
        const bool known = std::any_of(codes.begin(), codes.end(), [record](const STTZ_SecurityCode& c) {
            return std::strncmp(c.code, record->code, sizeof c.code) == 0 && c.market == record->market;
        });
        if (known)
            continue;
        // the shareholder entries come by an answer of their own: ask for them before a
        // trigger needs them
        GetOperatorHolder(CTZ_TradeManager::MarketExchangeToTradeExchange(record->market));
        STTZ_SecurityCode code;
        std::memset(&code, 0, sizeof code);
        std::memcpy(code.code, record->code, sizeof code.code);
        // The copied field may be full, so the last byte is forced to zero.
        code.code[sizeof code.code - 1] = '\0';
        code.market = record->market;
        codes.push_back(code);
    }
    delete[] m_pReqList;
    m_pReqList = nullptr;
    // Pointer and counts are reset together before the check for an empty store, so an empty store
    // leaves an empty list instead of a freed one.
    m_nReqListCount = m_nReqListCapacity = 0;
    if (codes.empty())
        return;
    m_pReqList = new STTZ_SecurityCode[codes.size()];
    std::copy(codes.begin(), codes.end(), m_pReqList);
    m_nReqListCount = m_nReqListCapacity = int(codes.size());
    ReqMarketSnapShot(win32::handleOf(this));
}

bool CTZWnd_QueryPrePay::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // Other event types go to the base class before any field of the message is read.
    if (eventType != "windows_generic_MSG" || !msg)
        return QWidget::nativeEvent(eventType, message, result);
    if (msg->message == WM_TRADE_ANSWER) {
        if (msg->wParam) {
            AnswerHead head;
            // The head is copied out of the memory wParam points to, so the handling below does
            // not depend on that block or its alignment.
            std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
            // a failed fetch holds no answer of this request: nothing of an earlier one is
            // read, and an accepted leg waits for its own answer
            if (head.id == kEntrustFunction) {
                const bool fetched = equitydesk::answerFetched(GetEntrustAns(head.requestKey), head);
                // A rejection is handled even when its details could not be fetched, since the
                // head alone says that no order exists. An accepted request without readable
                // details goes to answerLost, because its orders may well be live.
                if (fetched || head.result != 0)
                    onEntrustAnswer(head.result == 0, head.requestKey, fetched);
                else
                    answerLost(head.requestKey);
            }
        }
        return true;
    }
    if (msg->message == WM_MARKET_ANSWER) {
        if (msg->wParam) {
            AnswerHead head;
            std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
            if (head.result == 0) {
                GetMarketSnapShot();
                if (head.id == kCodeTableType)
                    GetMarketCodeTable();
            }
        }
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// ---- view ----

void CTZWnd_QueryPrePay::refreshRows()
{
    if (!prePayManager)
        return;
    const int count = prePayManager->GetPrePayCount();
    if (count != int(rowBuffer.size()))
        rowBuffer.assign(size_t(count), TZ_struPrePay{});
    for (int row = 0; row < count; ++row)
        rowBuffer[size_t(row)] = *prePayManager->GetPrePayItem(row);
    if (count > 0) {
        model->setByteData(reinterpret_cast<const char*>(rowBuffer.data()), count);
        tableView->viewport()->update();
    } else {
        model->clearModelData();
    }
    subscribeSnapshots();
}

// The table can be sorted, so the selected line is mapped back to its data row before use. Returns
// -1 without a selection.
int CTZWnd_QueryPrePay::currentRow() const
{
    const QModelIndex current = tableView->selectionModel() ? tableView->selectionModel()->currentIndex() : QModelIndex();
    if (!current.isValid())
        return -1;
    return tableView->modelDataIndex(current).row();
}

// Runs a nested event loop, so the timers go on and the rows may change while the question is
// open. Callers therefore read the selected row after it returns. Only the result 1 counts as yes.
bool CTZWnd_QueryPrePay::confirm(const QString& text)
{
    TZQBiz_MessageBoxDlg box(this);
    box.SetWndSize(250, 150);
    box.SetShowLabelPadding(25, 0, 25, 0);
    box.SetShowLabelBkColor(QColor(240, 240, 240, 255));
    box.ShowMessage(text, QStringLiteral("提示"), 0, 1);
    return box.exec() == 1;
}

void CTZWnd_QueryPrePay::showBox(const QString& text, int width)
{
    TZQBiz_MessageBoxDlg box(this);
    box.SetWndSize(width, 150);
    box.SetShowLabelPadding(25, 0, 25, 0);
    box.SetShowLabelBkColor(QColor(240, 240, 240, 255));
    box.SetShowButtonText(QString(), QString());
    box.ShowMessage(text, QStringLiteral("提示"), 0, 1);
    box.exec();
}

// Each box is taken off the list before it opens. While it is open, answers and timers can call
// this method again, and that inner call must not show the same box twice.
void CTZWnd_QueryPrePay::showPendingBoxes()
{
    while (!pendingBoxes.empty()) {
        const auto box = pendingBoxes.front();
        pendingBoxes.erase(pendingBoxes.begin());
        showBox(box.first, box.second);
    }
}

void CTZWnd_QueryPrePay::deleteSelectedOrder()
{
    if (!prePayManager || model->rowCount() == 0)
        return;
    const int countBefore = model->rowCount();
    if (!confirm(QStringLiteral("是否删除选中的预埋单？")))
        return;
    const int row = currentRow();
    if (row < 0)
        return;
    // The record's bytes are saved before the deletion, because the entry dialog is told
    // afterwards which order went away.
    QByteArray bytes;
    if (const char* data = model->getItemData(row))
        bytes = QByteArray(data, int(sizeof(TZ_struPrePay)));
    prePayManager->DeletePrePayData(&row, 1);
    // SendMessage returns after the dialog has handled the message, so the pointer into the local
    // buffer stays valid for as long as it is needed. A posted message would arrive after the
    // buffer is gone.
    if (!bytes.isEmpty() && row < countBefore)
        SendMessage(entryDialogWindow, equitydesk::WM_PREPLACED_REMOVED, 0, reinterpret_cast<LPARAM>(bytes.constData()));
}

void CTZWnd_QueryPrePay::deleteAllOrders()
{
    if (!prePayManager || !confirm(QStringLiteral("是否删除全部预埋单？")))
        return;
    prePayManager->ClearPrePayData();
    // The 1 marks the removal of all orders, where the single deletion passes 0 and a record. No
    // pointer travels with it, so it can be posted.
    PostMessage(entryDialogWindow, equitydesk::WM_PREPLACED_REMOVED, 1, 0);
}

void CTZWnd_QueryPrePay::addSameOrder()
{
    if (!prePayManager || model->rowCount() == 0)
        return;
    if (!confirm(QStringLiteral("是否增加相同的预埋单？")))
        return;
    const int row = currentRow();
    if (row >= 0)
        prePayManager->CopyPrePayData(&row, 1);
}

// Copies the whole table, not the selection. Empty tables leave early, as the last index would
// otherwise be built from row or column -1.
void CTZWnd_QueryPrePay::copyRows()
{
    const int rows = tableView->model() ? tableView->model()->rowCount() : 0;
    const int columns = tableView->model() ? tableView->model()->columnCount() : 0;
    if (rows == 0 || columns == 0)
        return;
    tableView->copyAllDataToClipboard(tableView->model()->index(0, 0), tableView->model()->index(rows - 1, columns - 1));
}

void CTZWnd_QueryPrePay::editOrder(const QModelIndex& index)
{
    if (!index.isValid() || !entryDialogWindow)
        return;
    const char* data = model->getItemData(tableView->modelDataIndex(index).row());
    if (!data)
        return;
    // the next refresh replaces the table's data: the dialog gets a copy and frees it
    auto* copy = new TZ_struPrePay;
    std::memcpy(copy, data, sizeof *copy);
    if (!PostMessage(entryDialogWindow, equitydesk::WM_PREPLACED_EDIT, reinterpret_cast<WPARAM>(copy), 0))
        delete copy;
}
