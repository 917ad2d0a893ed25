/*
 * Carries a window's trading from a button press to the fills. doTradeOperate checks links and
 * asks questions, entrustBasket and sendPurchaseRedem build and send requests, and newTradeMessage
 * later matches the answers to them by request key. Timers drive two follow-ups: a creation once a
 * bought basket is filled, and the sale of a redeemed basket. m_mtxTradeData guards the trade
 * library's arrays, m_mtxLists the keys, entrust numbers and armed baskets, m_mtxLogInfo the log.
 * Questions appear in the GUI thread while the worker waits in an event loop, so timers and
 * answers can run in the middle of an order.
 */
#include "fundbasket/workers/tradeoperate.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/common/logcategories.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/dialogs/entrustdialog.h"
#include "fundbasket/dialogs/selfbusinessdialog.h"
#include "fundbasket/workers/basketorderbuilder.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/tradelogtexts.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "platform/baseutil/DateMillTime.h"
#include "platform/log/Log.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/CodePage.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/Clock.h"
#include "platform/win32/ThreadOrder.h"
#include <QCoreApplication>
#include <QColor>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

namespace {

using RecursiveLock = std::lock_guard<std::recursive_mutex>;

// Function switches of the settings store read here.
constexpr unsigned SwitchSingleAnswerPrompt = 3;
constexpr unsigned SwitchShanghaiAuctionWarning = 16;
// This one records a fact: confirmComboDefaults turns it on once the notice was seen, which keeps
// the notice from coming again.
constexpr unsigned SwitchComboNoticeShown = 18;

// Kinds of log records: 2 for what the module sends or declines to send, 7 for what the broker
// answered. The lines for the combined buttons use 4.
constexpr int KindSent = 2;
constexpr int KindAnswer = 7;

// Shared by every TradeOperate of the process: while one question is open, askUser answers a
// further one with Cancel at once instead of stacking boxes.
std::atomic<bool> boxOpen{false};

// The ETF of the order path that runs, for its log lines; the previous one comes back after it
// (an automatic creation runs inside the tick of another).
class OrderEtfScope
{
public:
    // The old code is copied before the new one is written, and the destructor puts it back, so
    // nested scopes unwind in the right order on every way out. The string referred to must
    // outlive the scope.
    OrderEtfScope(std::string& current, const std::string& code) : m_current(current), m_previous(current)
    {
        m_current = code;
    }
    ~OrderEtfScope() { m_current = m_previous; }

private:
    std::string& m_current;
    std::string m_previous;
};

// The source file as the build named it (a full path of the build machine, or one relative to
// the build folder), from the module's folder on.
const char* sourcePath(const char* file)
{
    static constexpr char folder[] = "fundbasket/";
    const char* from = file;
    // The last match that starts the path or follows a slash wins:
    // /a/fundbasket/b/fundbasket/workers/x.cpp gives fundbasket/workers/x.cpp, while a folder
    // called myfundbasket is passed over. Without a match the whole path is kept.
    for (const char* at = std::strstr(file, folder); at; at = std::strstr(at + 1, folder)) {
        if (at == file || at[-1] == '/')
            from = at;
    }
    return from;
}

// One line of the "etf" diagnostic log with the place in the source that wrote it.
void etfWrite(int level, const std::string& text, const char* file, int line)
{
    if (auto* logs = zsummer::log4z::ILog4zManager::getInstance())
        logs->pushLog(OemSetManager::etfLoggerId(), level, text.c_str(), sourcePath(file), line);
}
// A macro, so that __FILE__ and __LINE__ name the place that logs and not etfWrite itself.
#define ETF_LOG(level, text) etfWrite((level), (text), __FILE__, __LINE__)

std::string etfLine(const char* format, const std::string& first, const std::string& second = {})
{
    // Longer lines are cut to 511 bytes and a closing zero. A format with a single %s simply
    // leaves the second argument unused.
    char line[512];
    std::snprintf(line, sizeof line, format, first.c_str(), second.c_str());
    return line;
}

std::string fieldText(const char* field, std::size_t size)
{
    // A field that is filled to its last byte has no closing zero, so the search for the end stops
    // at the field's size.
    return std::string(field, strnlen(field, size));
}

template <std::size_t N>
std::string fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

// A text of the trading back end (GBK) as UTF-8.
template <std::size_t N>
std::string localText(const char (&field)[N])
{
    return win32::fromGbk(field, static_cast<int>(strnlen(field, N))).toStdString();
}

// The cancel lines print three decimals: 12345 becomes 1.23450005 and rounds to 1.235, where plain
// 1.2345 might be stored a little low and give 1.234. With four decimals the addition does not
// show.
double logPrice(std::int64_t price)
{
    // the small addition carries an exact half upwards when the line rounds
    return static_cast<double>(price) / 10000.0 + 0.00000005;
}

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::size_t utf8Cut(const char* text, std::size_t length, std::size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    std::size_t cut = maxBytes;
    // Bytes of the form 10xxxxxx continue a character. For two three-byte characters and a limit
    // of 5, the cut moves from 5 over 4 to 3, where the second character starts, so the first one
    // stays whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// The price part of a sent order's line for the price types without a price; null for a limit
// order and for an unknown type.
const char* orderPriceText(int priceType, bool reEntry)
{
    // Re-entered orders know no text for types 10, 11 and 12. A null result leaves the wording for
    // an unknown type to the caller, which also deals with type 1 before it asks here.
    switch (priceType) {
    case 2: return ",价格:对方最优价格";
    case 3: return ",价格:本方最优价格";
    case 4: return ",价格:即时成交剩余撤销";
    case 5: return ",市价:全额成交或撤销";
    case 6: return ",价格:全额成交或撤销";
    case 7: return ",市价:最优五档剩余转限价";
    case 10: return reEntry ? nullptr : ",价格:竞价限价";
    case 11: return reEntry ? nullptr : ",价格:增强限价";
    case 12: return reEntry ? nullptr : ",价格:零股限价";
    case 14: return ",价格:场外模式";
    default: return nullptr;
    }
}

// Unlike orderPriceText this has a text for unknown types as well, so the result can go straight
// into a %s.
const char* answerPriceText(int priceType)
{
    switch (priceType) {
    case 2: return ",市价:对方最优价格 ";
    case 3: return ",市价:本方最优价格";
    case 4: return ",市价:即时成交剩余撤销";
    case 5: return ",市价:最优五档剩余撤销 ";
    case 6: return ",市价:全额成交或撤销";
    case 7: return ",市价:最优五档剩余转限价";
    case 10: return ",市价:竞价限价";
    case 11: return ",市价:增强限价";
    case 12: return ",市价:零股限价";
    case 14: return ",价格:场外模式";
    default: return ",未知价格类型";
    }
}

// The amount of a basket's orders: yuan, with the Hong Kong orders converted at the rate given;
// without a rate (0) their Hong Kong dollars stay apart, never added to yuan.
struct BasketAmounts
{
    double yuan = 0;
    double hkd = 0;   // not converted
};

// Prices are in 1/10000, so 100 shares at 123400 count 1234.00. A Hong Kong order worth 1000 adds
// 900 to yuan at a rate of 0.9; at a rate of 0 it adds 1000 to hkd instead.
BasketAmounts basketAmounts(const std::vector<CTZStockReqFun0200>& requests, double hkRate)
{
    BasketAmounts amounts;
    for (const CTZStockReqFun0200& request : requests) {
        const double value = static_cast<double>(request.price) * static_cast<double>(request.quantity) / 10000.0;
        const bool hongKong = request.exchange == TRADE_EXCHANGE_SH_HK || request.exchange == TRADE_EXCHANGE_SZ_HK;
        if (!hongKong)
            amounts.yuan += value;
        else if (hkRate > 0)
            amounts.yuan += value * hkRate;
        else
            amounts.hkd += value;
    }
    return amounts;
}

// Codes 3 and 4 alone count here. Other creation and redemption codes, such as 5 and 6, are logged
// with a price like ordinary orders.
bool isCreationOrRedemption(int tradeType)
{
    return tradeType == 3 || tradeType == 4;
}

// Runs a dialog made with new under a parent that may go while it runs (its window closed): the
// dialog then goes with it, and there is no result.
template <typename Dialog>
std::optional<int> execUnderParent(Dialog* made)
{
    // The guarded pointer turns null when the parent deletes the dialog during exec. With a plain
    // pointer the delete below would free the dialog a second time.
    QPointer<Dialog> dialog = made;
    const int result = dialog->exec();
    if (dialog.isNull())
        return std::nullopt;
    delete dialog;
    return result;
}

// What the confirmation of one order shows.
struct EntrustConfirmation
{
    QString title;
    QColor color;
    QStringList lines;
};

// The lines of the stock and ETF orders (kinds 0 to 3): code, name, amount, quantity.
struct SingleOrderKind
{
    const char* title;
    bool buy;
    const char* codeLine;
    const char* nameLine;
    const char* quantityLine;
};

// Indexed directly by the order kind, 0 to 3, so the sequence of the rows is part of their
// meaning.
const SingleOrderKind singleOrderKinds[] = {
    {"股票买入", true, "买入股票代码：%1", "买入股票品种：%1", "买入数量：%1"},
    {"股票卖出", false, "卖出股票代码：%1", "卖出股票品种：%1", "卖出数量：%1"},
    {"ETF买入", true, "买入ETF代码：%1", "买入ETF品种：%1", "买入数量：%1"},
    {"ETF卖出", false, "卖出ETF代码：%1", "卖出ETF品种：%1", "卖出数量：%1"},
};

// The confirmation of an order kind (0 to 7); nothing for any other kind.
std::optional<EntrustConfirmation> entrustConfirmation(int kind, qint64 kindCount, qint64 quantity, double amount,
                                                       const char* code, const char* name, double cashRatio,
                                                       double requiredFunds, double hkAmount)
{
    const QColor buyColor(161, 23, 21);
    const QColor sellColor(107, 193, 54);
    const QColor fundColor(20, 68, 106);
    const auto money = [](double value) { return QString::number(value, 'f', 2); };
    const auto line = [](const char* format, const QString& value) { return QString::fromUtf8(format).arg(value); };
    // Basket orders pass null for code and name; both become empty texts here before anything
    // formats them.
    const QString codeText = code ? win32::fromGbk(code) : QString();
    const QString nameText = name ? win32::fromGbk(name) : QString();
    // The quantity means shares for single orders, creations and redemptions, but the number of
    // basket units for kinds 4 and 5.
    const QString units = QString::number(quantity);
    if (kind >= 0 && kind <= 3) {
        const SingleOrderKind& single = singleOrderKinds[kind];
        return EntrustConfirmation{QString::fromUtf8(single.title), single.buy ? buyColor : sellColor,
                                   {line(single.codeLine, codeText), line(single.nameLine, nameText),
                                    line("委托金额：%1", money(amount)), line(single.quantityLine, units)}};
    }
    if (kind == 4 || kind == 5) {
        const bool buy = kind == 4;
        QStringList lines{line(buy ? "买入品种数：%1" : "卖出品种数：%1", QString::number(kindCount)),
                          line("委托金额：%1", money(amount))};
        // A line of its own appears when Hong Kong dollars were left unconverted, so that the yuan
        // amount above is not read as the whole cost.
        if (hkAmount > 0)
            lines << line("港股委托金额：%1港币", money(hkAmount));
        lines << line("交易单位：%1份", units);
        return EntrustConfirmation{buy ? QStringLiteral("篮子买入") : QStringLiteral("篮子卖出"),
                                   buy ? buyColor : sellColor, lines};
    }
    if (kind == 6)
        return EntrustConfirmation{QStringLiteral("ETF申购"), fundColor,
                                   {line("申购代码：%1", codeText), line("申购品种：%1", nameText),
                                    line("基金份额数量：%1", units), line("现金替代比例：%1%", money(cashRatio)),
                                    line("申购所需资金：%1", money(requiredFunds)),
                                    QStringLiteral("（申购委托不能撤单）")}};
    if (kind == 7)
        return EntrustConfirmation{QStringLiteral("ETF赎回"), fundColor,
                                   {line("赎回代码：%1", codeText), line("赎回品种：%1", nameText),
                                    line("基金份额：%1", units), QStringLiteral("（赎回委托不能撤单）")}};
    return std::nullopt;
}

} // namespace

// The wait of one question or dialog, shared by the worker that waits and the call in the GUI
// thread that shows it: whichever ends last frees it, so neither writes into the other's stack.
struct TradeOperate::BoxWait
{
    // Held by both threads for each touch of the members below.
    std::mutex lock;
    int result = 0;                     // the declined answer unless the dialog gives one
    bool answered = false;              // the dialog was shown and closed
    bool abandoned = false;             // the worker stopped waiting (its window goes)
    // The loop lives on the worker's stack. Clearing this pointer under the lock, when the wait
    // ends, is what keeps a late dialog from posting to a loop that is gone.
    QEventLoop* loop = nullptr;         // set while the worker waits in it
};

TradeOperate::TradeOperate(HWND replyWindow)
    : m_hWnd(replyWindow)
{
    // The account is copied under the lock and used after it, so the trade data are not held while
    // the settings load. Without a logged-in account a zeroed record goes to the settings.
    CTZTradeAccount account{};
    {
        RecursiveLock lock(m_mtxTradeData);
        if (GetTradeAccountInfo() && currentAccount())
            account = *currentAccount();
        m_nServerId = m_nTradeServerId;
    }
    ConfigManager::instance()->loadEntrustNumbers(account);
}

TradeOperate::~TradeOperate()
{
    if (m_nAutoPurchaseTimer)
        killTimer(m_nAutoPurchaseTimer);
    // This array was handed out by the position store's library, so it goes back there and is not
    // deleted here.
    TZ_COMPOS_ReleasePtr(reinterpret_cast<char**>(&m_pComEntrustInfo), 1);
    // the order requests are written and grown by the worker, so it frees them
    delete[] m_pEntrustReq;
    m_pEntrustReq = nullptr;
    qCDebug(logNormal) << "delete TradeOperate";
}

// Looks once and returns whether an account is there; startOperate repeats the look. The signal
// goes out after the lock is released, so that a receiver called directly does not run inside it.
bool TradeOperate::refreshAccount()
{
    QString fundAccount;
    bool found = false;
    {
        RecursiveLock lock(m_mtxTradeData);
        found = GetTradeAccountInfo() != 0;
        m_nServerId = m_nTradeServerId;
        if (const CTZTradeAccount* account = found ? currentAccount() : nullptr)
            fundAccount = win32::fromGbk(account->fundAccount, int(sizeof account->fundAccount));
        // Written on success only: a later look that finds nothing leaves the last known name in
        // place.
        if (found)
            m_foundAccount = fundAccount;
    }
    // the window names the account it trades, which the module's own login may have chosen
    if (found)
        emit accountFound(fundAccount);
    return found;
}

QString TradeOperate::foundAccount() const
{
    RecursiveLock lock(m_mtxTradeData);
    return m_foundAccount;
}

// These calls only ask. The answers arrive one at a time in newTradeMessage, in whatever order
// they come, so nothing may be read from the arrays right after this returns.
void TradeOperate::requestAccountData(bool withExchangeRates)
{
    RecursiveLock lock(m_mtxTradeData);
    ReqFundData(m_hWnd);
    ReqHoldData(m_hWnd);
    ReqCancelData(m_hWnd, 0, '0');
    ReqBusinessData(m_hWnd, 0, '1');
    if (withExchangeRates)
        ReqExchangeRateData(m_hWnd);
}

void TradeOperate::startOperate()
{
    if (refreshAccount()) {
        requestAccountData(true);
        return;
    }
    // no account yet: look again every 500 ms; the late account also needs the exchange
    // rates, or the Hong Kong constituents would stay valued at 0 for the session
    m_pAccountRetry = new ClockTimer(this);
    m_pAccountRetry->setInterval(RetryIntervalMs);
    connect(m_pAccountRetry, &ClockTimer::timeout, this, [this] {
        if (!refreshAccount()) {
            // Each look that finds nothing starts the timer again, so the retries go on until an
            // account turns up and then end for good.
            m_pAccountRetry->start();
            return;
        }
        requestAccountData(true);
        // Deleted later, because this code runs inside the timer's own signal: a plain delete
        // would destroy the sender while it is still emitting.
        m_pAccountRetry->deleteLater();
        m_pAccountRetry = nullptr;
    });
    m_pAccountRetry->start();
}

void TradeOperate::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    // A stopped timer has 0 in its member, so an event with id 0 would match one that is not
    // running.
    if (id == 0)
        return;
    if (id == m_nAutoPurchaseTimer)
        checkAutoPurchase();
    else if (id == m_nRedeemSellTimeoutTimer)
        endRedeemSell(false);
    else if (id == m_nRedeemSellTimer)
        checkRedeemSell();
}

// Passes over the answer's id twice. The first pass serves order and cancel answers, failed ones
// included, and counts each funds answer. The second pass is reached by successful answers alone
// and takes over funds, holdings, fills and rates. A message whose head cannot be read is dropped
// before it is counted.
void TradeOperate::newTradeMessage(QByteArray msg)
{
    AnswerHead head;
    if (!DataManager::readAnswer(msg, head))
        return;
    ++m_nTradeMessages;
    const qint64 key = head.requestKey;
    switch (head.id) {
    case TRADE_FUNC_STOCK_ENTRUST:
        handleOrderAnswer(key, head.result == 0);
        // an order freezes funds (and a refused one may have been counted): show them anew
        requestFundsAfterChange();
        return;
    case TRADE_FUNC_STOCK_FUNDS:
        // a decision waiting for the funds learns that the answer is in, also a failed one
        ++m_nFundAnswers;
        break;
    case TRADE_FUNC_STOCK_CANCEL: {
        // Copied under the lock and logged after it, so the trade data are free again while the
        // lines are formatted and written.
        std::vector<CTZStockAnsFun0201> answers;
        {
            RecursiveLock lock(m_mtxTradeData);
            // a key without an answer keeps the previous answer's array: nothing to log then
            if (GetEntrustCancelAns(key) >= 0 && GetAnsFun0201Ptr() && GetAnsFun0201Num() > 0)
                answers.assign(GetAnsFun0201Ptr(), GetAnsFun0201Ptr() + GetAnsFun0201Num());
        }
        logCancelAnswers(answers.data(), static_cast<int>(answers.size()));
        requestFundsAfterChange();
        return;
    }
    default:
        break;
    }
    // funds, holdings and rates of a failed answer are ignored
    if (head.result != 0)
        return;
    switch (head.id) {
    case TRADE_FUNC_STOCK_FUNDS:
        handleFundAnswer();
        emit singleCalCountSignal();
        break;
    case TRADE_FUNC_STOCK_HOLD: {
        RecursiveLock lock(m_mtxTradeData);
        GetHoldData();
    }
        emit singleCalCountSignal();
        break;
    case TRADE_FUNC_STOCK_FILLS:
        followFills();
        break;
    case TRADE_FUNC_STOCK_EXCHANGE_RATE: {
        // the receiver (the market worker, same thread, direct) copies the records at once
        RecursiveLock lock(m_mtxTradeData);
        if (GetExchangeRateData(static_cast<int>(key & 0xFFFFFFFF)) >= 0 && GetAnsFun0805Ptr()
            && GetAnsFun0805Num() > 0)
            emit stockHKrateUpdated(GetAnsFun0805Ptr(), GetAnsFun0805Num());
        break;
    }
    default:
        break;
    }
}

// Receivers are sent zeros when the answer holds no record in currency '0', so that figures from
// an earlier answer do not stay on view.
void TradeOperate::handleFundAnswer()
{
    CTZStockAnsFun0301 fund{};
    {
        RecursiveLock lock(m_mtxTradeData);
        GetFundData();
    }
    if (findRmbFundKept(&fund))
        emit fundDataUpdated(fund.available, fund.marketValue, fund.totalAssets);
    else
        emit fundDataUpdated(0, 0, 0);
}

void TradeOperate::requestFundsAfterChange()
{
    {
        RecursiveLock lock(m_mtxTradeData);
        ReqFundData(m_hWnd);
        ReqHoldData(m_hWnd);
    }
    // the fills of the order come later than its answer: look at them for a while
    m_nFillLooksLeft = FillLooks;
    // The watch is made once and then reused. Each tick spends one look and starts the timer
    // again; the tick that finds no looks left does nothing, which ends the watch. Another order
    // in the meantime just refills the count, because the timer is still active.
    if (!m_pFillWatch) {
        m_pFillWatch = new ClockTimer(this);
        m_pFillWatch->setInterval(FillLookIntervalMs);
        connect(m_pFillWatch, &ClockTimer::timeout, this, [this] {
            if (m_nFillLooksLeft <= 0)
                return;
            --m_nFillLooksLeft;
            {
                RecursiveLock lock(m_mtxTradeData);
                ReqBusinessData(m_hWnd, 0, '1');
            }
            m_pFillWatch->start();
        });
    }
    if (!m_pFillWatch->isActive())
        m_pFillWatch->start();
}

void TradeOperate::followFills()
{
    int count = 0;
    {
        RecursiveLock lock(m_mtxTradeData);
        GetBusinessData(true);
        count = m_pStockAnsFun0306 ? m_nStockAnsFun0306 : 0;
    }
    // A negative mark means that no fills answer was seen yet. The first one only sets the mark,
    // since earlier fills are no news. Later a change from 12 to 13 asks for funds and holdings,
    // while 13 again ends here, so looks without news cause no further requests.
    if (m_nFillsSeen < 0) {
        m_nFillsSeen = count;
        return;
    }
    if (count == m_nFillsSeen)
        return;
    // a new fill moves the funds and the holdings
    m_nFillsSeen = count;
    RecursiveLock lock(m_mtxTradeData);
    ReqFundData(m_hWnd);
    ReqHoldData(m_hWnd);
}

// Blocks the worker in sleeps of 2 ms until the yuan funds are known or a funds answer was
// counted, even a failed one. It also stops after FundWaitMs on the terminal's clock, after ten
// seconds of real time, or when the thread is asked to end. False means that the funds are
// unknown, which the caller must not take for enough.
bool TradeOperate::rmbFundForDecision(CTZStockAnsFun0301* out)
{
    if (findRmbFund(out))
        return true;
    // none known yet: ask, and decide on the answer
    const int before = m_nFundAnswers.load();
    {
        RecursiveLock lock(m_mtxTradeData);
        ReqFundData(m_hWnd);
    }
    const std::uint64_t start = win32::tickCount64();
    // The second limit runs on the real clock, so the wait ends even if the terminal's clock
    // stands still.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // the business core keeps the answer as it comes: it is looked at without running the
    // worker's events, so that no other press or timer runs inside this order
    while (m_nFundAnswers.load() == before && win32::tickCount64() - start < FundWaitMs
           && std::chrono::steady_clock::now() < giveUp && !QThread::currentThread()->isInterruptionRequested()) {
        if (findRmbFund(out))
            return true;
        QThread::msleep(2);
    }
    // One last look, because the loop may have ended just as the answer came in.
    return findRmbFund(out);
}

// Searches the array as it stands, without taking over a newer answer first as findRmbFund does.
// The currency is the character '0', not the number 0. The first match is copied out, and out is
// left alone when there is none.
bool TradeOperate::findRmbFundKept(CTZStockAnsFun0301* out) const
{
    RecursiveLock lock(m_mtxTradeData);
    const CTZStockAnsFun0301* funds = GetAnsFun0301Ptr();
    for (int i = 0; funds && i < GetAnsFun0301Num(); ++i) {
        if (funds[i].currency == '0') {
            if (out)
                std::memcpy(out, &funds[i], sizeof *out);
            return true;
        }
    }
    return false;
}

// The request key is the one link between an order and its answer. Through it the entrust numbers
// reach the automatic orders and the armed baskets, and a redemption's number reaches the sale
// that waits for it. A failed answer still gets its log lines and prompts but feeds none of these
// waits.
void TradeOperate::handleOrderAnswer(qint64 key, bool succeeded)
{
    std::vector<CTZStockAnsFun0200> answers;
    {
        RecursiveLock lock(m_mtxTradeData);
        if (GetEntrustAns(key) >= 0 && GetAnsFun0200Ptr() && GetAnsFun0200Num() > 0)
            answers.assign(GetAnsFun0200Ptr(), GetAnsFun0200Ptr() + GetAnsFun0200Num());
    }
    if (!answers.empty()) {
        logEntrustAnswers(answers.data(), static_cast<int>(answers.size()));
        for (const CTZStockAnsFun0200& answer : answers)
            addWindowEntrustNo(fieldText(answer.entrustNo));
    }
    if (succeeded) {
        if (answers.empty())
            return;
        {
            RecursiveLock lock(m_mtxLists);
            if (std::find(m_vAutoEntrustReqId.begin(), m_vAutoEntrustReqId.end(), key) != m_vAutoEntrustReqId.end()) {
                for (const CTZStockAnsFun0200& answer : answers)
                    m_vAutoEntrustNo.push_back(fieldText(answer.entrustNo));
            }
            // each armed basket waits for the fills of its own orders only
            for (ArmedBasket& basket : m_vAutoPurchaseBaskets) {
                if (std::find(basket.requestKeys.begin(), basket.requestKeys.end(), key) == basket.requestKeys.end())
                    continue;
                for (const CTZStockAnsFun0200& answer : answers)
                    basket.entrustNumbers.push_back(fieldText(answer.entrustNo));
            }
        }
    }
    // Taking the key removes it, so a second answer with the same key brings no second prompt.
    const bool fromPanel = takeSingleEntrustRequestId(key);
    if (fromPanel && ConfigManager::instance()->functionSwitch(SwitchSingleAnswerPrompt) && !answers.empty()) {
        if (succeeded)
            messageBox(QStringLiteral("股票委托成功！"), QMessageBox::Ok);
        // The parts of a split order are judged one by one: each refused part that carries a
        // reason gets a box of its own, even when the answer as a whole succeeded.
        for (const CTZStockAnsFun0200& answer : answers) {
            if (answer.result != -1 || !answer.message[0])
                continue;
            const QString text = win32::fromGbk(answer.message, static_cast<int>(strnlen(answer.message, sizeof answer.message)));
            messageBox(succeeded ? text : QStringLiteral("股票委托失败：") + text, QMessageBox::Ok);
        }
    }
    if (!succeeded)
        return;
    // redeem-then-sell waits for the fills of its own redemption only: an earlier redemption
    // of the day, or a refused one, must not let it sell
    const bool ownRedemption = m_bFlagRedeemSell && key == m_nRedeemSellReqKey;
    for (const CTZStockAnsFun0200& answer : answers) {
        if (answer.tradeType != 4 && answer.tradeType != 6)
            continue;
        const std::string code = fieldText(answer.code);
        const std::string number = fieldText(answer.entrustNo);
        if (!ownRedemption || answer.result == -1 || number.empty())
            continue;
        char line[160];
        std::snprintf(line, sizeof line, "AddRedemEntrustNo, 证券代码 = [%s], 委托编号 = [%s]", code.c_str(),
                      number.c_str());
        ETF_LOG(zsummer::log4z::LOG_LEVEL_INFO, line);
        // checkRedeemSell does nothing while this list is empty, so this is the step that lets the
        // sale begin.
        RecursiveLock lock(m_mtxLists);
        m_vRedemEntrustNo.push_back(number);
    }
}

// ---- bookkeeping ----

void TradeOperate::addEntrustRequestId(qint64 key)
{
    RecursiveLock lock(m_mtxLists);
    m_vEntrustReqId.push_back(key);
}

// A new order that replaces withdrawn ones joins their armed basket: if the basket holds number
// 1001 and 1001 is among the replaced, the new key is filed with it and the new fills count too.
// Otherwise that basket would wait for fills that can no longer come. With nothing replaced, only
// the general list grows.
void TradeOperate::addReEntrustRequestId(qint64 key, const std::vector<std::string>& replaced)
{
    RecursiveLock lock(m_mtxLists);
    m_vAutoEntrustReqId.push_back(key);
    for (ArmedBasket& basket : m_vAutoPurchaseBaskets) {
        const auto own = [&](const std::string& number) {
            return std::find(basket.entrustNumbers.begin(), basket.entrustNumbers.end(), number)
                   != basket.entrustNumbers.end();
        };
        if (std::any_of(replaced.begin(), replaced.end(), own))
            basket.requestKeys.push_back(key);
    }
}

void TradeOperate::addSingleEntrustRequestId(qint64 key)
{
    RecursiveLock lock(m_mtxLists);
    m_vSingleReqId.push_back(key);
}

bool TradeOperate::takeSingleEntrustRequestId(qint64 key)
{
    RecursiveLock lock(m_mtxLists);
    const auto found = std::find(m_vSingleReqId.begin(), m_vSingleReqId.end(), key);
    if (found == m_vSingleReqId.end())
        return false;
    m_vSingleReqId.erase(found);
    return true;
}

void TradeOperate::clearSellHistory()
{
    RecursiveLock lock(m_mtxLists);
    m_mapSellHistory.clear();
}

// An empty history takes over the lists whole. After that just the first quantity of each code is
// appended: with 300 kept and 300, 400 sold, the history becomes 300, 300. A code with an empty
// list is skipped, which also keeps front() valid.
void TradeOperate::mergeSellHistory(const std::map<std::string, std::vector<int>>& sold)
{
    RecursiveLock lock(m_mtxLists);
    if (m_mapSellHistory.empty()) {
        m_mapSellHistory = sold;
        return;
    }
    for (const auto& [code, quantities] : sold) {
        if (!quantities.empty())
            m_mapSellHistory[code].push_back(quantities.front());
    }
}

// The number goes to the settings as well as to the window's list. The settings are called before
// the lock is taken, so readers of the list do not wait for them.
void TradeOperate::addWindowEntrustNo(const std::string& entrustNo)
{
    ConfigManager::instance()->addEntrustNumber(QString::fromStdString(entrustNo));
    RecursiveLock lock(m_mtxEntrustNo);
    m_vEntrustNo.push_back(entrustNo);
}

void TradeOperate::addArbPosIdentify(HWND, const QString& id)
{
    RecursiveLock lock(m_mtxLists);
    m_vArbPosIdentify.append(id);
}

void TradeOperate::arbPosIdentifies(HWND, QStringList& out) const
{
    RecursiveLock lock(m_mtxLists);
    out = m_vArbPosIdentify;
}

void TradeOperate::addAutoPurchasePosition(HWND, const QString& id)
{
    RecursiveLock lock(m_mtxLists);
    m_vAutoPurchasePosId.append(id);
}

void TradeOperate::removeAutoPurchasePosition(HWND, const QString& id)
{
    RecursiveLock lock(m_mtxLists);
    m_vAutoPurchasePosId.removeOne(id);
}

// ---- copies and lookups ----

std::vector<std::string> TradeOperate::windowEntrustNumbers() const
{
    // This and the following list getters return copies made under the lock, so a caller can walk
    // the result while the worker goes on adding.
    RecursiveLock lock(m_mtxEntrustNo);
    return m_vEntrustNo;
}

std::vector<TradeLogRecord> TradeOperate::logRecords() const
{
    RecursiveLock lock(m_mtxLogInfo);
    return std::vector<TradeLogRecord>(m_vLogInfo.begin(), m_vLogInfo.end());
}

int TradeOperate::logRecordCount() const
{
    RecursiveLock lock(m_mtxLogInfo);
    return static_cast<int>(m_vLogInfo.size());
}

std::vector<std::string> TradeOperate::autoEntrustNumbers() const
{
    RecursiveLock lock(m_mtxLists);
    return m_vAutoEntrustNo;
}

std::vector<std::string> TradeOperate::redemptionEntrustNumbers() const
{
    RecursiveLock lock(m_mtxLists);
    return m_vRedemEntrustNo;
}

std::vector<qint64> TradeOperate::entrustRequestIds() const
{
    RecursiveLock lock(m_mtxLists);
    return m_vEntrustReqId;
}

std::vector<qint64> TradeOperate::autoEntrustRequestIds() const
{
    RecursiveLock lock(m_mtxLists);
    return m_vAutoEntrustReqId;
}

std::map<std::string, std::vector<int>> TradeOperate::sellHistory() const
{
    RecursiveLock lock(m_mtxLists);
    return m_mapSellHistory;
}

// Takes over the latest holdings before it searches, and compares the whole code. Pass null for
// out to ask only whether the code is held. On false out is untouched, so callers zero their
// record first.
bool TradeOperate::findHolding(const char* code, CTZStockAnsFun0302* out)
{
    if (!code)
        return false;
    RecursiveLock lock(m_mtxTradeData);
    GetHoldData();
    const CTZStockAnsFun0302* holdings = GetAnsFun0302Ptr();
    for (int i = 0; holdings && i < GetAnsFun0302Num(); ++i) {
        if (fieldText(holdings[i].code) == code) {
            if (out)
                std::memcpy(out, &holdings[i], sizeof *out);
            return true;
        }
    }
    return false;
}

// True once the current account entry has at least one shareholder. Pass the guard for a trade
// object that several threads use; SingleOrderSender passes none, because its own object stays on
// the worker.
bool TradeOperate::waitForShareholders(CTZTradeBase& trade, std::recursive_mutex* guard)
{
    // each look takes the guard on its own, so that other threads' lookups are not held up
    const auto underGuard = [guard](const std::function<bool()>& look) {
        if (!guard)
            return look();
        RecursiveLock lock(*guard);
        return look();
    };
    const auto known = [&] {
        return underGuard([&trade] {
            const CTZTradeAccountEntry* entry = trade.GetTradeAccountInfo() ? trade.currentAccountEntry() : nullptr;
            return entry && entry->holderCount > 0;
        });
    };
    if (known())
        return true;
    // Without an account there is no answer to wait for, so this fails at once. With one, the same
    // look is repeated until it succeeds or ShareholderWaitMs is over.
    return underGuard([&trade] { return trade.currentAccount() != nullptr; })
        && MarketOperate::waitOnClock(ShareholderWaitMs, known);
}

bool TradeOperate::findRmbFund(CTZStockAnsFun0301* out)
{
    RecursiveLock lock(m_mtxTradeData);
    GetFundData();
    return findRmbFundKept(out);
}

// ---- operation log ----

void TradeOperate::writeLog(int kind, const char* format, ...)
{
    if (!format)
        return;
    // two windows log alike: the operation log and the log tab name the ETF of the line's window
    // (or of the order that runs)
    const std::string tag = logEtfTag();
    RecursiveLock lock(m_mtxLogInfo);
    TradeLogRecord record{};
    va_list arguments;
    va_start(arguments, format);
    // A text that is too long is cut and still ends in a zero. A negative result means that
    // formatting failed, and the record is then kept with an empty text.
    const int written = std::vsnprintf(record.text, sizeof record.text, format, arguments);
    va_end(arguments);
    if (written < 0)
        record.text[0] = '\0';
    // a cut line ends at a whole character
    const std::size_t length = utf8Cut(record.text, strnlen(record.text, sizeof record.text), LogTextBytes);
    // Clears what lies behind the cut, so that no half character remains in the record.
    std::memset(record.text + length, 0, sizeof record.text - length);
    // the finished text goes to Log as an argument, so a "%" in it is never read as a format;
    // Log keeps its lines in the terminal's code page
    TZ_AddLogInfo(LogId, 2, "%s", win32::toGbk(QString::fromStdString(tag) + QString::fromUtf8(record.text)).constData());
    TZ_GetDateMillTime(record.date, record.time);
    record.logId = LogId;
    record.kind = kind;
    // Records and tags are two lists in step, newest first. Each push here needs its partner, or
    // taggedLogRecords would put the wrong ETF before a line.
    m_vLogInfo.push_front(record);
    m_vLogTags.push_front(tag);
}

std::vector<TradeLogRecord> TradeOperate::taggedLogRecords() const
{
    RecursiveLock lock(m_mtxLogInfo);
    std::vector<TradeLogRecord> out(m_vLogInfo.begin(), m_vLogInfo.end());
    for (std::size_t i = 0; i < out.size() && i < m_vLogTags.size(); ++i) {
        // The tag takes its room from the text: [510300] needs 8 bytes, so a line that already
        // fills LogTextBytes loses at least its last 8, and a little more if a character would be
        // split. The stored records stay untagged, since this works on a copy.
        const std::string text = m_vLogTags[i] + out[i].text;
        const std::size_t length = utf8Cut(text.data(), text.size(), LogTextBytes);
        std::memset(out[i].text, 0, sizeof out[i].text);
        std::memcpy(out[i].text, text.data(), length);
    }
    return out;
}

std::string TradeOperate::logEtfTag() const
{
    std::string code;
    // The order's ETF has no lock and belongs to the worker thread, so a line written from another
    // thread uses the ETF on show instead.
    if (QThread::currentThread() == thread() && !m_sOrderEtf.empty())
        code = m_sOrderEtf;
    else if (m_pUiDataManager)
        code = fieldText(m_pUiDataManager->currentEtfHead().code);
    return code.empty() ? std::string() : "[" + code + "]";
}

// A null array logs nothing, whatever the count says. For price types other than 1 the line names
// the type in place of a number.
void TradeOperate::logEntrustRequests(const CTZStockReqFun0200* requests, int count)
{
    for (int i = 0; requests && i < count; ++i) {
        const CTZStockReqFun0200& request = requests[i];
        const std::string code = fieldText(request.code);
        const char* type = TradeLogTexts::tradeTypeText(request.tradeType);
        const char* market = TradeLogTexts::marketText(request.exchange);
        const long long quantity = request.quantity;
        if (request.priceType == 1) {
            // Creations and redemptions leave the price out because it says nothing:
            // sendPurchaseRedem fills in the same 10000 for each of them.
            if (isCreationOrRedemption(request.tradeType))
                writeLog(KindSent, "证券发送委托:%s,代码:%s,市场:%s,数量:%lld", type, code.c_str(), market, quantity);
            else
                writeLog(KindSent, "证券发送委托:%s,代码:%s,市场:%s,数量:%lld,价格:%.4f", type, code.c_str(), market,
                         quantity, logPrice(request.price));
            continue;
        }
        const char* price = orderPriceText(request.priceType, false);
        writeLog(KindSent, "证券发送委托:%s,代码:%s,市场:%s,数量:%lld%s", type, code.c_str(), market, quantity,
                 price ? price : ",价格:未知价格类型");
    }
}

// Works like logEntrustRequests with the smaller text tables. Here a limit price is printed for
// every trade type, creations and redemptions included.
void TradeOperate::logReEntrustRequests(const CTZStockReqFun0200* requests, int count)
{
    for (int i = 0; requests && i < count; ++i) {
        const CTZStockReqFun0200& request = requests[i];
        const std::string code = fieldText(request.code);
        const char* type = TradeLogTexts::reEntryTradeTypeText(request.tradeType);
        const char* market = TradeLogTexts::reEntryMarketText(request.exchange);
        const long long quantity = request.quantity;
        if (request.priceType == 1) {
            writeLog(KindSent, "证券重下发送委托:%s,代码:%s,市场:%s,数量:%lld,价格:%.4f", type, code.c_str(), market,
                     quantity, logPrice(request.price));
            continue;
        }
        const char* price = orderPriceText(request.priceType, true);
        writeLog(KindSent, "证券重下发送委托:%s,代码:%s,市场:%s,数量:%lld%s", type, code.c_str(), market, quantity,
                 price ? price : ",价格:未知价格类型");
    }
}

void TradeOperate::logEntrustAnswers(const CTZStockAnsFun0200* answers, int count)
{
    for (int i = 0; answers && i < count; ++i) {
        const CTZStockAnsFun0200& answer = answers[i];
        const std::string code = fieldText(answer.code);
        const char* market = TradeLogTexts::marketText(answer.exchange);
        // Either sign is enough: a result of -1 or any message text turns the line into a failure,
        // and then no entrust number is logged.
        if (answer.result == -1 || answer.message[0]) {
            writeLog(KindAnswer, "委托失败,代码:%s,市场:%s,%s", code.c_str(), market, localText(answer.message).c_str());
            continue;
        }
        const std::string number = fieldText(answer.entrustNo);
        const char* type = TradeLogTexts::tradeTypeText(answer.tradeType);
        const long long quantity = answer.quantity;
        if (answer.priceType == 1) {
            if (isCreationOrRedemption(answer.tradeType))
                writeLog(KindAnswer, "证券委托成功，合同号:%s %s,代码:%s,市场:%s,数量:%lld ", number.c_str(), type,
                         code.c_str(), market, quantity);
            else
                writeLog(KindAnswer, "证券委托成功，合同号:%s %s,代码:%s,市场:%s,数量:%lld,价格:%.4f ", number.c_str(),
                         type, code.c_str(), market, quantity, logPrice(answer.price));
            continue;
        }
        writeLog(KindAnswer, "证券委托成功,合同号:%s %s ,代码:%s,市场:%s,数量:%lld%s", number.c_str(), type, code.c_str(),
                 market, quantity, answerPriceText(answer.priceType));
    }
}

void TradeOperate::logCancelRequests(const CTZStockAnsFun0304* orders, int count)
{
    for (int i = 0; orders && i < count; ++i) {
        const CTZStockAnsFun0304& order = orders[i];
        // What is withdrawn is the open rest: an order for 1000 with 300 filled is logged with
        // 700.
        writeLog(KindSent, "证券撤单,合同号: %s 代码: %s 撤单数量: %lld  委托价格: %.3f",
                 fieldText(order.contractNo).c_str(), fieldText(order.code).c_str(),
                 static_cast<long long>(order.quantity - order.filledQty), logPrice(order.price));
    }
}

void TradeOperate::logCancelAnswers(const CTZStockAnsFun0201* answers, int count)
{
    for (int i = 0; answers && i < count; ++i) {
        const CTZStockAnsFun0201& answer = answers[i];
        const std::string number = fieldText(answer.contractNo);
        // the cancel's own entrust number follows the order's at byte 124
        const char* newField = reinterpret_cast<const char*>(&answer) + 124;
        // The new number is read by its offset, so the record must reach at least byte 148 for the
        // 24 bytes to lie inside it.
        static_assert(sizeof(CTZStockAnsFun0201) >= 124 + 24);
        // a broker that gives the cancel no number of its own repeats the order's: no new one then
        std::string newNumber = fieldText(newField, 24);
        if (newNumber == number)
            newNumber.clear();
        if (answer.result == -1) {
            const std::string message = localText(answer.message);
            if (!newNumber.empty())
                writeLog(KindAnswer, "证券撤单失败,合同号:%s,新合同号:%s,:%s ", number.c_str(), newNumber.c_str(),
                         message.c_str());
            else
                writeLog(KindAnswer, "证券撤单失败,合同号:%s,%s ", number.c_str(), message.c_str());
        } else if (!newNumber.empty()) {
            writeLog(KindAnswer, "合同号:%s 新合同号:%s 证券撤单指令已发送", number.c_str(), newNumber.c_str());
        } else {
            writeLog(KindAnswer, "合同号:%s 证券撤单指令已发送", number.c_str());
        }
    }
}

// ---- trade buttons and questions ----

bool TradeOperate::tradeLinkUp()
{
    // A result of 0 from the library means that there is no link.
    return CTZ_TradeManager::CheckTradeServerLinkStatus(tradeServerId()) != 0;
}

bool TradeOperate::marketLinkUp()
{
    // Without a market worker the link counts as down, which makes doTradeOperate ask whether to
    // go on.
    return m_pMarketOperate && CTZ_MarketManager::CheckMarketServerLinkStatus(m_pMarketOperate->marketServerId()) != 0;
}

bool TradeOperate::isEtfCode(const char* code)
{
    return m_pMarketOperate && m_pMarketOperate->isEtfCode(code);
}

bool TradeOperate::etfSnapshot(const char* code, CTZDCM_struStockMarketData* out)
{
    return m_pMarketOperate && m_pMarketOperate->findSnapshot(code, out);
}

// Entry of the trade buttons, told apart by trade type and by the button's object name; a pair
// that fits no branch sends nothing. The checks run from the links over the ETF to the units, and
// the user hears of the first one that fails.
void TradeOperate::doTradeOperate(int tradeType, QString buttonName)
{
    // a press that reaches the worker while another one waits for a question is not run
    // inside it: one basket order of the window at a time
    if (m_bInTradeOperate) {
        writeLog(KindSent, "上一笔委托尚未处理完毕，本次操作未执行");
        return;
    }
    m_bInTradeOperate = true;
    m_bPressUnderWay = true;
    // Resets both flags on each way out, including the early returns below. A flag left set would
    // refuse every later press.
    const auto done = qScopeGuard([this] {
        m_bInTradeOperate = false;
        m_bPressUnderWay = false;
    });
    if (!tradeLinkUp()) {
        messageBox(QStringLiteral("交易服务器尚未连接,不允许进行交易！"), QMessageBox::Ok);
        return;
    }
    // Missing quotes are a question, while a missing trading link above is a refusal: orders
    // cannot go out without the latter.
    if (!marketLinkUp()
        && messageBox(QStringLiteral("现货行情服务器尚未连接,是否继续委托下单？"), QMessageBox::Ok | QMessageBox::Cancel)
               != QMessageBox::Ok)
        return;
    if (!m_pUiDataManager)
        return;
    const UiBasketSet basket = m_pUiDataManager->basketSet();
    const EtfFullInfo etf = m_pUiDataManager->currentEtfInfo();
    const std::map<int, BasketSideSet> sides = m_pUiDataManager->stockTradeSets();
    (void)sides;   // read for the order paths, which take them again when they run
    // One byte longer than the field and filled with zeros, so that a code using the whole field
    // still ends in a zero.
    char etfCode[sizeof etf.head.code + 1] = {};
    std::memcpy(etfCode, etf.head.code, sizeof etf.head.code);
    if (!isEtfCode(etfCode)) {
        messageBox(QStringLiteral("请选择需要操作的ETF！"), QMessageBox::Ok);
        return;
    }
    if (basket.units == 0) {
        messageBox(QStringLiteral("请选择正确的ETF委托份数！"), QMessageBox::Ok);
        return;
    }
    // Wrapped in a lambda so that the questions come only when one of the two combined buttons was
    // pressed. Declining the first question skips the second.
    const auto combinedGoesOn = [&] { return confirmComboDefaults() && confirmShanghaiAuction(&etf); };
    if (tradeType == 1 || tradeType == 2) {
        if (buttonName == QLatin1String("btnSellBasket") || buttonName == QLatin1String("btnBuyBasket"))
            entrustBasket(tradeType, {}, false, false);
        else if (buttonName == QLatin1String("btnBuyAndPurchaseBasket") && combinedGoesOn())
            entrustBasket(tradeType, {}, false, true);
    } else if (tradeType == 3 || tradeType == 4) {
        if (buttonName == QLatin1String("btnApplyEtf") || buttonName == QLatin1String("btnRedeemBasket"))
            entrustPurchaseRedem(tradeType, false, false);
        else if (buttonName == QLatin1String("btnRansomAndSellBasket") && combinedGoesOn())
            entrustPurchaseRedem(tradeType, false, true);
    }
}

bool TradeOperate::isBoxOpen()
{
    return boxOpen.load();
}

int TradeOperate::messageBox(const QString& text, QMessageBox::StandardButtons buttons)
{
    return askUser(text, buttons, nullptr);
}

// Cancel can come from the user, but also from a box that is already open or from a missing main
// widget. A caller that must tell these apart passes shown, which is true only when this very box
// was shown and closed.
int TradeOperate::askUser(const QString& text, QMessageBox::StandardButtons buttons, bool* shown)
{
    if (shown)
        *shown = false;
    // The exchange tests and claims the flag in one step, so two windows cannot both find it free.
    if (boxOpen.exchange(true))
        return QMessageBox::Cancel;
    const int buttonBits = int(buttons);
    const int result = waitForDialog(
        [text, buttonBits](QWidget* parent) {
            return execUnderParent(PromptBox::create(parent, text, buttonBits));
        },
        QMessageBox::Cancel, shown);
    boxOpen = false;
    return result;
}

// Blocks its caller but not its thread: the loop goes on delivering the worker's timers and
// answers, so members may have changed when this returns. Callers release m_mtxTradeData first, or
// a GUI thread that needs it would stand still for as long as the dialog is open.
int TradeOperate::waitForDialog(GuiDialog show, int declined, bool* answered)
{
    if (answered)
        *answered = false;
    if (!m_pMainWidget)
        return declined;
    auto wait = std::make_shared<BoxWait>();
    QEventLoop loop;
    {
        std::lock_guard<std::mutex> lock(wait->lock);
        wait->result = declined;
        wait->loop = &loop;
    }
    QPointer<QWidget> parent = m_pMainWidget;
    win32::invokeAcross(
        m_pMainWidget,
        [wait, parent, show = std::move(show)] {
            {
                std::lock_guard<std::mutex> lock(wait->lock);
                // The worker stopped waiting before the dialog came up, so there is nobody left to
                // read an answer and no dialog is opened.
                if (wait->abandoned)
                    return;
            }
            // Runs without the lock. If it were held here, a worker told to end could not mark the
            // wait as abandoned until the user had closed the dialog.
            const std::optional<int> result = show(parent);
            std::lock_guard<std::mutex> lock(wait->lock);
            if (result) {
                wait->result = *result;
                wait->answered = true;
            }
            // Posted and not called, because the loop belongs to the worker's thread.
            if (wait->loop)
                QMetaObject::invokeMethod(wait->loop, "quit", Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // the loop also ends when the worker thread is told to quit (the window goes)
    loop.exec();
    std::lock_guard<std::mutex> lock(wait->lock);
    wait->abandoned = true;
    wait->loop = nullptr;
    if (answered)
        *answered = wait->answered;
    return wait->result;
}

// True means go on. The question comes only for an ETF whose head has market 1, with the switch on
// and the snapshot in status 'O'.
bool TradeOperate::confirmShanghaiAuction(const EtfFullInfo* etf)
{
    if (!etf || etf->head.market != 1 || !ConfigManager::instance()->functionSwitch(SwitchShanghaiAuctionWarning))
        return true;
    CTZDCM_struStockMarketData snapshot;
    // Zeroed first, so that a lookup that writes nothing leaves a status of 0 and raises no
    // question.
    std::memset(&snapshot, 0, sizeof snapshot);
    char code[sizeof etf->head.code + 1] = {};
    std::memcpy(code, etf->head.code, sizeof etf->head.code);
    etfSnapshot(code, &snapshot);
    if (snapshot.status != 'O')
        return true;
    return messageBox(QStringLiteral("上海交易所在早盘9:25-9:30阶段不接受申赎委托，\n\r该时间段发出的申赎委托以废单处理！\n\r\n\r是否继续？"),
                      QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

bool TradeOperate::confirmComboDefaults()
{
    ConfigManager* settings = ConfigManager::instance();
    if (settings->functionSwitch(SwitchComboNoticeShown))
        return true;
    bool shown = false;
    const int answer = askUser(QStringLiteral("【买+申】，【赎+卖】默认使用界面设置委托方式！\n\r若想单独设置委托方式，请在“设置”界面中更改默认设置！\n\r\n\r是否继续？"),
                               QMessageBox::Ok | QMessageBox::Cancel, &shown);
    // shown once per settings file, whatever the answer; a notice that could not be shown
    // (another box was open) has not been seen and comes again
    if (shown) {
        settings->setFunctionSwitch(SwitchComboNoticeShown, true);
        settings->saveConfig();
    }
    return answer == QMessageBox::Ok;
}

// ---- order confirmation and self-trade check ----

bool TradeOperate::confirmEntrust(int kind, qint64 kindCount, qint64 quantity, double amount, const char* code,
                                  const char* name, double cashRatio, double requiredFunds, double hkAmount)
{
    const std::optional<EntrustConfirmation> content =
        entrustConfirmation(kind, kindCount, quantity, amount, code, name, cashRatio, requiredFunds, hkAmount);
    // An unknown kind counts as declined, so a new order kind sends nothing until it has its own
    // texts.
    if (!content) {
        qCWarning(logNormal) << "confirmEntrust: unknown order kind" << kind << "- not confirmed";
        return false;
    }
    const int result = waitForDialog(
        [content](QWidget* parent) {
            auto* dialog = new EntrustDialog(parent);
            dialog->setContent(content->title, content->color, content->lines);
            return execUnderParent(dialog);
        },
        0, nullptr);
    // The place-order button alone is consent. The declined value 0 also covers a dialog that
    // could not be shown or that went with its window.
    return result == EntrustDialog::PlaceOrderButton;
}

// Holds the worker until the user has closed the warning, unlike the order panel's warning in
// SingleOrderSender, which is posted and left to itself.
void TradeOperate::showSelfTradeWarning(const QStringList& lines)
{
    waitForDialog(
        [lines](QWidget* parent) {
            auto* dialog = new SelfBusinessDialog(parent);
            dialog->setOrders(lines);
            return execUnderParent(dialog);
        },
        0, nullptr);
}

// A buy at 10.00 is risky if the account has an open sell of the same code at 10.00 or less, a
// sell at 10.00 if there is an open buy at 10.00 or more. Other trade types do not match. The list
// is cleared first, so a false result comes with an empty list.
bool TradeOperate::findSelfTradeRisk(const CTZStockReqFun0200* orders, int count,
                                     std::vector<CTZStockReqFun0200>& risky)
{
    risky.clear();
    if (!orders || count <= 0)
        return false;
    std::vector<CTZStockAnsFun0304> pending;
    {
        // The open orders are copied so that the comparison, which runs over each pair, does not
        // hold the trade data.
        RecursiveLock lock(m_mtxTradeData);
        GetCancelData();
        if (GetAnsFun0304Ptr() && GetAnsFun0304Num() > 0)
            pending.assign(GetAnsFun0304Ptr(), GetAnsFun0304Ptr() + GetAnsFun0304Num());
    }
    for (int i = 0; i < count; ++i) {
        const CTZStockReqFun0200& order = orders[i];
        const std::string code = fieldText(order.code);
        const std::int64_t price = order.price;
        const auto tradesAgainst = [&](const CTZStockAnsFun0304& own) {
            if (fieldText(own.code) != code)
                return false;
            const std::int64_t ownPrice = own.price;
            if (order.tradeType == 1)
                return own.tradeType == 2 && ownPrice <= price;
            if (order.tradeType == 2)
                return own.tradeType == 1 && ownPrice >= price;
            return false;
        };
        if (std::any_of(pending.begin(), pending.end(), tradesAgainst))
            risky.push_back(order);
    }
    return !risky.empty();
}

// ---- basket orders ----

namespace {

// The market worker and the account as the basket builder asks them.
class WorkerOrderSource : public BasketOrderBuilder::Source
{
public:
    // Keeps a reference to the market worker and a callback into the TradeOperate that made it, so
    // it must not outlive the call it was made in.
    WorkerOrderSource(MarketOperate& market, std::function<std::vector<CTZStockAnsFun0302>()> holdings)
        : m_market(market), m_holdings(std::move(holdings))
    {
    }
    bool findStockCode(const char* code, STTZ_SecurityCode* out) override { return m_market.findStockCode(code, out); }
    bool findHKCode(const char* code, STTZ_SecurityCode* out) override { return m_market.findHKCode(code, out); }
    bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) override
    {
        return m_market.findSnapshot(code, out);
    }
    bool getHKSnapshot(const char* code, CTZDCM_struHKStockMarketData* out) override
    {
        return m_market.getHKSnapshot(code, out);
    }
    std::int64_t priceAt(const char* code, int kind, int ticks, int side, std::int64_t qty) override
    {
        return m_market.priceAt(code, kind, ticks, side, qty);
    }
    std::int64_t levelPrice(const char* code, int kind, int side, int decimals) override
    {
        return m_market.levelPrice(code, kind, side, decimals);
    }
    bool isFundCode(const char* code, int market) override { return m_market.isFundCode(code, market); }
    std::vector<CTZStockAnsFun0302> holdings() override { return m_holdings(); }

private:
    MarketOperate& m_market;
    std::function<std::vector<CTZStockAnsFun0302>()> m_holdings;
};

constexpr unsigned SwitchBasketConfirm = 0;
constexpr unsigned SwitchBatchUnitsToOne = 4;
constexpr unsigned SwitchSelfTradeStop = 5;
constexpr unsigned SwitchBasketFundCheck = 8;
constexpr unsigned SwitchEnhancedPrice = 13;
constexpr unsigned SwitchSzCrossMarket = 14;
constexpr unsigned SwitchTaskMode = 15;
constexpr unsigned SwitchCombinedSidePrices = 17;
constexpr int AutoPurchaseIntervalMs = 1000;

}   // namespace

bool TradeOperate::isRedeemSoldCode(const std::string& code) const
{
    RecursiveLock lock(m_mtxLists);
    return m_setRedeemSoldCode.contains(QString::fromStdString(code));
}

// Gathers the inputs, lets BasketOrderBuilder make the orders, then confirms, checks and sends
// them. Confirmation, self-trade and funds each stop the basket as a whole, not order by order.
// The sale after a redemption comes the same way with afterRedeem set: its ETF and units come from
// m_redeemSellBasket, no confirmation is asked, and its constituents are marked as sold once sent.
void TradeOperate::entrustBasket(int tradeType, const std::map<std::string, CTZStockAnsFun0306>& delivered,
                                 bool afterRedeem, bool buyAndCreate)
{
    if (!m_pUiDataManager || !m_pMarketOperate || (tradeType != 1 && tradeType != 2))
        return;
    ConfigManager* settings = ConfigManager::instance();
    const auto switchOn = [settings](unsigned index) { return settings && settings->functionSwitch(index); };
    const bool buy = tradeType == 1;

    BasketOrderBuilder::Inputs in;
    in.tradeType = tradeType;
    in.afterRedeem = afterRedeem;
    in.buyAndCreate = buyAndCreate;
    // the sale after a redemption sells the basket that was redeemed, whatever is shown now
    const bool armedSale = afterRedeem && m_bFlagRedeemSell;
    const EtfFullInfo shown = armedSale ? m_redeemSellBasket.etf : m_pUiDataManager->currentEtfInfo();
    const bool imported = armedSale ? m_redeemSellBasket.imported : m_pUiDataManager->basketImported();
    const std::string etfCode = fieldText(shown.head.code, 23);
    const OrderEtfScope orderEtf(m_sOrderEtf, etfCode);
    // An imported list is used as it is shown. Otherwise the list is read anew from the market
    // worker, and a failed lookup empties it, which ends the basket below.
    if (imported) {
        in.list = shown;
    } else {
        in.list.head = shown.head;
        if (!m_pMarketOperate->getEtfInfo(etfCode.c_str(), &in.list.head, in.list.components))
            in.list.components.clear();
    }
    // the head's count says how many constituents the list holds
    const int counted = std::max(0, static_cast<int>(in.list.head.componentCount));
    // Rows beyond the count are dropped: 52 rows with a count of 50 keep the first 50. An imported
    // list is taken whole.
    if (static_cast<int>(in.list.components.size()) > counted && !imported)
        in.list.components.resize(static_cast<std::size_t>(counted));
    if (in.list.components.empty()) {
        writeLog(KindSent, "买卖篮子[%s]失败,没有获取到对应的清单", etfCode.c_str());
        return;
    }
    in.sides = m_pUiDataManager->stockTradeSets();
    in.untraded = m_pUiDataManager->untradedCodeStrings();
    in.codeSets = m_pUiDataManager->codeTradeSets();
    in.basket = m_pUiDataManager->basketSet();
    if (armedSale)
        in.basket.units = m_redeemSellBasket.units;
    in.enhancedPrice = switchOn(SwitchEnhancedPrice);
    in.useCombinedSidePrices = switchOn(SwitchCombinedSidePrices);
    if (settings)
        in.combinedSidePrices = settings->sidePriceSettings();
    in.validPrice = OemSetManager::instance() && OemSetManager::instance()->validPrice() != 0;
    // Stored in the object as well, because the funds check below and fillInputs, which runs from
    // a later timer tick, read it from there.
    m_bSZCrossMarket = switchOn(SwitchSzCrossMarket);
    in.szCrossMarket = m_bSZCrossMarket;
    in.crossMarket = m_pMarketOperate->hasOtherMarketComponent(shown, nullptr);
    in.delivered = delivered;
    // the first basket after the login would find no exchange for any constituent
    waitForShareholders(*this, &m_mtxTradeData);
    {
        // Account and shareholders are copied because the builder runs without the lock. The index
        // is tested against the list first, since there may be no list or no current entry.
        RecursiveLock lock(m_mtxTradeData);
        if (const CTZTradeAccount* account = currentAccount())
            std::memcpy(&in.account, account, sizeof in.account);
        if (m_pAccountInfo && m_nCurAccountIndex >= 0 && m_nCurAccountIndex < m_nAccountInfoCount) {
            const CTZTradeAccountEntry& entry = m_pAccountInfo[m_nCurAccountIndex];
            for (int i = 0; entry.holders && i < entry.holderCount; ++i)
                in.holders.push_back(entry.holders[i]);
        }
    }
    std::set<std::string> redeemSold;
    {
        RecursiveLock lock(m_mtxLists);
        // a remainder of another ETF's share sell must not be taken off this ETF's constituents
        if (m_sSellHistoryEtf != etfCode) {
            m_mapSellHistory.clear();
            m_sSellHistoryEtf = etfCode;
        }
        in.sellHistory = m_mapSellHistory;
        for (const QString& code : m_setRedeemSoldCode)
            redeemSold.insert(code.toStdString());
    }

    WorkerOrderSource source(*m_pMarketOperate, [this] { return refreshedHoldings(); });
    BasketOrderBuilder::Result built = BasketOrderBuilder::build(in, redeemSold, source);
    // a constituent of the sale after the redemption counts as sold once its order went out
    const auto redeemSaleSent = [&] {
        RecursiveLock lock(m_mtxLists);
        for (const std::string& code : built.redeemTaken) {
            m_setRedeemSoldCode.insert(QString::fromStdString(code));
            ETF_LOG(zsummer::log4z::LOG_LEVEL_INFO, etfLine("ETF[%s]的成分股[%s]即将开始自动判断卖出", etfCode, code));
        }
    };
    // Does nothing for ordinary baskets. For the sale after a redemption it ends the whole
    // follow-up; otherwise the next tick, 200 ms later, would try the same orders and show the
    // same box again.
    const auto redeemSaleStopped = [&](const char* reason) {
        if (afterRedeem && !built.redeemTaken.empty())
            stopRedeemSale(built.redeemTaken, reason);
    };

    // the builder took a Shanghai fund's quantity by 10 already
    std::vector<CTZStockReqFun0200> requests;
    requests.reserve(built.orders.size());
    // A set, so that several orders of one code count once in the number of codes the user
    // confirms.
    std::set<std::string> orderedCodes;
    for (BasketOrderBuilder::Order& order : built.orders) {
        orderedCodes.insert(fieldText(order.request.code));
        // Requests and built.orders stay equal in length and order. The task branch below pairs
        // them by index, so nothing may be dropped or sorted in between.
        requests.push_back(order.request);
    }
    // Hong Kong constituents trade through the connect of the ETF's exchange, priced in HKD
    const double hkRate = m_pMarketOperate->hkExchangeRate(in.list.head.market == 0 ? 8 : 1);
    const BasketAmounts amounts = basketAmounts(requests, hkRate);
    const auto logSkips = [&] {
        for (const std::string& message : built.skipMessages)
            writeLog(KindSent, "%s", message.c_str());
    };

    if (switchOn(SwitchBasketConfirm) && !afterRedeem
        && !confirmEntrust(buy ? 4 : 5, static_cast<qint64>(orderedCodes.size()), in.basket.units, amounts.yuan,
                           nullptr, nullptr, 0, 0, amounts.hkd))
        return;
    if (requests.empty()) {
        if (buy && buyAndCreate) {
            m_bFlagAutoPurchase = true;
            m_bFlagEntrustState = false;
        }
        // the user learns why nothing was sent
        logSkips();
        // constituents with nothing to sell are done with
        redeemSaleSent();
        return;
    }

    if (switchOn(SwitchSelfTradeStop)) {
        std::vector<CTZStockReqFun0200> risky;
        // One risky order holds back the whole basket, since a part of it would be of no use as a
        // basket. The user sees every risky code, and each goes to the log.
        if (findSelfTradeRisk(requests.data(), static_cast<int>(requests.size()), risky)) {
            QStringList lines;
            for (const CTZStockReqFun0200& request : risky) {
                const std::string code = fieldText(request.code);
                lines << QString::fromStdString(code) + QLatin1Char(' ') + m_pMarketOperate->stockName(code.c_str());
            }
            showSelfTradeWarning(lines);
            // the operation log holds GBK
            for (const CTZStockReqFun0200& request : risky)
                TZ_AddLogInfo(LogId, 2, "%s",
                              win32::toGbk(QStringLiteral("自成交风险单, 不委托, 代码:%1, 委托价格:%2,委托数量:%3")
                                               .arg(QString::fromStdString(fieldText(request.code)))
                                               .arg(logPrice(request.price), 0, 'f', 4)
                                               .arg(static_cast<qlonglong>(request.quantity)))
                                  .constData());
            redeemSaleStopped("自成交风险");
            return;
        }
    }

    if (buy && switchOn(SwitchBasketFundCheck)) {
        // with no rate known the yuan part is checked alone: the RMB funds say nothing of HKD
        double total = amounts.yuan + (hkRate > 0 ? built.substitutedHkd * hkRate : 0.0);
        const double unconverted = amounts.hkd + (hkRate > 0 ? 0.0 : built.substitutedHkd);
        if (unconverted > 0)
            writeLog(KindSent, "未获取到港股汇率，港股部分%.2f港币不计入资金检查", unconverted);
        if (m_bSZCrossMarket && in.crossMarket && built.has159900)
            total += built.cashPart;
        // The cash parts need funds as well as the orders: 1,000,000 of orders, 20,000 of
        // substituted cash and a cash component of 500 make 1,020,500.
        total += built.substitutedCash;
        total += in.list.head.cashComponent;
        CTZStockAnsFun0301 fund{};
        // Unknown funds count as 0, so the check refuses any basket that costs something. A total
        // equal to the funds passes.
        const bool known = rmbFundForDecision(&fund);
        const double usable = known ? fund.available : 0.0;
        if (!known)
            writeLog(KindSent, "批量委托未获取到可用资金，按可用资金0处理");
        if (total > usable) {
            messageBox(QStringLiteral("批量委托可用资金不足！"), QMessageBox::Ok);
            writeLog(KindSent, "批量委托可用资金不足！可用资金：%.2f  买入预计总金额：%.2f, 不进行委托", usable, total);
            return;
        }
    }

    logSkips();
    // Shares 2 and 3 sell a half or a third of the basket. What such a sale sold is remembered,
    // and goes back to the builder with the next one. Once the remainder was used, or after a buy,
    // the history starts over; a full sale leaves it alone.
    const bool shareSell = !buy && (in.basket.sellShare == 2 || in.basket.sellShare == 3);
    if (shareSell) {
        if (built.remainderUsed)
            clearSellHistory();
        else
            mergeSellHistory(built.sellRecord);
    } else if (buy) {
        clearSellHistory();
    }
    // the numbers of an armed buy-then-create stay until it fires: another basket order must
    // not make it wait for ever
    if (m_setAutoPurchaseEtf.isEmpty()) {
        RecursiveLock lock(m_mtxLists);
        m_vAutoEntrustReqId.clear();
        m_vAutoEntrustNo.clear();
    }

    // Noted before the send, because the send functions add the request key or position to it and
    // armAutoPurchase then copies it into the list.
    if (buy && buyAndCreate)
        m_nextAutoPurchase = ArmedBasket{in.list, imported, in.basket.units};
    // Without task mode the requests go straight to the broker. With it they become items of a new
    // position in the position store.
    if (!switchOn(SwitchTaskMode)) {
        if (sendBasketDirect(requests, etfCode, buy, buyAndCreate))
            redeemSaleSent();
        else
            redeemSaleStopped("发送委托失败");
        return;
    }
    std::vector<ComEntrustItem> items;
    const BasketOrderBuilder::WorkSet sideSet = BasketOrderBuilder::sideSettings(in);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const CTZStockReqFun0200& request = requests[i];
        // Items may therefore be fewer than requests, which is why the loop runs by the requests'
        // index.
        if (request.quantity <= 0)
            continue;
        const BasketOrderBuilder::Order& order = built.orders[i];
        ComEntrustItem item{};
        // The item starts out zeroed and one byte less than the field is copied, so code and name
        // end in a zero even when cut.
        std::memcpy(item.code, request.code, sizeof item.code - 1);
        std::memcpy(item.name, order.codeRecord.name, sizeof item.name - 1);
        item.market = order.codeRecord.market;
        item.direction = request.tradeType;
        item.quantity = request.quantity;
        item.priceType = sideSet.priceType;
        item.floatType = sideSet.floatTicks;
        // Mode 2 follows the side's setting. Any other mode takes the constituent's own type and
        // float, and mode 1 then replaces the type by 24 and adds the fixed price. The order of
        // these two tests matters: the other way round the 24 would be overwritten.
        if (order.set.priceMode != 2) {
            item.priceType = order.set.priceType;
            item.floatType = order.set.floatTicks;
        }
        if (order.set.priceMode == 1) {
            item.price = order.set.fixedPrice;
            item.priceType = 24;
        }
        item.afterRedeem = afterRedeem ? 1 : 0;
        items.push_back(item);
    }
    if (sendBasketTask(requests, items, etfCode, buy, buyAndCreate, sideSet.useStock, sideSet.limitRule,
                       in.basket.units, in.basket.sellShare))
        redeemSaleSent();
    else
        redeemSaleStopped("开仓失败");
}

// True only when the send gave a key of 0 or more. The object has one request array, so filling it
// and sending it happen under a single hold of the lock; another sender could otherwise overwrite
// it in between. The copy in sent serves the log after the lock is gone.
bool TradeOperate::sendBasketDirect(const std::vector<CTZStockReqFun0200>& requests, const std::string& etfCode,
                                    bool buy, bool buyAndCreate)
{
    const int count = static_cast<int>(requests.size());
    std::int64_t key = -1;
    std::vector<CTZStockReqFun0200> sent;
    bool allocated = false;
    {
        RecursiveLock lock(m_mtxTradeData);
        CTZStockReqFun0200* buffer = nullptr;
        allocated = CTZ_TradeManager::AllocEntrustMemory(buffer, count, GetReqFun0200Ptr(), GetReqFun0200MaxNum())
                    && buffer;
        if (allocated) {
            SetReqFun0200Ptr(buffer);
            SetReqFun0200Num(count);
            std::memcpy(buffer, requests.data(), sizeof(CTZStockReqFun0200) * requests.size());
            key = SendEntrustRequest(m_hWnd);
            sent.assign(buffer, buffer + count);
        }
    }
    // the box waits for the user: the trade data are not held meanwhile
    if (!allocated) {
        messageBox(QStringLiteral("entrustBasket委托下单，申请内存失败！"), QMessageBox::Ok);
        return false;
    }
    // Not a way out: a failed buy-then-create still writes the line for the button and calls
    // armAutoPurchase, there with armed false.
    if (key < 0) {
        const QString text = buy ? QStringLiteral("买入篮子发送委托失败！") : QStringLiteral("篮子卖出发送委托失败！");
        messageBox(text, QMessageBox::Ok);
        ETF_LOG(zsummer::log4z::LOG_LEVEL_ERROR, etfLine(buy ? "ETF[%s]篮子买入发送委托失败" : "ETF[%s]篮子卖出发送委托失败", etfCode));
        // nothing went out: the log says so instead of listing orders that were never sent
        writeLog(KindSent, "%s", text.toUtf8().constData());
    }
    if (buy && buyAndCreate) {
        if (key >= 0) {
            m_bFlagAutoPurchase = true;
            m_bFlagEntrustState = true;
            addReEntrustRequestId(key);
            // handleOrderAnswer turns this key into entrust numbers. Until it has, ordersSent
            // keeps checkAutoPurchase from taking the missing numbers for a basket without orders.
            m_nextAutoPurchase.requestKeys = {key};
            m_nextAutoPurchase.ordersSent = true;
        }
        writeLog(4, "界面操作：买 + 申");
    }
    if (key >= 0) {
        addEntrustRequestId(key);
        logEntrustRequests(sent.data(), count);
    }
    if (ConfigManager* settings = ConfigManager::instance())
        settings->notifyBatchSet();
    if (buy && buyAndCreate)
        armAutoPurchase(etfCode, key >= 0);
    return key >= 0;
}

bool TradeOperate::sendBasketTask(const std::vector<CTZStockReqFun0200>&, const std::vector<ComEntrustItem>& items,
                                  const std::string& etfCode, bool buy, bool buyAndCreate, bool useStock,
                                  bool limitRule, int units, int sellShare)
{
    // Refused before anything is created, so no empty position appears in the store.
    if (items.empty()) {
        messageBox(QStringLiteral("成分股没有委托数量，不能开仓！"), QMessageBox::Ok);
        return false;
    }
    const std::string transaction = OemSetManager::etfTransactionId();
    std::string positionId;
    std::string comId;
    CTZTradeAccountEntry entry{};
    CTZTradeAccount account{};
    std::vector<CTZStockHolder> holders;
    {
        RecursiveLock lock(m_mtxTradeData);
        if (m_pAccountInfo && m_nCurAccountIndex >= 0 && m_nCurAccountIndex < m_nAccountInfoCount) {
            entry = m_pAccountInfo[m_nCurAccountIndex];
            if (entry.account)
                account = *entry.account;
            if (entry.holders && entry.holderCount > 0)
                holders.assign(entry.holders, entry.holders + entry.holderCount);
        }
    }
    // the store copies what it keeps; the entry points at this call's copies
    entry.account = &account;
    entry.holders = holders.empty() ? nullptr : holders.data();
    entry.holderCount = static_cast<std::int32_t>(holders.size());
    // The sequence is fixed: the first step fills positionId and the third comId, and later steps
    // refer to both. The lambdas capture by reference, so each sees the ids as they are when it
    // runs. The first step that fails shows its own text and ends the call.
    const std::pair<std::function<bool()>, const char*> steps[] = {
        {[&] { return TZ_COMPOS_CreateArbPos(transaction, 0, positionId, std::string()); }, "创建头寸失败！！"},
        {[&] { return TZ_COMPOS_SetArbPosName(transaction, positionId, etfCode); }, "设置头寸名称失败！"},
        {[&] { return TZ_COMPOS_CreateCom(transaction, positionId, 1, comId, std::string()); }, "创建头寸组合失败！！"},
        {[&] { return TZ_COMPOS_SetComAccount(transaction, positionId, comId, &entry); }, "设置账户信息失败！"},
        {[&] { return TZ_COMPOS_SetComUseStore(transaction, positionId, comId, useStock); }, "设置使用库存失败！"},
        {[&] { return TZ_COMPOS_SetComLimitUpDown(transaction, positionId, comId, limitRule, limitRule); },
         "设置涨跌停限制失败！"},
        {[&] { return TZ_COMPOS_ComEntrustOpen(transaction, positionId, comId, items); }, "开仓失败！"},
    };
    for (const auto& step : steps) {
        if (!step.first()) {
            messageBox(QString::fromUtf8(step.second), QMessageBox::Ok);
            return false;
        }
    }
    const QString position = QString::fromStdString(positionId);
    if (buy && buyAndCreate) {
        m_bFlagAutoPurchase = true;
        m_bFlagEntrustState = true;
        addAutoPurchasePosition(m_hWnd, position);
        // In task mode the position takes the place of the request key: autoPurchaseEntrustNumbers
        // reads the numbers of its orders from the store.
        m_nextAutoPurchase.positions = QStringList{position};
        m_nextAutoPurchase.ordersSent = true;
        writeLog(4, "界面操作：买 + 申");
    }
    // Selling half of two units of 510300 gives 卖510300×2×1/2.
    QString caption = (buy ? QStringLiteral("买") : QStringLiteral("卖")) + QString::fromStdString(etfCode)
                      + QStringLiteral("×") + QString::number(units);
    if (!buy && sellShare == 2)
        caption += QStringLiteral("×1/2");
    else if (!buy && sellShare == 3)
        caption += QStringLiteral("×1/3");
    BasketBuySell label{};
    const QByteArray name = caption.toUtf8();
    // Cut at a whole character and at least one byte short of the field, whose zero fill then
    // closes the text.
    std::memcpy(label.name, name.constData(), utf8Cut(name.constData(), name.size(), sizeof label.name - 1));
    label.side = buy ? 0 : 1;
    emit basketTaskReq(position, label);
    addArbPosIdentify(m_hWnd, position);
    if (ConfigManager* settings = ConfigManager::instance())
        settings->notifyBatchSet();
    if (buy && buyAndCreate)
        armAutoPurchase(etfCode, true);
    return true;
}

// With armed false, after a failed send, nothing is put on the list and no timer starts; only the
// batch-units switch is turned off and saved, which happens in both cases.
void TradeOperate::armAutoPurchase(const std::string& etfCode, bool armed)
{
    if (armed) {
        m_setAutoPurchaseEtf.insert(QString::fromStdString(etfCode));
        {
            // the creation follows the basket as it was bought, not what is shown when it fires
            RecursiveLock lock(m_mtxLists);
            ArmedBasket armedNow = m_nextAutoPurchase;
            // a basket of the same ETF still waiting: the new one waits for its orders too
            for (const ArmedBasket& earlier : m_vAutoPurchaseBaskets) {
                if (fieldText(earlier.etf.head.code) != etfCode)
                    continue;
                armedNow.requestKeys.insert(armedNow.requestKeys.end(), earlier.requestKeys.begin(),
                                            earlier.requestKeys.end());
                armedNow.entrustNumbers.insert(armedNow.entrustNumbers.end(), earlier.entrustNumbers.begin(),
                                               earlier.entrustNumbers.end());
                armedNow.positions += earlier.positions;
                armedNow.ordersSent = armedNow.ordersSent || earlier.ordersSent;
            }
            // Removed after its keys, numbers and positions were taken over, so an ETF has one
            // entry and is created once, with the newer basket's list and units. The function
            // locks m_mtxLists again, which the recursive mutex allows.
            forgetAutoPurchase(etfCode);
            m_vAutoPurchaseBaskets.push_back(armedNow);
        }
        if (m_nAutoPurchaseTimer)
            killTimer(m_nAutoPurchaseTimer);
        // Started afresh for each basket, so the next look at all armed baskets comes a full
        // second after the latest one was sent.
        m_nAutoPurchaseTimer = startTimer(AutoPurchaseIntervalMs, Qt::CoarseTimer);
    }
    if (ConfigManager* settings = ConfigManager::instance()) {
        settings->setFunctionSwitch(SwitchBatchUnitsToOne, false);
        settings->saveConfig();
    }
}

void TradeOperate::clearPendingAnswers()
{
    std::lock_guard<std::mutex> lock(m_mtxPendingAnswers);
    m_mapPendingAnswers.clear();
}

// ---- creation and redemption orders, automatic creation, redeem-then-sell ----

namespace {

constexpr unsigned SwitchCreationConfirm = 2;
constexpr unsigned SwitchCreationHoldingsCheck = 9;
constexpr unsigned SwitchAutoPurchaseRatio = 12;
constexpr int RedeemSellIntervalMs = 200;
constexpr int RedeemSellTimeoutMs = 5000;
constexpr int PriceTypeLimit = 1;
constexpr int PriceTypeCreationRedemption = 14;
constexpr int PriceStateSuspended = 3;

// The market worker and the account as the creation figures ask them; snapshots of a basket
// that is not shown come from the market-data library.
class WorkerCreationSource : public CreationOrderFigures::Source
{
public:
    WorkerCreationSource(MarketOperate& market, std::function<std::vector<CTZStockAnsFun0302>()> holdings,
                         std::map<std::string, CTZDCM_struStockMarketData> fetched = {})
        : m_market(market), m_holdings(std::move(holdings)), m_fetched(std::move(fetched))
    {
    }
    bool findSnapshot(const char* code, CTZDCM_struStockMarketData* out) override
    {
        // Snapshots fetched for this basket come before the market worker's. An empty map, as for
        // the ETF on show, sends each lookup to the market worker.
        const auto found = m_fetched.find(code);
        if (found == m_fetched.end())
            return m_market.findSnapshot(code, out);
        *out = found->second;
        return true;
    }
    bool isFundCode(const char* code, int market) override { return m_market.isFundCode(code, market); }
    std::int64_t priceAt(const char* code, int kind, int ticks, int side, std::int64_t qty) override
    {
        return m_market.priceAt(code, kind, ticks, side, qty);
    }
    std::vector<CTZStockAnsFun0302> holdings() override { return m_holdings(); }

private:
    MarketOperate& m_market;
    std::function<std::vector<CTZStockAnsFun0302>()> m_holdings;
    std::map<std::string, CTZDCM_struStockMarketData> m_fetched;
};

}   // namespace

// Takes over the latest holdings and returns a copy, so the order figures can use it without the
// lock. The result is empty when none are known.
std::vector<CTZStockAnsFun0302> TradeOperate::refreshedHoldings()
{
    RecursiveLock lock(m_mtxTradeData);
    GetHoldData();
    std::vector<CTZStockAnsFun0302> held;
    if (GetAnsFun0302Ptr() && GetAnsFun0302Num() > 0)
        held.assign(GetAnsFun0302Ptr(), GetAnsFun0302Ptr() + GetAnsFun0302Num());
    return held;
}

// Key 0 of the map is the buy side. The codes not to be traded are added to the set given, which
// is not cleared first; without the UI data nothing is added.
BasketSideSet TradeOperate::buySideSet(std::set<std::string>& untraded) const
{
    BasketSideSet buySide{};   // zeros when the basket area has set none
    if (!m_pUiDataManager)
        return buySide;
    const std::map<int, BasketSideSet> sides = m_pUiDataManager->stockTradeSets();
    const auto found = sides.find(0);
    if (found != sides.end())
        buySide = found->second;
    for (const std::string& code : m_pUiDataManager->untradedCodeStrings())
        untraded.insert(code);
    return buySide;
}

// The three overloads each supply what the caller lacks: this one the units on show, or 1 without
// the UI data, the next one the snapshots, and the last does the work. sendPurchaseRedem calls the
// last directly, because an armed basket brings its own units and its snapshots are already there.
bool TradeOperate::checkCreationHoldings(EtfFullInfo etf)
{
    const int units = m_pUiDataManager ? m_pUiDataManager->basketSet().units : 1;
    return checkCreationHoldings(std::move(etf), units);
}

bool TradeOperate::checkCreationHoldings(EtfFullInfo etf, int units)
{
    std::map<std::string, CTZDCM_struStockMarketData> fetched = snapshotsIfNotShown(etf);
    return checkCreationHoldings(std::move(etf), units, std::move(fetched));
}

bool TradeOperate::checkCreationHoldings(EtfFullInfo etf, int units,
                                         std::map<std::string, CTZDCM_struStockMarketData> fetched)
{
    // Without a market worker nothing can be priced, so the check fails and the creation is
    // refused.
    if (!m_pMarketOperate)
        return false;
    CreationOrderFigures::HoldingsInputs in;
    in.units = units;
    const BasketSideSet buySide = buySideSet(in.untraded);
    in.limitRule = buySide.limitRule != 0;
    in.szCrossMarket = m_bSZCrossMarket;
    in.crossMarket = m_pMarketOperate->hasOtherMarketComponent(etf, nullptr);
    // the market worker stops at the first Shanghai constituent: the cash line is looked up here
    in.has159900 = CreationOrderFigures::listHasCode(etf, "159900");
    in.hasUnknown = m_pMarketOperate->hasUnknownComponent(etf);
    if (ConfigManager* settings = ConfigManager::instance())
        in.maxRatio = settings->percentSetting1();
    in.etf = std::move(etf);
    WorkerCreationSource source(*m_pMarketOperate, [this] { return refreshedHoldings(); }, std::move(fetched));
    const CreationOrderFigures::HoldingsFigures figures = CreationOrderFigures::checkHoldings(in, source);
    char line[200];
    std::snprintf(line, sizeof line, "申购验券: 篮子市值 = [%.2f], 现金部分 = [%.2f], 缺券市值 = [%.2f], 最高比例 = [%.4f]",
                  figures.value, figures.cash, figures.shortage, in.maxRatio);
    ETF_LOG(zsummer::log4z::LOG_LEVEL_INFO, line);
    return figures.passes;
}

// Sums up classifyComponents in one number: 2 when it reports both markets, otherwise 1 when it
// reports missing ones, otherwise 0, as for an empty list. Both markets win when both are
// reported. sendPurchaseRedem derives the order's trade type from it.
int TradeOperate::componentMarketKind(const std::vector<CTZMD_struETFRedemptionCodeList>& components)
{
    if (components.empty() || !m_pMarketOperate)
        return 0;
    int missing = 0;
    int bothMarkets = 0;
    m_pMarketOperate->classifyComponents(components, &missing, &bothMarkets);
    if (bothMarkets)
        return 2;
    return missing ? 1 : 0;
}

// The manual way in: list, import flag and units are captured once from what is shown, and the
// rest works on that copy. An automatic creation skips this and passes its armed basket, so a
// change of the shown ETF cannot alter it.
void TradeOperate::entrustPurchaseRedem(int tradeType, bool automatic, bool redeemThenSell)
{
    if (!m_pUiDataManager)
        return;
    ArmedBasket basket;
    basket.etf = m_pUiDataManager->currentEtfInfo();
    basket.imported = m_pUiDataManager->basketImported();
    basket.units = m_pUiDataManager->basketSet().units;
    sendPurchaseRedem(tradeType, automatic, redeemThenSell, basket);
}

// Sends one creation (3) or redemption (4). The checks run in the order code, suspension,
// holdings, confirmation; then the request is prepared and sent under one hold of the lock. An
// automatic creation skips the confirmation but not the holdings check. A redemption that was sent
// with redeemThenSell also arms the sale.
void TradeOperate::sendPurchaseRedem(int tradeType, bool automatic, bool redeemThenSell, const ArmedBasket& basket)
{
    if ((tradeType != 3 && tradeType != 4) || !m_pMarketOperate)
        return;
    ConfigManager* settings = ConfigManager::instance();
    const auto switchOn = [settings](unsigned index) { return settings && settings->functionSwitch(index); };
    const bool creation = tradeType == 3;
    const EtfFullInfo& etf = basket.etf;
    const std::string etfCode = fieldText(etf.head.code);
    const OrderEtfScope orderEtf(m_sOrderEtf, etfCode);
    const std::string orderCode = fieldText(etf.head.redemptionCode);
    // an ETF that is not shown (an automatic creation) is priced from the market-data library
    const std::map<std::string, CTZDCM_struStockMarketData> fetched = snapshotsIfNotShown(etf);
    CTZDCM_struStockMarketData etfSnap{};
    const auto fetchedEtf = fetched.find(etfCode);
    bool etfPriced = etfSnapshot(etfCode.c_str(), &etfSnap);
    // The market worker's snapshot comes first and the fetched one fills in. With neither, the
    // kind counts as 0 and the suspension test is skipped.
    if (!etfPriced && fetchedEtf != fetched.end()) {
        etfSnap = fetchedEtf->second;
        etfPriced = true;
    }
    const int type = CreationOrderFigures::tradeType(creation, etf.head.fundKind, componentMarketKind(etf.components),
                                                     etfPriced ? etfSnap.kind : 0);
    // Widened before the multiplication: 3,000 units of 900,000 shares make 2,700,000,000, more
    // than 32 bits can hold with a sign.
    const std::int64_t shares = static_cast<std::int64_t>(etf.head.unit) * basket.units;

    if (orderCode.empty()) {
        messageBox(QStringLiteral("找不到ETF申赎代码！"), QMessageBox::Ok);
        return;
    }
    m_bSZCrossMarket = switchOn(SwitchSzCrossMarket);
    if (etfPriced && CTZ_MarketManager::GetStockMarketStatus(&etfSnap) == PriceStateSuspended) {
        messageBox(QStringLiteral("停牌股票，不允许发单！"), QMessageBox::Ok);
        return;
    }
    // Comes before the confirmation, so the user is not asked about a creation that would be
    // refused anyway.
    if (creation && switchOn(SwitchCreationHoldingsCheck) && !checkCreationHoldings(etf, basket.units, fetched)) {
        messageBox(QStringLiteral("超过预先设置最高现金替代比例！"), QMessageBox::Ok);
        return;
    }
    if (switchOn(SwitchCreationConfirm) && !automatic) {
        // the creation/redemption code has no name of its own: the ETF's is shown
        QString etfName = m_pMarketOperate->stockName(etfCode.c_str());
        if (etfName.isEmpty())
            etfName = m_pMarketOperate->stockName(orderCode.c_str());
        const QByteArray name = win32::toGbk(etfName);
        bool confirmed = false;
        if (creation) {
            CreationOrderFigures::ConfirmationInputs in;
            in.etf = etf;
            in.units = basket.units;
            in.szCrossMarket = m_bSZCrossMarket;
            in.crossMarket = m_pMarketOperate->hasOtherMarketComponent(etf, nullptr);
            in.has159900 = CreationOrderFigures::listHasCode(etf, "159900");
            WorkerCreationSource source(*m_pMarketOperate, [this] { return refreshedHoldings(); }, fetched);
            const CreationOrderFigures::ConfirmationFigures figures = CreationOrderFigures::confirmation(in, source);
            confirmed = confirmEntrust(6, 0, shares, 0, orderCode.c_str(), name.constData(), figures.cashRatio(),
                                       figures.cashNeeded);
        } else {
            confirmed = confirmEntrust(7, 0, shares, 0, orderCode.c_str(), name.constData(), 0, 0);
        }
        if (!confirmed)
            return;
    }

    bool allocated = false;
    bool prepared = false;
    std::int64_t key = -1;
    CTZStockReqFun0200 request{};
    {
        RecursiveLock lock(m_mtxTradeData);
        CTZStockReqFun0200* buffer = nullptr;
        allocated = CTZ_TradeManager::AllocEntrustMemory(buffer, 1, GetReqFun0200Ptr(), GetReqFun0200MaxNum()) && buffer;
        if (allocated) {
            SetReqFun0200Ptr(buffer);
            SetReqFun0200Num(1);
            // The buffer may be a reused one that still carries an earlier order's fields.
            std::memset(buffer, 0, sizeof *buffer);
            // The price of 10000 stands for 1.0000 and does not depend on what the ETF costs. With
            // the cross-market switch on, the order goes as a limit order with settle flag '1',
            // otherwise as type 14 with flag '2'; the two must change together.
            prepared = PrepareData0200(buffer, orderCode.c_str(),
                                       CTZ_TradeManager::MarketExchangeToTradeExchange(etf.head.market), type,
                                       m_bSZCrossMarket ? PriceTypeLimit : PriceTypeCreationRedemption, 10000, shares)
                       != 0;
            if (prepared) {
                buffer->settleFlag = m_bSZCrossMarket ? '1' : '2';
                // Copied while the lock is held, because the log line is written after its
                // release, when the shared buffer may be in use again.
                request = *buffer;
                key = SendEntrustRequest(m_hWnd);
            }
        }
    }
    // the boxes wait for the user: the trade data are not held meanwhile
    if (!allocated) {
        messageBox(QStringLiteral("entrustPurchaseRedem委托下单，申请内存失败！"), QMessageBox::Ok);
        return;
    }
    if (!prepared) {
        messageBox(QStringLiteral("获取股东代码失败！"), QMessageBox::Ok);
        return;
    }
    const bool sent = key >= 0;
    if (!sent) {
        const QString text = creation ? QStringLiteral("发送申购委托失败！") : QStringLiteral("发送赎回委托失败！");
        messageBox(text, QMessageBox::Ok);
        ETF_LOG(zsummer::log4z::LOG_LEVEL_ERROR, etfLine(creation ? "申购ETF[%s]发送委托失败" : "赎回ETF[%s]发送委托失败", etfCode));
        // nothing went out: the log says so instead of listing an order that was never sent
        writeLog(KindSent, "%s", text.toUtf8().constData());
    } else {
        addEntrustRequestId(key);
    }
    if (creation) {
        if (sent)
            logEntrustRequests(&request, 1);
        clearSellHistory();
        if (settings)
            settings->notifyBatchSet();
        return;
    }
    if (redeemThenSell)
        writeLog(4, "界面操作：赎 + 卖");
    if (sent)
        logEntrustRequests(&request, 1);
    clearSellHistory();
    if (!redeemThenSell || !sent)
        return;
    {
        RecursiveLock lock(m_mtxLists);
        m_setRedeemSoldCode.clear();
        m_vRedemEntrustNo.clear();
    }
    m_mapWaitLog.erase("redeemSell");
    // handleOrderAnswer recognises this redemption's answer by the key, and only then files its
    // entrust number. The basket is copied too, so the sale stays with what was redeemed when the
    // user selects another ETF.
    m_nRedeemSellReqKey = key;
    m_redeemSellBasket = basket;
    {
        RecursiveLock lock(m_mtxLists);
        m_sRedeemSellEtf = etfCode;
    }
    m_bFlagRedeemSell = true;
    m_bRedeemSellBusy = false;
    // A second redeem-then-sell takes over from the first. Its timers must stop before their ids
    // are overwritten, or they would tick on with nothing left to stop them by.
    if (m_nRedeemSellTimeoutTimer)
        killTimer(m_nRedeemSellTimeoutTimer);
    if (m_nRedeemSellTimer)
        killTimer(m_nRedeemSellTimer);
    // A look every 200 ms for 5000 ms allows about 25 looks. Then the time-out ends the follow-up
    // with whatever was sold by that time.
    m_nRedeemSellTimeoutTimer = startTimer(RedeemSellTimeoutMs, Qt::CoarseTimer);
    m_nRedeemSellTimer = startTimer(RedeemSellIntervalMs, Qt::CoarseTimer);
}

// False means that no fills are known at all; true with an empty map means that none belong to
// these numbers. Fills of one code are added up: 300 and 200 leave one record with 500, whose
// other fields, the status among them, come from the first fill.
bool TradeOperate::collectFills(const std::vector<std::string>& entrustNumbers,
                                std::map<std::string, CTZStockAnsFun0306>& out)
{
    out.clear();
    RecursiveLock lock(m_mtxTradeData);
    GetBusinessData(true);
    // the fills are read from the latest answer: ask for the next one, so that the following
    // look sees the fills of the meantime even with no fills tab open
    ReqBusinessData(m_hWnd, 0, '1');
    if (!m_pStockAnsFun0306 || m_nStockAnsFun0306 <= 0)
        return false;
    // A set, because each fill of the day is looked up in it.
    const std::set<std::string> wanted(entrustNumbers.begin(), entrustNumbers.end());
    for (int i = 0; i < m_nStockAnsFun0306; ++i) {
        const CTZStockAnsFun0306& fill = m_pStockAnsFun0306[i];
        if (!wanted.count(fieldText(fill.contractNo)))
            continue;
        const std::string code = fieldText(fill.code);
        const auto found = out.find(code);
        if (found == out.end())
            out.emplace(code, fill);
        else
            found->second.fillQty += fill.fillQty;
    }
    return true;
}

// Compares by ETF code and removes each entry that matches. It is called both with m_mtxLists held
// and without, which the recursive mutex permits.
void TradeOperate::forgetAutoPurchase(const std::string& etfCode)
{
    RecursiveLock lock(m_mtxLists);
    const auto same = [&](const ArmedBasket& b) { return fieldText(b.etf.head.code) == etfCode; };
    m_vAutoPurchaseBaskets.erase(std::remove_if(m_vAutoPurchaseBaskets.begin(), m_vAutoPurchaseBaskets.end(), same),
                                 m_vAutoPurchaseBaskets.end());
}

void TradeOperate::forgetAutoEntrusts(const ArmedBasket& basket)
{
    RecursiveLock lock(m_mtxLists);
    const auto removeAll = [](auto& list, const auto& gone) {
        for (const auto& item : gone)
            list.erase(std::remove(list.begin(), list.end(), item), list.end());
    };
    removeAll(m_vAutoEntrustReqId, basket.requestKeys);
    removeAll(m_vAutoEntrustNo, basket.entrustNumbers);
}

std::vector<TradeOperate::ArmedBasket> TradeOperate::autoPurchaseBaskets() const
{
    RecursiveLock lock(m_mtxLists);
    return m_vAutoPurchaseBaskets;
}

// Direct orders have their numbers from the answers. In task mode the store knows the orders, so
// the numbers are read from each position of the basket, and a position without records adds
// nothing. An empty result means that the orders are not known yet.
std::vector<std::string> TradeOperate::autoPurchaseEntrustNumbers(const ArmedBasket& basket)
{
    if (!ConfigManager::instance() || !ConfigManager::instance()->functionSwitch(SwitchTaskMode))
        return basket.entrustNumbers;
    std::vector<std::string> numbers;
    const std::string transaction = OemSetManager::etfTransactionId();
    for (const QString& id : basket.positions) {
        auto** records = reinterpret_cast<char**>(&m_pComEntrustInfo);
        // The old array is released before the call writes a new pointer over it, or it could no
        // longer be freed. The count is reset with it, so a failed call leaves no old number
        // behind.
        TZ_COMPOS_ReleasePtr(records, 1);
        m_nComEntrustInfo = 0;
        if (!TZ_COMPOS_GetAllComTradeEntrustInfo_1(transaction, id.toStdString(), records, &m_nComEntrustInfo)
            || !m_pComEntrustInfo || m_nComEntrustInfo <= 0)
            continue;
        const auto* orders = static_cast<const ComTradeOrderRecord*>(m_pComEntrustInfo);
        for (int i = 0; i < m_nComEntrustInfo; ++i)
            numbers.push_back(fieldText(orders[i].contractNo));
    }
    return numbers;
}

CreationOrderFigures::FillInputs TradeOperate::fillInputs(const ArmedBasket& basket,
                                                          const std::map<std::string, CTZStockAnsFun0306>& fills)
{
    CreationOrderFigures::FillInputs in;
    in.etf = basket.etf;
    in.units = basket.units;
    // One call serves two ends: it returns the buy side and fills in.untraded on the way.
    in.useStock = buySideSet(in.untraded).useStock != 0;
    in.szCrossMarket = m_bSZCrossMarket;
    in.crossMarket = m_pMarketOperate && m_pMarketOperate->hasOtherMarketComponent(basket.etf, nullptr);
    in.fills = fills;
    if (ConfigManager* settings = ConfigManager::instance()) {
        in.byRatio = settings->functionSwitch(SwitchAutoPurchaseRatio);
        in.ratio = settings->percentSetting2();
    }
    return in;
}

// The timers look again and again, so a line is written only when it differs from the last one
// under the same name. Erasing the name from the map makes the next line count as new. File and
// line come from the caller, as the ETF_LOG macro would name this place.
void TradeOperate::logWaitState(const std::string& loop, int level, const std::string& text, const char* file,
                                int line)
{
    std::string& last = m_mapWaitLog[loop];
    if (last == text)
        return;
    last = text;
    etfWrite(level, text, file, line);
}

// Empty for the ETF on show, whose prices the market worker keeps; otherwise it holds what was
// found for the ETF itself and its constituents. checkAutoPurchase reads a non-empty map as the
// sign that the basket is not on show. A missing market worker or UI data gives an empty map too.
std::map<std::string, CTZDCM_struStockMarketData> TradeOperate::snapshotsIfNotShown(const EtfFullInfo& etf)
{
    const std::string code = fieldText(etf.head.code);
    if (!m_pMarketOperate || !m_pUiDataManager || fieldText(m_pUiDataManager->currentEtfHead().code) == code)
        return {};
    std::vector<std::string> codes{code};
    for (const auto& item : etf.components)
        codes.push_back(fieldText(item.code));
    return m_pMarketOperate->snapshotsOf(codes);
}

// One look at each armed basket: find its entrust numbers, add up their fills, let countFills
// judge them and send the creation if it triggers. A basket that is not ready is passed over, so
// it does not hold up the others. True comes only when no ETF is armed any more, and then flag,
// lists and timer are cleared; false leaves the timer running.
bool TradeOperate::checkAutoPurchase()
{
    using namespace zsummer::log4z;
    const std::string loop = "autoPurchase";
    if (!m_bFlagAutoPurchase) {
        logWaitState(loop, LOG_LEVEL_ERROR, "m_bFlagAutoPurchase == FALSE", __FILE__, __LINE__);
        return false;
    }
    if (!m_pMarketOperate)
        return false;
    // Walks a copy, because firing removes entries from the list and a box during the send may let
    // another tick change it.
    for (const ArmedBasket& basket : autoPurchaseBaskets()) {
        const std::string code = fieldText(basket.etf.head.code);
        // a box of an earlier creation lets the next tick run meanwhile: it may have taken this one
        if (!code.empty() && !m_setAutoPurchaseEtf.contains(QString::fromStdString(code)))
            continue;
        if (code.empty()) {
            logWaitState(loop, LOG_LEVEL_ERROR, "strCode.IsEmpty()", __FILE__, __LINE__);
            return false;
        }
        // each armed basket waits on its own: its lines are written when they change
        const std::string basketLoop = loop + ':' + code;
        CTZMD_struETFRedemptionHead head{};
        std::vector<CTZMD_struETFRedemptionCodeList> listed;
        if (!m_pMarketOperate->getEtfInfo(code.c_str(), &head, listed) || listed.empty()) {
            logWaitState(basketLoop, LOG_LEVEL_ERROR, etfLine("未达到触发自动申购的条件！ETF代码 = [%s]", code), __FILE__,
                         __LINE__);
            continue;
        }
        const std::vector<std::string> numbers = autoPurchaseEntrustNumbers(basket);
        // this basket's orders are not answered yet: the others need not wait for them
        if (basket.ordersSent && numbers.empty()) {
            logWaitState(basketLoop, LOG_LEVEL_ERROR,
                         "m_bFlagEntrustState && vAutoEntrustNo.empty(), vAutoEntrustNo中元素数量 = [0]", __FILE__,
                         __LINE__);
            continue;
        }
        std::map<std::string, CTZStockAnsFun0306> fills;
        // No fills are known for the account at all, so the remaining baskets could not do better
        // and the whole look ends here.
        if (!collectFills(numbers, fills)) {
            logWaitState(loop, LOG_LEVEL_ERROR, "m_nStockAnsFun0306 <= 0 || m_pStockAnsFun0306 == NULL", __FILE__,
                         __LINE__);
            return false;
        }
        m_mapWaitLog.erase(loop);
        CreationOrderFigures::FillInputs in = fillInputs(basket, fills);
        // a basket bought while another is shown now: the market worker keeps none of its prices
        std::map<std::string, CTZDCM_struStockMarketData> fetched = snapshotsIfNotShown(basket.etf);
        in.everyPriced = !fetched.empty();
        WorkerCreationSource source(*m_pMarketOperate, [this] { return refreshedHoldings(); }, std::move(fetched));
        std::vector<std::pair<int, std::string>> lines;
        // The lines are collected first and written below, because whether they are written
        // depends on all of them together.
        const CreationOrderFigures::FillCount count = CreationOrderFigures::countFills(
            in, source, [&lines](int level, const std::string& text) { lines.emplace_back(level, text); });
        // Outcome and lines joined make the mark of this look. If it equals the last one, nothing
        // is logged, so a basket that waits for minutes writes its lines once and again only when
        // a figure in them moves.
        std::string tick = count.triggered ? "1" : "0";
        for (const auto& line : lines)
            tick += line.second + '\n';
        const bool changed = m_mapWaitLog[basketLoop] != tick;
        m_mapWaitLog[basketLoop] = tick;
        for (std::size_t i = 0; changed && i < lines.size(); ++i)
            ETF_LOG(lines[i].first, lines[i].second);
        if (!count.triggered) {
            if (changed)
                ETF_LOG(LOG_LEVEL_ERROR, etfLine("未达到触发自动申购的条件！ETF代码 = [%s]", code));
            continue;
        }
        // Forgotten so that the first look is logged again if the same ETF is armed later.
        m_mapWaitLog.erase(basketLoop);
        // firing takes off this basket's own positions, keys and numbers only
        for (const QString& id : basket.positions)
            removeAutoPurchasePosition(m_hWnd, id);
        forgetAutoEntrusts(basket);
        ETF_LOG(LOG_LEVEL_INFO, etfLine("触发自动申购！ETF代码 = [%s]", code));
        // disarmed before it is sent, so that a tick during a box of the send cannot send it again
        m_setAutoPurchaseEtf.remove(QString::fromStdString(code));
        {
            RecursiveLock lock(m_mtxLists);
            forgetAutoPurchase(code);
        }
        sendPurchaseRedem(3, true, false, basket);
    }
    // Some ETF still waits, or was armed during a box of the send, so flag, lists and timer stay.
    if (!m_setAutoPurchaseEtf.isEmpty())
        return false;
    m_bFlagAutoPurchase = false;
    {
        RecursiveLock lock(m_mtxLists);
        m_vAutoEntrustNo.clear();
        m_vAutoEntrustReqId.clear();
        m_vAutoPurchaseBaskets.clear();
    }
    if (m_nAutoPurchaseTimer)
        killTimer(m_nAutoPurchaseTimer);
    m_nAutoPurchaseTimer = 0;
    return true;
}

int TradeOperate::deliveredComponentCount(const EtfFullInfo& etf)
{
    // '0' shares only and '1' cash allowed are handed over as shares; the other flags settle in cash
    int count = 0;
    // The conditional covers the whole expression before it: an item adds 1 only with one of the
    // two flags and a quantity above 0, otherwise 0.
    for (const auto& item : etf.components)
        count += (item.cashFlag == '0' || item.cashFlag == '1') && item.quantity > 0 ? 1 : 0;
    return count;
}

// Waits in stages: for the redemption's entrust number, for fills, and for the fill of the
// redemption code itself to have the normal status. Only then does entrustBasket sell what the
// fills delivered. Each tick that finds a stage open returns, and the next one starts from the
// beginning.
void TradeOperate::checkRedeemSell()
{
    using namespace zsummer::log4z;
    if (!m_bFlagRedeemSell || m_bRedeemSellBusy)
        return;
    const EtfFullInfo& etf = m_redeemSellBasket.etf;
    if (fieldText(etf.head.code).empty())
        return;
    const std::vector<std::string> numbers = redemptionEntrustNumbers();
    if (numbers.empty())
        return;
    // A question inside entrustBasket lets this timer tick again. The flag turns such a tick away,
    // so the same constituents are not sold twice; each way out below resets it.
    m_bRedeemSellBusy = true;
    std::map<std::string, CTZStockAnsFun0306> delivered;
    if (!collectFills(numbers, delivered)) {
        logWaitState("redeemSell", LOG_LEVEL_INFO, "m_nStockAnsFun0306 <= 0 || m_pStockAnsFun0306 == NULL", __FILE__,
                     __LINE__);
        m_bRedeemSellBusy = false;
        return;
    }
    m_mapWaitLog.erase("redeemSell");
    const auto redemption = delivered.find(fieldText(etf.head.redemptionCode));
    const char status = redemption == delivered.end() ? '\0' : redemption->second.status;
    if (status != STOCK_FILL_NORMAL) {
        m_bRedeemSellBusy = false;
        return;
    }
    entrustBasket(2, delivered, true, false);
    m_bRedeemSellBusy = false;
    // the sale may have ended it meanwhile (its questions let the time-out run)
    if (!m_bFlagRedeemSell)
        return;
    // With 50 constituents in the head and 3 of them settled in cash, 47 sold codes are enough to
    // end the sale. Until then the timer goes on and later looks sell what is still missing.
    int sold = 0;
    {
        RecursiveLock lock(m_mtxLists);
        sold = m_setRedeemSoldCode.size();
    }
    // the constituents that come as cash are never sold: once the others are, all is sent
    if (sold >= std::min<int>(m_redeemSellBasket.etf.head.componentCount, deliveredComponentCount(m_redeemSellBasket.etf)))
        endRedeemSell(true);
}

// Used by each end of the sale and able to run twice, since zeroed timer ids are skipped.
// m_redeemSellBasket stays filled, because endRedeemSell reads its code afterwards for the log
// line.
void TradeOperate::resetRedeemSell()
{
    if (m_nRedeemSellTimer)
        killTimer(m_nRedeemSellTimer);
    if (m_nRedeemSellTimeoutTimer)
        killTimer(m_nRedeemSellTimeoutTimer);
    m_nRedeemSellTimer = 0;
    m_nRedeemSellTimeoutTimer = 0;
    m_bFlagRedeemSell = false;
    m_bRedeemSellBusy = false;
    m_nRedeemSellReqKey = -1;
    m_mapWaitLog.erase("redeemSell");
    RecursiveLock lock(m_mtxLists);
    m_setRedeemSoldCode.clear();
    m_vRedemEntrustNo.clear();
    m_sRedeemSellEtf.clear();
}

// Reads the redemption's ETF from m_sRedeemSellEtf, which is kept under m_mtxLists, and not from
// m_redeemSellBasket, which is written without that lock.
QStringList TradeOperate::armedFollowUps() const
{
    QStringList armed;
    RecursiveLock lock(m_mtxLists);
    for (const ArmedBasket& basket : m_vAutoPurchaseBaskets)
        armed << QStringLiteral("买+申 ") + QString::fromStdString(fieldText(basket.etf.head.code));
    if (m_bFlagRedeemSell && !m_sRedeemSellEtf.empty())
        armed << QStringLiteral("赎+卖 ") + QString::fromStdString(m_sRedeemSellEtf);
    return armed;
}

// Each dropped follow-up goes to both logs: the operation log that the user sees and the
// diagnostic one.
void TradeOperate::logDroppedFollowUps(const QStringList& dropped)
{
    for (const QString& followUp : dropped) {
        const std::string line = "关闭窗口，终止未完成的" + followUp.toStdString();
        writeLog(KindSent, "%s", line.c_str());
        ETF_LOG(zsummer::log4z::LOG_LEVEL_INFO, line);
    }
}

// Reached with true when all deliverable constituents went out, and with false from the time-out.
// Orders that were already sent are not withdrawn in either case.
void TradeOperate::endRedeemSell(bool allSent)
{
    resetRedeemSell();
    const std::string code = fieldText(m_redeemSellBasket.etf.head.code);
    if (!code.empty())
        ETF_LOG(zsummer::log4z::LOG_LEVEL_INFO,
                etfLine(allSent ? "ETF[%s]赎加卖篮子卖出已全部发单完毕" : "ETF[%s]赎加卖超时，终止篮子自动卖出", code));
}

void TradeOperate::stopRedeemSale(const std::vector<std::string>& unsold, const char* reason)
{
    // The sale may have ended already, for example by the time-out during a box of the failed
    // send; that end wrote its own line.
    if (!m_bFlagRedeemSell)
        return;
    std::string codes;
    // Joins the codes with commas and without a leading one, as in 600000,600001.
    for (const std::string& code : unsold)
        codes += (codes.empty() ? "" : ",") + code;
    const std::string line = etfLine("ETF[%s]赎加卖篮子卖出未发出，终止篮子自动卖出，未卖出：%s",
                                     fieldText(m_redeemSellBasket.etf.head.code), codes)
                             + "（" + reason + "）";
    // ended here, so that the time-out does not report it again
    resetRedeemSell();
    ETF_LOG(zsummer::log4z::LOG_LEVEL_ERROR, line);
    writeLog(KindSent, "%s", line.c_str());
}
