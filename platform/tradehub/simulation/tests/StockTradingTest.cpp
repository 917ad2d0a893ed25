/*
 * Drives the stock trading and market-data objects end to end against the simulated exchange and
 * checks what comes back byte by byte. A request goes out through a trade or market object with a
 * window handle. The exchange's answer arrives at that window as a posted message carrying an
 * AnswerHead, and a Get call on the object then loads the records, which are read at fixed offsets
 * and compared with the exchange's own book. The exchange, the kept answers and the refresh
 * publisher are process-wide, so the fixture resets them before each test. Trading tests keep a
 * fixed order: log in, load the accounts with ready(), send, await the answer of that key, then
 * read the records.
 */
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/log/CTZLogBook.h"
#include "platform/log/Log.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "include/ETFRecords.h"
#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/CTradeRefreshPublisher.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/tradehub/simulation/CSimStockFunctions.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include "DemoAccountLogin.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window that keeps a copy of every trade and market answer head posted to it.
class AnswerWindow : public QWidget
{
public:
    // Heads in order of arrival, so back() is the latest one and a search from the front finds the
    // oldest match. Nothing removes them: a test that waits for a further answer compares counts
    // or keys instead of testing for emptiness.
    std::vector<AnswerHead> trade;
    std::vector<AnswerHead> market;

    HWND handle() { return win32::handleOf(this); }

    // Counts the answers of one function since the window was made, whatever their request key or
    // result. Posts caused by the automatic refresh count as well as direct answers, which is why
    // the refresh tests take a count first and wait for it to rise.
    int tradeCount(int functionId) const
    {
        int n = 0;
        for (const AnswerHead& h : trade)
            n += h.id == functionId ? 1 : 0;
        return n;
    }

protected:
    // Receives the posted answers while the event loop runs, so nothing is recorded until a test
    // processes events. Returning true tells Qt that the message is dealt with; any other message
    // returns false and takes its normal way through the widget.
    bool nativeEvent(const QByteArray& type, void* message, long* result) override
    {
        auto* msg = static_cast<MSG*>(message);
        // The type is compared first and the || stops there on a mismatch, so message is read as a
        // MSG only when Qt says that it is one.
        if (type != "windows_generic_MSG" || (msg->message != WM_TRADE_ANSWER && msg->message != WM_MARKET_ANSWER))
            return false;
        AnswerHead head;
        // wParam carries the address of the head, not the head itself. Copying the bytes here
        // means that the kept heads do not depend on that memory once the message has been
        // handled.
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
        (msg->message == WM_TRADE_ANSWER ? trade : market).push_back(head);
        *result = 1;
        return true;
    }
};

// A trade object whose order requests are freed with it, as the modules free theirs.
class OwningTrade : public CTZTradeNormal
{
public:
    // The request buffer must come from new[] or be null, since it is freed here with delete[]. A
    // test that replaces the buffer by hand frees the old one first, and one that frees it without
    // a replacement must set the pointer to null.
    ~OwningTrade() override { delete[] m_pEntrustReq; }
};

// Reads a value of type T at a byte offset of a record. Many offsets used below, such as 191, 207
// or 247, are not aligned for an 8-byte value; memcpy handles that, where a cast pointer would be
// undefined behaviour. T must be trivially copyable, and offset plus sizeof(T) must stay inside
// the record.
template <typename T>
T at(const void* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// Reads a fixed-width text field. strnlen stops at the first zero byte or at the width, so a field
// filled to its last byte without a terminator is still read correctly and never past its end. The
// bytes come back as stored, so Chinese text has to go through utf8() before it is compared.
std::string textAt(const void* record, std::size_t offset, std::size_t width)
{
    const char* p = static_cast<const char*>(record) + offset;
    return std::string(p, strnlen(p, width));
}

// The records hold Chinese text as GBK while the literals it is compared with here are UTF-8.
// Codes, account numbers and entrust numbers are plain ASCII, which is the same in both, and are
// compared without this step.
std::string utf8(const std::string& gbk)
{
    return win32::gbkToUtf8(gbk);
}

// Gives each test a freshly reset exchange, a running trade connection and the helpers that move
// simulated time. The exchange does not move by itself in the default mode: a test that waits
// without ticking would wait for an answer that cannot come.
class StockTradingTest : public SnapshotFixture
{
protected:
    void SetUp() override
    {
        SnapshotFixture::SetUp();
        // Times of day are written as hhmmssmmm, so 93000000 is 09:30:00.000, the start of
        // continuous trading. The reset comes before the trade connection starts, so that its site
        // already exists on the exchange.
        resetExchange(93000000);
        // The router's answers and the publisher outlive a test. Without clearing them, a Get call
        // that reads the latest answer could return the orders or holdings of the test before, and
        // windows that are gone could still be known as askers.
        CTradeFunctionRouter::instance().answers().clear();
        CTradeRefreshPublisher::instance().clear();
        CSimStockFunctions::install();
        ASSERT_EQ(TZ_DCTradeStart(), 0);
    }

    // Takes things down in the reverse order of SetUp: the trade connection first, then the
    // exchange and market fixture it was started on.
    void TearDown() override
    {
        TZ_DCTradeStop();
        SnapshotFixture::TearDown();
    }

    // The market sites of the fixture and one trade site, starting at a time of day.
    void resetExchange(int startTime)
    {
        // Sites and start time are replaced and the other settings of the exchange stay as they
        // are, so a data folder set earlier survives this call. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        ASSERT_TRUE(ResetExchangeWithTradeSite(TestSites(), SITE_DELAY_MS, startTime));
    }

    // One turn: in deterministic mode the exchange steps on this thread; in live mode its own
    // thread runs and only the clock moves on here.
    void tick()
    {
        // Each turn moves the clock 5 ms but sleeps at least 0.2 ms of real time, so the clock
        // runs at most 25 times as fast as real time. The sleep leaves the exchange's thread and
        // the connection's worker room to run.
        if (m_live) {
            m_clock.advance(5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } else {
            Step(5);
        }
        // Answers are posted as window messages, so they reach AnswerWindow only here. Each turn
        // therefore moves the exchange first and then lets the windows hear of it.
        testkit::processEvents();
    }

    // Moves on in whole turns of 5 ms, so the time is rounded up: 20 gives four turns, and 12
    // would give three.
    void advance(int ms)
    {
        for (int done = 0; done < ms; done += 5)
            tick();
    }

    // Steps until the condition holds, the trade connection's worker running on its own thread.
    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 8000)
    {
        // The condition is tested before each turn, so one that already holds costs no simulated
        // time, and once more after the last turn. The default of 8000 ms allows 1600 turns. A
        // timeout only returns false; reporting it is up to the caller.
        for (int done = 0; done < maxMs; done += 5) {
            if (condition())
                return true;
            tick();
        }
        return condition();
    }

    // The same while the trade connection's worker runs its refresh on its own thread: the
    // simulated time moves on as the real time passes, so that the worker gets its turns.
    bool refreshUntil(const std::function<bool()>& condition)
    {
        // Here the turn is taken inside the polled condition, so each poll moves the simulation by
        // 5 ms before it looks, even when the condition held from the start. The limit is real
        // time, unlike the simulated limit of advanceUntil.
        return testkit::processEventsUntil(
            [&] {
                tick();
                return condition();
            },
            // generous: on a busy machine the simulated time, moved on by these turns, runs slowly
            std::chrono::milliseconds(60000));
    }

    // Logs the demo normal account in, with the automatic refresh the login library asks for.
    int login()
    {
        // The shared login helper waits through advanceUntil, so the same code serves the stepped
        // and the live mode. The returned id is the trade server's, the one that the trade objects
        // later carry as m_nTradeServerId.
        DemoAccountLogin login = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        // The array has ten places, five of them filled. The 5 passed with it keeps the zeros
        // behind them out of the list. The call needs the account record, so it can only follow
        // the login.
        int refresh[10] = {110306, 110304, 110302, 110301, 110303};
        TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&login.account), TZDCTRADE_NORMAL, refresh, 5);
        return login.serverId;
    }

    // A trade object with its account and shareholder accounts loaded.
    void ready(CTZTradeNormal& trade)
    {
        // Needs login() first, as before it GetTradeAccountInfo returns 0. The shareholder
        // accounts can arrive later than the login, so the wait goes on until the Shanghai one is
        // found; without a shareholder account on the exchange of an order PrepareData0200 returns
        // 0.
        ASSERT_EQ(trade.GetTradeAccountInfo(), 1);
        ASSERT_TRUE(advanceUntil([&] { return trade.GetOperatorHolder(TRADE_EXCHANGE_SH) == 1; }));
    }

    // Turns the simulation until the window holds a head of this function and, unless the key is
    // negative, of this request. The search starts at the oldest head, so an answer that has
    // already arrived is returned at once. Without a key that may be an answer to an earlier
    // request. After a timeout the failure is recorded here and a zeroed head comes back, whose
    // result also reads 0.
    AnswerHead await(AnswerWindow& window, int functionId, std::int64_t key = -1)
    {
        AnswerHead found{};
        const bool ok = advanceUntil([&] {
            for (const AnswerHead& h : window.trade)
                if (h.id == functionId && (key < 0 || h.requestKey == key)) {
                    found = h;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE(ok) << "no answer of " << functionId;
        return found;
    }

    // Places one order through the object and returns its entrust number ("" when refused).
    std::string order(CTZTradeNormal& trade, AnswerWindow& window, const char* code, int exchange,
                      std::int64_t price, std::int64_t quantity, int priceType = 1, std::string* refusal = nullptr)
    {
        // The buffer is replaced for each order, so m_pEntrustReq holds the last order sent until
        // the next call. Count and capacity are set together with the pointer because they
        // describe it.
        delete[] trade.m_pEntrustReq;
        trade.m_pEntrustReq = new CTZStockReqFun0200[1];
        trade.m_nEntrustReqCount = trade.m_nEntrustReqCapacity = 1;
        // The fourth argument is the trade type, here 1 for a buy. Prices are whole
        // ten-thousandths: 72800 stands for 7.28. The return value counts the prepared requests,
        // and 0 means that none could be made.
        EXPECT_EQ(trade.PrepareData0200(trade.m_pEntrustReq, code, exchange, 1, priceType, price, quantity), 1);
        const std::int64_t key = trade.SendEntrustRequest(window.handle());
        // A key of 0 or less means that nothing was sent. The upper bound keeps the key inside a
        // signed 32-bit integer: the largest one allowed is 2147483647.
        EXPECT_GT(key, 0);
        EXPECT_LT(key, std::int64_t(1) << 31);
        const AnswerHead head = await(window, TRADE_FUNC_STOCK_ENTRUST, key);
        // There are two levels of result. The head says whether the request as a whole was
        // answered, while the number at the start of each record says whether that order was
        // taken. An order refused for lack of cash still has 0 in the head and -1 in its record.
        // The unary plus hands the macro a copy of the value and not a reference to the field.
        EXPECT_EQ(+head.result, 0) << "the broker took the request";
        EXPECT_EQ(trade.GetEntrustAns(key), 1);
        if (trade.m_nEntrustAnsCount != 1 || !trade.m_pEntrustAns)
            return std::string();
        // An answer record starts with the result at 0, followed by the GBK refusal text at 4 and
        // the entrust number at 100. The text is copied out whatever the result, while the number
        // is returned only when the result is 0.
        const void* answer = trade.m_pEntrustAns;
        if (refusal)
            *refusal = utf8(textAt(answer, 4, 96));
        return at<std::int32_t>(answer, 0) == 0 ? textAt(answer, 100, 24) : std::string();
    }

    // Chooses how tick() moves time. It may be true only while the exchange's own thread runs: set
    // it after start() and clear it after stop(), or this thread would step an exchange that
    // another thread is running, or wait for one that nobody moves.
    bool m_live = false;

    // Looks an instrument up by its market number: 0 for Shenzhen, 1 for Shanghai, 8 for Hong
    // Kong. Orders use another numbering, in which Shanghai is exchange 2, so 600000 is found here
    // with 1 but ordered with 2. An unknown code gives a default-made record, without an error.
    static sim::Instrument instrument(const std::string& code, int market)
    {
        sim::Instrument in;
        sim::SimExchange::instance().findInstrument(code, market, in);
        return in;
    }
};

TEST_F(StockTradingTest, AccountTableBeforeAndAfterTheLogin)
{
    // This object is asked before any login. It must report the absence by its return values (0
    // accounts, index and server id -1, a null table) and refuse both sending and preparing, so
    // that a module can be opened before the user has logged in.
    OwningTrade fresh;
    EXPECT_EQ(fresh.GetTradeAccountInfo(), 0);
    EXPECT_EQ(fresh.m_pAccountInfo, nullptr);
    EXPECT_EQ(fresh.m_nCurAccountIndex, -1);
    EXPECT_EQ(fresh.m_nTradeServerId, -1);
    AnswerWindow window;
    EXPECT_LT(fresh.ReqHoldData(window.handle()), 0) << "no account, no request";
    CTZStockReqFun0200 request;
    EXPECT_EQ(fresh.PrepareData0200(&request, "600000", 2, 1, 1, 72800, 100), 0);

    const int server = login();
    OwningTrade trade;
    ready(trade);
    ASSERT_NE(trade.m_pAccountInfo, nullptr);
    EXPECT_EQ(trade.m_nCurAccountIndex, 0);
    EXPECT_GE(trade.m_nTradeServerId, 1);
    EXPECT_EQ(trade.m_nTradeServerId, server);
    // The record holds the account twice: as text at 24 and as a number at 216. Both must agree
    // with what the login helper wrote into the account.
    const CTZTradeAccountEntry& entry = trade.m_pAccountInfo[trade.m_nCurAccountIndex];
    ASSERT_NE(entry.account, nullptr);
    EXPECT_EQ(entry.accountCount, 1);
    EXPECT_EQ(textAt(entry.account, 24, 16), "880001");
    EXPECT_EQ(at<std::int32_t>(entry.account, 216), 880001);
    ASSERT_GE(entry.holderCount, 2);
    // The order of the shareholder accounts is not part of the check, so the whole list is
    // searched for the Shanghai one (exchange 2).
    bool sh = false;
    for (int i = 0; i < entry.holderCount; ++i)
        sh = sh || (entry.holders[i].exchange == 2 && textAt(&entry.holders[i], 44, 16) == "A880001001");
    EXPECT_TRUE(sh);
    EXPECT_EQ(CTZ_TradeManager::CheckTradeServerLinkStatus(server), 1);
    // An id that no server has gives 0, the same as a link that is down.
    EXPECT_EQ(CTZ_TradeManager::CheckTradeServerLinkStatus(server + 100), 0);
}

TEST_F(StockTradingTest, HoldingsArriveAtTheWindowThatAsked)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const std::int64_t key = trade.ReqHoldData(window.handle());
    ASSERT_GT(key, 0);
    const AnswerHead head = await(window, TRADE_FUNC_STOCK_HOLD, key);
    EXPECT_EQ(+head.result, 0);
    ASSERT_GT(trade.GetHoldData(), 0);
    sim::Position expected;
    // Nothing ticks between the return of await and this reading, so the book still stands where
    // the arrival of the answer left it. The lookup takes market 1, while the record found below
    // carries exchange 2 for the same place.
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition("880001", "600519", 1, expected));
    // Holdings are searched by code because their order in the answer is not promised here. If a
    // code came twice, the last one would be taken.
    const void* found = nullptr;
    for (int i = 0; i < trade.m_nHoldDataCount; ++i)
        if (textAt(&trade.m_pHoldData[i], 60, 24) == "600519")
            found = &trade.m_pHoldData[i];
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(at<std::int32_t>(found, 40), 2);
    EXPECT_EQ(textAt(found, 44, 16), "A880001001");
    EXPECT_EQ(utf8(textAt(found, 84, 40)), expected.name);
    EXPECT_EQ(at<std::int64_t>(found, 191), expected.available);
    EXPECT_EQ(at<std::int64_t>(found, 207), expected.quantity);
    // Fixed numbers next to the comparison with the book: they catch the case where book and
    // record are wrong in the same way. The cost price 16373600 stands for 1637.36.
    EXPECT_EQ(at<std::int64_t>(found, 191), 600);
    EXPECT_EQ(at<std::int64_t>(found, 223), 16373600);
    EXPECT_DOUBLE_EQ(at<double>(found, 247), expected.marketValue);
    EXPECT_GT(at<double>(found, 247), 0.0);
}

TEST_F(StockTradingTest, OrdersTakenRefusedAndWithoutShareholder)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const sim::Instrument pufa = instrument("600000", 1);
    // The limit-up price is the highest the exchange takes for the day, so an order at it cannot
    // be refused for its price.
    const std::string entrustNo = order(trade, window, "600000", 2, pufa.limitUp, 100);
    EXPECT_FALSE(entrustNo.empty());
    EXPECT_EQ(at<std::int32_t>(&trade.m_pEntrustAns[0], 0), 0);

    std::string refusal;
    // 100000 shares at the limit-up price cost more than the demo account has. The broker refuses
    // the order, which reaches the object as an ordinary answer with -1 and a reason.
    const sim::Instrument moutai = instrument("600519", 1);
    EXPECT_EQ(order(trade, window, "600519", 2, moutai.limitUp, 100000, 1, &refusal), "");
    EXPECT_EQ(at<std::int32_t>(trade.m_pEntrustAns, 0), -1);
    EXPECT_EQ(refusal, "可用资金不足");

    // This refusal comes from the preparing step. No request is sent, so there is no key and no
    // window to wait on.
    CTZStockReqFun0200 request;
    EXPECT_EQ(trade.PrepareData0200(&request, "200001", TRADE_EXCHANGE_SZB, 1, 1, 10000, 100), 0)
        << "no shareholder account on that exchange";

    // The log gets one line per request and answer, under the writer id given.
    QTemporaryDir logDir;
    // The log book is shared by the process. Pointing it at a temporary folder and clearing it
    // makes the count of two below depend on the two calls that follow and on nothing earlier.
    CTZLogBook::instance().setFolder(logDir.path().toStdString());
    CTZLogBook::instance().clear();
    // order() left the refused 600519 order and its answer in the object, so the two lines logged
    // are that request and that refusal.
    CTZ_LogManager::TZ_AddStockEntrustReqLog(10101, trade.m_pEntrustReq, trade.m_nEntrustReqCount);
    CTZ_LogManager::TZ_AddStockEntrustAnsLog(10101, trade.m_pEntrustAns, trade.m_nEntrustAnsCount);
    char* block = nullptr;
    int count = 0;
    // The entries come back newest first: the answer logged last is entry 0 with type 7, and the
    // request is entry 1 with type 2. The block is allocated by the call and belongs to the caller
    // until TZ_LogReleasePtr, after which entries must not be read.
    TZ_GetLogInfo(block, count, 10);
    ASSERT_EQ(count, 2);
    const auto* entries = reinterpret_cast<const TZ_struLog*>(block);
    EXPECT_EQ(entries[0].type, 7);
    EXPECT_EQ(entries[1].type, 2);
    EXPECT_EQ(entries[1].writerId, 10101);
    EXPECT_NE(utf8(entries[0].message).find("可用资金不足"), std::string::npos);
    EXPECT_NE(utf8(entries[1].message).find("600519"), std::string::npos);
    TZ_LogReleasePtr(block, true);
}

TEST_F(StockTradingTest, UnservedKindsAreRefusedAndAfterHoursFixedPriceIsTaken)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    delete[] trade.m_pEntrustReq;
    // Both requests travel in one batch under one key, yet each gets a record with its own
    // refusal. Preparing accepts both trade types, 63 and 9; it is the broker that turns them
    // down. Type 9 is refused here for a stock, while EtfCoreTest has it accepted for a fund of
    // kind 0x22.
    trade.m_pEntrustReq = new CTZStockReqFun0200[2];
    trade.m_nEntrustReqCount = trade.m_nEntrustReqCapacity = 2;
    ASSERT_EQ(trade.PrepareData0200(&trade.m_pEntrustReq[0], "600000", 2, 63, 1, 72800, 100), 1);
    ASSERT_EQ(trade.PrepareData0200(&trade.m_pEntrustReq[1], "600000", 2, 9, 1, 72800, 100), 1);
    const std::int64_t key = trade.SendEntrustRequest(window.handle());
    await(window, TRADE_FUNC_STOCK_ENTRUST, key);
    ASSERT_EQ(trade.GetEntrustAns(key), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(at<std::int32_t>(&trade.m_pEntrustAns[i], 0), -1);
        EXPECT_NE(utf8(textAt(&trade.m_pEntrustAns[i], 4, 96)).find("不支持"), std::string::npos);
    }
    const sim::Instrument pufa = instrument("600000", 1);
    // The 13 is the price type, which order() otherwise sets to 1; the trade type is still a plain
    // buy.
    EXPECT_FALSE(order(trade, window, "600000", 2, pufa.prevClose, 100, 13).empty()) << "盘后固定价 is accepted";
}

TEST_F(StockTradingTest, RestingOrderListedCancelledAndItsCancelFill)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const sim::Instrument pufa = instrument("600000", 1);
    // With the price held, a buy at the lowest price of the day finds no seller and stays in the
    // book. If the price could move, the order might fill and would then no longer be there to
    // cancel.
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    const std::string entrustNo = order(trade, window, "600000", 2, pufa.limitDown, 300);
    ASSERT_FALSE(entrustNo.empty());

    const std::int64_t cancellableKey = trade.ReqCancelData(window.handle(), 0, '0');
    EXPECT_EQ(+await(window, TRADE_FUNC_STOCK_CANCELLABLE, cancellableKey).result, 0);
    ASSERT_GT(trade.GetCancelData(), 0);
    // resting points into the trade object's own array. It is read again near the end of the test,
    // which works because GetCancelData is not called in between.
    const CTZStockAnsFun0304* resting = nullptr;
    for (int i = 0; i < trade.m_nCancelDataCount; ++i)
        if (textAt(&trade.m_pCancelData[i], 206, 24) == entrustNo)
            resting = &trade.m_pCancelData[i];
    ASSERT_NE(resting, nullptr);
    EXPECT_EQ(at<std::int32_t>(resting, 40), 2);
    EXPECT_EQ(textAt(resting, 44, 16), "A880001001");
    EXPECT_EQ(textAt(resting, 92, 24), "600000");
    EXPECT_EQ(utf8(textAt(resting, 116, 40)), "浦发银行");
    EXPECT_FALSE(textAt(resting, 230, 16).empty()) << "the exchange's report number";
    // Status '2' is a resting order with nothing filled; an order filled at once carries '8' at
    // the same place. The filled quantity at 416 agrees with it by being 0.
    EXPECT_EQ(at<char>(resting, 383), '2');
    EXPECT_EQ(at<std::int32_t>(resting, 384), 1);
    EXPECT_EQ(at<std::int32_t>(resting, 388), 1);
    EXPECT_EQ(at<std::int32_t>(resting, 392), sim::SimExchange::instance().date());
    EXPECT_EQ(at<std::int64_t>(resting, 400), 300);
    EXPECT_EQ(at<std::int64_t>(resting, 408), pufa.limitDown);
    EXPECT_EQ(at<std::int64_t>(resting, 416), 0);
    EXPECT_EQ(at<std::int64_t>(resting, 432), 0);

    const std::int64_t ordersKey = trade.ReqEntrustData(window.handle(), 0, '0');
    EXPECT_EQ(+await(window, TRADE_FUNC_STOCK_ORDERS, ordersKey).result, 0);
    ASSERT_GT(trade.GetEntrustData(), 0);
    bool listed = false;
    for (int i = 0; i < trade.m_nEntrustDataCount; ++i)
        listed = listed || textAt(&trade.m_pEntrustData[i], 206, 24) == entrustNo;
    EXPECT_TRUE(listed);

    // The cancel request is built from the order's record, not from a typed-in number. A copy is
    // used so that the object's list stays as it was loaded and can serve as the start of the
    // unknown order below.
    CTZStockAnsFun0304 record = *resting;
    ASSERT_EQ(trade.PrepareData0201(&record, 1), 1);
    EXPECT_EQ(textAt(trade.m_pCancelReq, 264, 24), entrustNo);
    const std::int64_t cancelKey = trade.SendCancelEntrustRequest(window.handle());
    ASSERT_GT(cancelKey, 0);
    EXPECT_EQ(+await(window, TRADE_FUNC_STOCK_CANCEL, cancelKey).result, 0);
    ASSERT_EQ(trade.GetEntrustCancelAns(cancelKey), 1);
    // Offsets alone would silently read other fields if the record changed its size. This check
    // stops the build instead.
    static_assert(sizeof(CTZStockAnsFun0201) == 276);
    EXPECT_EQ(at<std::int32_t>(trade.m_pCancelAns, 0), 0);
    EXPECT_EQ(textAt(trade.m_pCancelAns, 100, 24), entrustNo);
    EXPECT_EQ(textAt(trade.m_pCancelAns, 124, 24), entrustNo) << "the simulated cancel has no number of its own";

    const std::int64_t fillsKey = trade.ReqBusinessData(window.handle(), 0, '1');
    EXPECT_EQ(+await(window, TRADE_FUNC_STOCK_FILLS, fillsKey).result, 0);
    // The flag chooses where the fills are put: false fills m_pBusinessData, true fills
    // m_pStockAnsFun0306. The loop has to read the array and count that belong to the flag passed.
    ASSERT_GT(trade.GetBusinessData(false), 0);
    const StockFillRecord* cancelFill = nullptr;
    for (int i = 0; i < trade.m_nBusinessDataCount; ++i)
        if (textAt(&trade.m_pBusinessData[i], 206, 24) == entrustNo && at<char>(&trade.m_pBusinessData[i], 407) == '1')
            cancelFill = &trade.m_pBusinessData[i];
    ASSERT_NE(cancelFill, nullptr);
    EXPECT_EQ(at<std::int64_t>(cancelFill, 456), 300);
    EXPECT_EQ(at<std::int32_t>(cancelFill, 408), 1);
    EXPECT_EQ(at<std::int64_t>(cancelFill, 424), 300) << "the order's quantity";
    EXPECT_EQ(textAt(cancelFill, 230, 16), textAt(resting, 230, 16));

    // Preparing does not ask the broker, so a number it has never given out still passes. The
    // refusal arrives in the record of the answer, as with a refused order.
    CTZStockAnsFun0304 unknown = record;
    std::strcpy(unknown.contractNo, "x9");
    ASSERT_EQ(trade.PrepareData0201(&unknown, 1), 1);
    const std::int64_t badKey = trade.SendCancelEntrustRequest(window.handle());
    await(window, TRADE_FUNC_STOCK_CANCEL, badKey);
    ASSERT_EQ(trade.GetEntrustCancelAns(badKey), 1);
    EXPECT_EQ(at<std::int32_t>(trade.m_pCancelAns, 0), -1);
    EXPECT_EQ(trade.PrepareData0201(nullptr, 1), 0);
}

TEST_F(StockTradingTest, HoldingsAnswerMatchesTheBrokersBookFieldByField)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const std::int64_t key = trade.ReqHoldData(window.handle());
    ASSERT_EQ(+await(window, TRADE_FUNC_STOCK_HOLD, key).result, 0);
    // More than ten rows are required so that the comparison below cannot pass on an empty or
    // nearly empty answer.
    ASSERT_GT(trade.GetHoldData(), 10);
    bool sawEtf = false;
    for (int i = 0; i < trade.m_nHoldDataCount; ++i) {
        const void* r = &trade.m_pHoldData[i];
        const std::string code = textAt(r, 60, 24);
        SCOPED_TRACE(code);
        const int exchange = at<std::int32_t>(r, 40);
        // The record carries the trade exchange but the book is asked by market, so the number is
        // converted first. Passing the exchange straight on would ask for Shanghai (2) under a
        // number that is not its market number (1).
        const int market = CTZ_TradeManager::TradeExchangeToMarketExchange(exchange);
        sim::Position p;
        ASSERT_TRUE(sim::SimExchange::instance().accountPosition("880001", code, market, p));
        EXPECT_EQ(exchange, p.exchange);
        EXPECT_EQ(textAt(r, 44, 16), p.holderId);
        EXPECT_EQ(utf8(textAt(r, 84, 40)), p.name);
        // The total stands at both 183 and 207. What may be sold is at 191, what may be handed in
        // for a creation or redemption is at 199, and the frozen part is at 215. These can differ
        // for one holding, so each is compared with its own figure of the book.
        EXPECT_EQ(at<std::int64_t>(r, 183), p.quantity);
        EXPECT_EQ(at<std::int64_t>(r, 191), p.available);
        EXPECT_EQ(at<std::int64_t>(r, 199), p.redeemable());
        EXPECT_EQ(at<std::int64_t>(r, 207), p.quantity);
        EXPECT_EQ(at<std::int64_t>(r, 215), p.frozen);
        EXPECT_EQ(at<std::int64_t>(r, 223), p.costPrice);
        const double lastPrice = static_cast<double>(at<std::int64_t>(r, 231)) / 10000.0;
        const double value = at<double>(r, 247);
        // The value is worked out again from the price in the same record, so both belong to one
        // moment. The tolerance is a cent plus a small share of the value for floating-point
        // error: 600 shares at 1637.36 are worth 982416, which allows about 0.011.
        EXPECT_NEAR(value, lastPrice * static_cast<double>(p.quantity), 0.01 + value * 1e-9);
        // Profit is the value less the cost price times the quantity, and is negative for a
        // holding below its cost. For the same 982416 the tolerance is about 0.99.
        EXPECT_NEAR(at<double>(r, 255), value - static_cast<double>(p.costPrice) / 10000.0 * p.quantity,
                    0.01 + value * 1e-6);
        if (code == "510050") {
            sawEtf = true;
            EXPECT_GT(at<std::int64_t>(r, 199), 0) << "an ETF holding can be redeemed";
        }
    }
    EXPECT_TRUE(sawEtf);
}

TEST_F(StockTradingTest, OrdersAndFillsAnswersMatchTheBrokersBook)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const sim::Instrument pufa = instrument("600000", 1);
    // The held price lies below the limit-up price, so a buy at limit-up trades at once, and the
    // order and its fills no longer change while they are compared.
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    const std::string filled = order(trade, window, "600000", 2, pufa.limitUp, 200);
    ASSERT_FALSE(filled.empty());

    const std::int64_t ordersKey = trade.ReqEntrustData(window.handle(), 0, '0');
    ASSERT_EQ(+await(window, TRADE_FUNC_STOCK_ORDERS, ordersKey).result, 0);
    ASSERT_GT(trade.GetEntrustData(), 0);
    // The orders are copied into book, and brokers points into that copy. book therefore has to
    // live, unchanged, as long as the pointer is used.
    const std::vector<sim::Order> book = sim::SimExchange::instance().accountOrders("880001");
    const sim::Order* brokers = nullptr;
    for (const sim::Order& o : book)
        if (std::to_string(o.orderNo) == filled)
            brokers = &o;
    ASSERT_NE(brokers, nullptr);
    const tradehub::StockOrderRecord* listed = nullptr;
    for (int i = 0; i < trade.m_nEntrustDataCount; ++i)
        if (textAt(&trade.m_pEntrustData[i], 206, 24) == filled)
            listed = &trade.m_pEntrustData[i];
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(at<std::int32_t>(listed, 40), brokers->exchange);
    EXPECT_EQ(textAt(listed, 44, 16), brokers->holderId);
    EXPECT_EQ(textAt(listed, 92, 24), "600000");
    EXPECT_EQ(textAt(listed, 230, 16), brokers->contractNo);
    EXPECT_EQ(at<char>(listed, 383), brokers->status);
    EXPECT_EQ(at<char>(listed, 383), '8') << "filled at once";
    EXPECT_EQ(at<std::int32_t>(listed, 392), brokers->date);
    EXPECT_EQ(at<std::int32_t>(listed, 396), brokers->time);
    EXPECT_EQ(at<std::int64_t>(listed, 400), 200);
    EXPECT_EQ(at<std::int64_t>(listed, 416), 200);
    EXPECT_EQ(at<std::int64_t>(listed, 424), brokers->avgFillPrice);

    EXPECT_EQ(trade.GetEntrustCancelAns(0), -1) << "no key, no answer";
    const std::int64_t fillsKey = trade.ReqBusinessData(window.handle(), 0, '1');
    ASSERT_EQ(+await(window, TRADE_FUNC_STOCK_FILLS, fillsKey).result, 0);
    ASSERT_GT(trade.GetBusinessData(true), 0);
    // One order may be filled in several parts, each with its own record. Each record repeats the
    // order's quantity at 424, here 200, but only the parts at 440 add up to the filled amount.
    std::int64_t filledQty = 0;
    for (int i = 0; i < trade.m_nStockAnsFun0306; ++i) {
        const void* f = &trade.m_pStockAnsFun0306[i];
        if (textAt(f, 206, 24) != filled)
            continue;
        EXPECT_EQ(at<char>(f, 407), '0');
        EXPECT_EQ(textAt(f, 92, 24), "600000");
        EXPECT_EQ(textAt(f, 230, 16), brokers->contractNo);
        EXPECT_EQ(at<std::int32_t>(f, 408), 1);
        EXPECT_EQ(at<std::int64_t>(f, 424), 200);
        EXPECT_GT(at<std::int64_t>(f, 448), 0);
        EXPECT_EQ(at<std::int64_t>(f, 456), 0);
        filledQty += at<std::int64_t>(f, 440);
    }
    EXPECT_EQ(filledQty, 200);
}

TEST_F(StockTradingTest, BothHongKongConnectsHaveAShareholderAccount)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    for (int exchange : {TRADE_EXCHANGE_SH_HK, TRADE_EXCHANGE_SZ_HK}) {
        SCOPED_TRACE(exchange);
        // GetOperatorHolder does two things: it returns whether there is an account on the
        // exchange and makes it the current one. The record read below is the one chosen by this
        // call.
        ASSERT_EQ(trade.GetOperatorHolder(exchange), 1);
        const CTZStockHolder* holder = trade.currentHolder();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(at<std::int32_t>(holder, 40), exchange);
        EXPECT_FALSE(textAt(holder, 0, 8).empty());
        EXPECT_EQ(textAt(holder, 24, 16), "880001");
        EXPECT_FALSE(textAt(holder, 44, 16).empty());
        EXPECT_FALSE(textAt(holder, 84, 32).empty()) << "the seat";
    }
    // A search that finds nothing also clears the current holder. If the Hong Kong holder of the
    // last round stayed current, an order for another exchange could be placed under it.
    EXPECT_EQ(trade.GetOperatorHolder(TRADE_EXCHANGE_SZB), 0);
    EXPECT_EQ(trade.currentHolder(), nullptr);

    // A Hong Kong buy through the Shenzhen connect is that connect's order.
    const sim::Instrument tencent = instrument("00700", 8);
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("00700", 8, true));
    const std::string entrustNo = order(trade, window, "00700", TRADE_EXCHANGE_SZ_HK, tencent.prevClose, 100);
    ASSERT_FALSE(entrustNo.empty());
    bool found = false;
    for (const sim::Order& o : sim::SimExchange::instance().accountOrders("880001"))
        if (std::to_string(o.orderNo) == entrustNo) {
            found = true;
            // Both connects trade the same Hong Kong market, number 8. Only the exchange tells
            // through which of them the order went, so a check of the market alone would not
            // notice a mix-up.
            EXPECT_EQ(o.exchange, TRADE_EXCHANGE_SZ_HK);
            EXPECT_EQ(o.market, 8);
        }
    EXPECT_TRUE(found);
}

TEST_F(StockTradingTest, BasicInformationCarriesListingMarksAndConnectFlags)
{
    CTZ_DCMarketServer* server = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    // The server needs simulated time after the login to deliver its code tables and basic
    // information; the Get calls below read what has arrived.
    RunFast(server, 2000);
    CTZMarketStock market;
    ASSERT_EQ(market.GetMarketAccountInfo(), 1);
    struct Case
    {
        const char* code;
        int market;
        char listing;       // byte 188
        int limitRule;      // byte 215
        const char* flags;  // bytes 275-278
    };
    const Case cases[] = {
        {"688041", 1, 'P', 10, "YNYN"},   // STAR listing without limits
        {"688271", 1, 'P', 0, "NNYN"},
        {"688001", 1, 'N', 0, "NNNN"},
        {"300957", 0, 'N', 17, "NYYN"},   // ChiNext, registration-based
        {"300896", 0, 'N', 0, "NNYN"},
        {"600000", 1, 'N', 0, "NNNN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CTZDCM_StockBasicInfoData info;
        ASSERT_TRUE(market.GetStockBasicInfo(c.code, c.market, info));
        EXPECT_EQ(at<char>(&info, 188), c.listing);
        // The rule is a small number kept in one byte, so the expected int is narrowed to the same
        // type before the comparison.
        EXPECT_EQ(at<char>(&info, 215), static_cast<char>(c.limitRule));
        // The four flags stand side by side without a terminator, so the string is built with an
        // explicit length of 4. Position matters: "NYYN" sets the second and third flag.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info) + 275, 4), c.flags);
    }
    const sim::Instrument unlimited = instrument("688041", 1);
    // A limit of 0 means that there is none. It must not be taken as a price.
    EXPECT_EQ(unlimited.limitUp, 0) << "no price limits in its snapshot either";
    EXPECT_GT(market.GetStockBasicInfo(), 100) << "the list form";

    CTZ_DCMarketServer* hkServer = LoggedIn(TZDCMARKET_HKSTOCK);
    ASSERT_NE(hkServer, nullptr);
    RunFast(hkServer, 2000);
    CTZMarketHKStock hk;
    ASSERT_EQ(hk.GetMarketAccountInfo(), 1);
    // basicInfo() finds codes in the list that this call loads, so it has to come first.
    ASSERT_GT(hk.GetHKStockBasioInfo(hk.m_nMarketServerId), 0);
    struct HkCase
    {
        const char* code;
        bool sz, sh;
        std::uint32_t unit;
    };
    const HkCase hkCases[] = {
        {"00700", true, true, 100}, {"09988", true, false, 100}, {"01299", false, true, 200}, {"09618", false, false, 50},
    };
    for (const HkCase& c : hkCases) {
        SCOPED_TRACE(c.code);
        const CTZDCM_HKStockBasicInfoData* info = hk.basicInfo(c.code);
        ASSERT_NE(info, nullptr);
        // The two connect marks are separate bytes, Shenzhen at 232 and Shanghai at 233, and any
        // value other than 0 counts as yes. The codes cover the four combinations: both, one of
        // each, and neither.
        EXPECT_EQ(at<char>(info, 232) != 0, c.sz);
        EXPECT_EQ(at<char>(info, 233) != 0, c.sh);
        EXPECT_EQ(at<std::uint32_t>(info, 162), static_cast<std::uint32_t>(instrument(c.code, 8).lotSize));
    }
}

// Ticks of a stock and of a Hong Kong share: the trade side at 99 and the cumulative inner and
// outer volumes at 128 and 136, oldest first, as the exchange produced them.
TEST_F(StockTradingTest, TicksCarryTheirSideAndInnerAndOuterVolumes)
{
    struct Case
    {
        TZDCMARKET_TYPE type;
        const char* code;
        int market;
    };
    const Case cases[] = {{TZDCMARKET_STOCK, "600000", 1}, {TZDCMARKET_HKSTOCK, "00700", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CTZ_DCMarketServer* server = LoggedIn(c.type);
        ASSERT_NE(server, nullptr);
        RunFast(server, 2000);
        // The concrete class depends on the market, but the tick calls and the tick array belong
        // to the base, so the rest of the loop is the same for both.
        std::unique_ptr<CTZMarketBase> market;
        if (c.type == TZDCMARKET_STOCK)
            market = std::make_unique<CTZMarketStock>();
        else
            market = std::make_unique<CTZMarketHKStock>();
        ASSERT_EQ(market->GetMarketAccountInfo(), 1);
        AnswerWindow window;
        // The object remembers the code of its last tick request and reads the data for that one.
        // Before the first accepted request there is nothing to read, and a request without a
        // window is not accepted.
        EXPECT_EQ(market->GetStockMarketTickTranData(), -1) << "no tick code yet";
        EXPECT_EQ(market->ReqStockMarketTickTranData(0, c.code, c.market, 0), -1) << "nobody to answer";
        ASSERT_EQ(market->ReqStockMarketTickTranData(window.handle(), c.code, c.market, 0), 0);
        bool ticked = false;
        // At most 80 rounds of 250 ms, that is 20 simulated seconds. Several ticks are waited for,
        // not just the first, so that order and growing volumes can be checked.
        for (int i = 0; i < 80 && !ticked; ++i) {
            Deliver();
            RunFast(server, 250);
            testkit::processEvents();
            ticked = market->GetStockMarketTickTranData() > 2;
        }
        ASSERT_TRUE(ticked);
        bool answered = false;
        for (const AnswerHead& h : window.market)
            answered = answered || h.id == DATATYPE_TICK;
        EXPECT_TRUE(answered);
        const std::vector<sim::Tick> produced = sim::SimExchange::instance().ticks(c.code, c.market);
        // Records are matched with the exchange's ticks by time. If two ticks had the same time,
        // the later one would replace the earlier in the map.
        std::map<int, sim::Tick> byTime;
        for (const sim::Tick& t : produced)
            byTime[t.time] = t;
        // Both start at -1 so that a first record with time or volume 0 still passes.
        int previousTime = -1;
        std::int64_t previousInner = -1;
        int matched = 0;
        for (int i = 0; i < market->m_nTickTranDataCount; ++i) {
            const void* r = &market->m_pTickTranData[i];
            EXPECT_EQ(textAt(r, 16, 24), c.code);
            const int time = at<std::int32_t>(r, 84);
            EXPECT_GE(time, previousTime) << "oldest first";
            previousTime = time;
            const char side = at<char>(r, 99);
            EXPECT_TRUE(side == 'B' || side == 'S' || side == 'N') << side;
            const std::int64_t inner = at<std::int64_t>(r, 128);
            EXPECT_GE(inner, previousInner) << "cumulative";
            previousInner = inner;
            const auto found = byTime.find(time);
            // A record whose time the exchange no longer lists is left out of the comparison; the
            // count of matches checked after the loop makes sure that this does not happen to all
            // of them.
            if (found == byTime.end())
                continue;
            ++matched;
            EXPECT_EQ(side, found->second.side);
            EXPECT_EQ(inner, found->second.innerVolume);
            EXPECT_EQ(at<std::int64_t>(r, 136), found->second.outerVolume);
        }
        EXPECT_GT(matched, 0);
        // previousInner holds the inner volume of the last record after the loop, so it is added
        // to the outer volume of that same record. The sum shows that the columns are not merely
        // zeros, which would pass the cumulative check.
        EXPECT_GT(previousInner + at<std::int64_t>(&market->m_pTickTranData[market->m_nTickTranDataCount - 1], 136), 0);
    }
}

TEST_F(StockTradingTest, AutomaticRefreshReachesEveryObjectAndTheWindowsThatAsked)
{
    login();
    OwningTrade first;
    ready(first);
    OwningTrade second;
    ready(second);
    AnswerWindow window;
    // This window gets the answer of the order but never asks for the cancellable orders, so it
    // shows that the refresh does not post to windows which did not ask.
    AnswerWindow quiet;
    // Besides fetching the list, this request marks the window as one that wants to hear when the
    // list changes.
    first.ReqCancelData(window.handle(), 0, '0');
    await(window, TRADE_FUNC_STOCK_CANCELLABLE);
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    const sim::Instrument pufa = instrument("600000", 1);
    const std::string entrustNo = order(first, quiet, "600000", 2, pufa.limitDown, 100);
    ASSERT_FALSE(entrustNo.empty());
    // The answer to the window's own request is already in this count, so only a later post can
    // raise it.
    const int before = window.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE);

    // The connection's worker refreshes every few seconds on its own thread.
    auto secondSees = [&] {
        if (second.GetEntrustData() <= 0)
            return false;
        for (int i = 0; i < second.m_nEntrustDataCount; ++i)
            if (textAt(&second.m_pEntrustData[i], 206, 24) == entrustNo)
                return true;
        return false;
    };
    ASSERT_TRUE(refreshUntil(secondSees));
    ASSERT_TRUE(refreshUntil([&] { return window.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE) > before; }))
        << "the window that asked for the cancellable orders hears of the new order";
    const AnswerHead fresh = window.trade.back();
    EXPECT_EQ(+fresh.result, 0);
    ASSERT_GT(first.GetCancelData(), 0);
    bool listed = false;
    for (int i = 0; i < first.m_nCancelDataCount; ++i)
        listed = listed || textAt(&first.m_pCancelData[i], 206, 24) == entrustNo;
    EXPECT_TRUE(listed);
    EXPECT_EQ(quiet.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE), 0) << "only windows that asked";

    // Unchanged data is not posted again, while the other functions go on being refreshed.
    const int settled = window.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE);
    // No new post could also mean that no refresh took place. Each refreshed answer has its own
    // request id, so waiting for a different id proves that a further round has run before the
    // count is compared.
    sim::BrokerAnswer last;
    ASSERT_TRUE(tradelink::refreshedAnswer(first.m_nTradeServerId, TRADE_FUNC_STOCK_CANCELLABLE, last));
    const sim::RequestId seen = last.request;
    ASSERT_TRUE(refreshUntil([&] {
        sim::BrokerAnswer now;
        return tradelink::refreshedAnswer(first.m_nTradeServerId, TRADE_FUNC_STOCK_CANCELLABLE, now)
            && now.request != seen;
    }));
    // Lets a message that is already in the queue arrive before the count is taken; otherwise a
    // wrong extra post could go unnoticed.
    testkit::processEvents();
    EXPECT_EQ(window.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE), settled);
}

TEST_F(StockTradingTest, LiveExchangeThreadAnswersAndRefreshesAcrossThreads)
{
    // The exchange's thread answers, the connection's worker refreshes, this thread sends and
    // receives: the answers cross all three.
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    // The settings are taken from the running exchange, so the sites of the fixture stay and only
    // the mode changes. The exchange is reset before its thread starts, and m_live follows the
    // start, so this thread never steps an exchange that runs by itself.
    settings.deterministic = false;
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
    ASSERT_TRUE(sim::SimExchange::instance().start());
    m_live = true;
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    AnswerWindow orders;
    trade.ReqCancelData(window.handle(), 0, '0');
    await(window, TRADE_FUNC_STOCK_CANCELLABLE);
    ASSERT_TRUE(sim::SimExchange::instance().holdPrice("600000", 1, true));
    const sim::Instrument pufa = instrument("600000", 1);
    std::vector<std::string> entrustNos;
    // Three orders of 100, 200 and 300 shares, all at the limit-down price while the price is
    // held, so that they stay in the book together.
    for (int i = 0; i < 3; ++i)
        entrustNos.push_back(order(trade, orders, "600000", 2, pufa.limitDown, 100 * (i + 1)));
    for (const std::string& no : entrustNos)
        EXPECT_FALSE(no.empty());
    auto listsAll = [&] {
        if (trade.GetCancelData() < 3)
            return false;
        // Counts the matches between the list and the three numbers. Exactly three are needed, so
        // a list that lacks one does not pass, and neither does one that shows an order twice.
        int found = 0;
        for (int i = 0; i < trade.m_nCancelDataCount; ++i)
            for (const std::string& no : entrustNos)
                found += textAt(&trade.m_pCancelData[i], 206, 24) == no ? 1 : 0;
        return found == 3;
    };
    const int before = window.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE);
    EXPECT_TRUE(refreshUntil([&] { return window.tradeCount(TRADE_FUNC_STOCK_CANCELLABLE) > before && listsAll(); }));
    sim::SimExchange::instance().stop();
    m_live = false;
}

TEST_F(StockTradingTest, LostLinkFailsTheRequestAsAWhole)
{
    const int server = login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    ASSERT_TRUE(sim::SimExchange::instance().dropLink(tradelink::linkOf(server)));
    // Four turns, so that the connection can notice the dropped link before the order is sent.
    advance(20);
    delete[] trade.m_pEntrustReq;
    trade.m_pEntrustReq = new CTZStockReqFun0200[1];
    trade.m_nEntrustReqCount = trade.m_nEntrustReqCapacity = 1;
    // Preparing uses the accounts already loaded into the object, so it still works without a
    // link.
    ASSERT_EQ(trade.PrepareData0200(trade.m_pEntrustReq, "600000", 2, 1, 1, 72800, 100), 1);
    const std::int64_t key = trade.SendEntrustRequest(window.handle());
    // Two outcomes are allowed. The request may be turned down at once, without a key, or be
    // accepted and then fail as a whole: -1 in the head with a reason in failText. In that case
    // the head carries the error, unlike a refused order, whose error stands in its record.
    if (key > 0) {
        const AnswerHead head = await(window, TRADE_FUNC_STOCK_ENTRUST, key);
        EXPECT_EQ(+head.result, -1);
        EXPECT_FALSE(std::string(head.failText).empty());
    }
    delete[] trade.m_pEntrustReq;
    // The destructor of OwningTrade frees this pointer too; null makes that second delete[] do
    // nothing.
    trade.m_pEntrustReq = nullptr;
}

TEST_F(StockTradingTest, MarketObjectReadsBasicInformationAndSnapshots)
{
    CTZ_DCMarketServer* server = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    RunFast(server, 2000);

    CTZMarketStock market;
    EXPECT_EQ(market.GetMarketAccountInfo(), 1);
    EXPECT_EQ(market.m_nMarketServerId, server->ServiceHandle());
    EXPECT_EQ(CTZ_MarketManager::CheckMarketServerLinkStatus(market.m_nMarketServerId), 1);
    ASSERT_GT(market.GetMarketCodeTable(), 0);
    // The return value is the position in the code table, so 0 is a valid code and only -1 means
    // unknown. The position is then used to read the table entry itself.
    EXPECT_GE(market.IsValidCode("600000"), 0);
    EXPECT_EQ(market.IsValidCode("999998"), -1);
    const int issue = market.IsValidCode("787231");
    ASSERT_GE(issue, 0) << "a new issue's subscription code can be entered";
    EXPECT_GT(at<std::int32_t>(&market.m_pCodeTable[issue], 124), 15);
    EXPECT_GT(market.GetMarketPOFNewTable(), 0);

    // Limits of the order quantity: the smallest and largest for limit orders and the same for
    // market orders. They are separate fields because they can differ: 688001 takes up to 100000
    // shares at a limit but 50000 at market.
    struct Case
    {
        const char* code;
        std::int64_t floor, minLimit, maxLimit, minMarket, maxMarket;
    };
    const Case cases[] = {
        {"688001", 200, 200, 100000, 200, 50000},
        {"600000", 100, 100, 1000000, 100, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CTZDCM_StockBasicInfoData info;
        // The record starts as zeros so that a field the call leaves out reads as 0 and fails its
        // check, instead of showing whatever was in memory.
        std::memset(&info, 0, sizeof info);
        ASSERT_TRUE(market.GetStockBasicInfo(c.code, 1, info));
        const sim::Instrument in = instrument(c.code, 1);
        EXPECT_EQ(at<std::int64_t>(&info, 144), c.floor);
        EXPECT_EQ(at<std::int64_t>(&info, 160), c.minLimit);
        EXPECT_EQ(at<std::int64_t>(&info, 168), c.maxLimit);
        EXPECT_DOUBLE_EQ(at<double>(&info, 180), 0.01);
        EXPECT_EQ(at<char>(&info, 188), 'N');
        EXPECT_EQ(at<std::uint32_t>(&info, 189), static_cast<std::uint32_t>(in.limitUp));
        EXPECT_EQ(at<std::uint32_t>(&info, 193), static_cast<std::uint32_t>(in.limitDown));
        EXPECT_EQ(at<std::int64_t>(&info, 239), c.minMarket);
        EXPECT_EQ(at<std::int64_t>(&info, 247), c.maxMarket);
    }
    CTZDCM_StockBasicInfoData none;
    EXPECT_FALSE(market.GetStockBasicInfo("999998", 1, none));

    AnswerWindow window;
    ASSERT_EQ(market.ReqMarketSnapShot(window.handle(), "600000", 1, 0), 0);
    // At most 40 rounds of 250 ms, ten simulated seconds. The loop ends with the first market
    // answer, and only then is the snapshot read.
    for (int i = 0; i < 40 && window.market.empty(); ++i) {
        Deliver();
        RunFast(server, 250);
        testkit::processEvents();
    }
    ASSERT_FALSE(window.market.empty());
    ASSERT_EQ(market.GetMarketSnapShot("600000", 1), 1);
    EXPECT_EQ(textAt(market.m_pSnapShot, 0, 24), "600000");
    EXPECT_EQ(at<std::int32_t>(market.m_pSnapShot, 76), 'T') << "continuous trading";
}

TEST_F(StockTradingTest, SnapshotInTheOpeningAuctionCarriesO)
{
    // Starts the exchange again at 09:18:00.000, inside the opening auction. This comes before the
    // market login, so the server does not see the 09:30 start of SetUp.
    resetExchange(91800000);
    CTZ_DCMarketServer* server = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(sim::SimExchange::instance().phase(1), sim::kPhaseAuction);

    CTZMarketStock market;
    market.GetMarketAccountInfo();
    // The form without a code sends the list held in the object, so pointer, count and capacity
    // are set by hand. The () zeroes the entry, leaving fields that are not set here at 0. The
    // test frees the list itself at the end.
    market.m_pReqList = new STTZ_SecurityCode[1]();
    std::strcpy(market.m_pReqList[0].code, "600000");
    market.m_pReqList[0].market = 1;
    market.m_nReqListCount = market.m_nReqListCapacity = 1;
    AnswerWindow window;
    ASSERT_EQ(market.ReqMarketSnapShot(window.handle()), 0);
    for (int i = 0; i < 40 && window.market.empty(); ++i) {
        Deliver();
        RunFast(server, 250);
        testkit::processEvents();
    }
    ASSERT_EQ(market.GetMarketSnapShot(), 1);
    // The phase is a letter stored in a 32-bit field: 'O' in the opening auction, where the
    // snapshot of the continuous session carries 'T'.
    EXPECT_EQ(at<std::int32_t>(market.m_pSnapShot, 76), 'O');
    EXPECT_EQ(CTZ_MarketManager::GetStockMarketStatus(market.snapshots()), PRICESTATUS_NORMAL);
    delete[] market.m_pReqList;
}

// The ETF module's calls: Hong Kong market data, exchange rates, order batches, creation and
// redemption.
class EtfCoreTest : public StockTradingTest
{
protected:
    // Waits for a market answer at the window, the market server delivering.
    void awaitMarket(CTZ_DCMarketServer* server, AnswerWindow& window)
    {
        // Stops at the first market answer of whatever kind, and at once if the window already has
        // one. It is therefore meant for a window that has received nothing yet.
        for (int i = 0; i < 40 && window.market.empty(); ++i) {
            Deliver();
            RunFast(server, 250);
            testkit::processEvents();
        }
        ASSERT_FALSE(window.market.empty());
    }

    // Fills the trade object's request buffer with the requests, as the ETF module does.
    void install(CTZTradeNormal& trade, const std::vector<CTZStockReqFun0200>& requests)
    {
        // AllocEntrustMemory gets the present buffer and its capacity, and gives back the same
        // buffer when it is large enough or a larger one when it is not. The result must be set in
        // the object together with the count before sending, as the send reads both from there.
        CTZStockReqFun0200* buffer = nullptr;
        const int count = static_cast<int>(requests.size());
        ASSERT_TRUE(CTZ_TradeManager::AllocEntrustMemory(buffer, count, trade.GetReqFun0200Ptr(),
                                                         trade.GetReqFun0200MaxNum()));
        trade.SetReqFun0200Ptr(buffer);
        trade.SetReqFun0200Num(count);
        std::memcpy(buffer, requests.data(), requests.size() * sizeof(CTZStockReqFun0200));
    }

    // Takes the market number and converts it to the trade exchange that PrepareData0200 expects.
    // The settlement flag is not among the arguments of that call, so it is written into the
    // finished record. The trade object must have its accounts loaded.
    CTZStockReqFun0200 prepared(CTZTradeNormal& trade, const char* code, int market, int tradeType, int priceType,
                                std::int64_t price, std::int64_t quantity, char settleFlag = 0)
    {
        CTZStockReqFun0200 r;
        EXPECT_EQ(trade.PrepareData0200(&r, code, CTZ_TradeManager::MarketExchangeToTradeExchange(market), tradeType,
                                        priceType, price, quantity),
                  1);
        r.settleFlag = settleFlag;
        return r;
    }

    // Sends the buffer and returns its answers (one per request).
    std::vector<CTZStockAnsFun0200> send(CTZTradeNormal& trade, AnswerWindow& window, std::int64_t* keyOut = nullptr)
    {
        // Sends what install() put into the object. The records are copied into a vector, so the
        // caller can keep them while the next send refills the object's array. A negative count is
        // treated as 0 and gives an empty vector.
        const std::int64_t key = trade.SendEntrustRequest(window.handle());
        EXPECT_GT(key, 0);
        if (keyOut)
            *keyOut = key;
        const AnswerHead head = await(window, TRADE_FUNC_STOCK_ENTRUST, key);
        EXPECT_EQ(+head.result, 0);
        trade.GetEntrustAns(key);
        return std::vector<CTZStockAnsFun0200>(trade.GetAnsFun0200Ptr(),
                                               trade.GetAnsFun0200Ptr() + std::max(0, trade.GetAnsFun0200Num()));
    }

    // The day's fills of one entrust number, in the broker's order.
    std::vector<CTZStockAnsFun0306> fillsOf(CTZTradeNormal& trade, AnswerWindow& window, const std::string& entrustNo)
    {
        // Asks the broker anew on each call, so fills made since the last call are included. The
        // answer covers the whole day, which is why it is filtered by the entrust number at 206;
        // an order without fills gives an empty vector.
        const std::int64_t key = trade.ReqBusinessData(window.handle(), 0, '1');
        await(window, TRADE_FUNC_STOCK_FILLS, key);
        std::vector<CTZStockAnsFun0306> found;
        if (trade.GetBusinessData(true) < 0)
            return found;
        for (int i = 0; i < trade.m_nStockAnsFun0306; ++i)
            if (textAt(&trade.m_pStockAnsFun0306[i], 206, 24) == entrustNo)
                found.push_back(trade.m_pStockAnsFun0306[i]);
        return found;
    }

    // Reads the broker's book directly. A code that the account does not hold counts as 0, so
    // before and after can be compared even for shares that first appear during the test.
    static std::int64_t held(const std::string& code, int market)
    {
        sim::Position p;
        return sim::SimExchange::instance().accountPosition("880001", code, market, p) ? p.quantity : 0;
    }
};

TEST_F(EtfCoreTest, HongKongObjectLoadsTheCodeTableAndAComponentSnapshot)
{
    CTZ_DCMarketServer* server = LoggedIn(TZDCMARKET_HKSTOCK);
    ASSERT_NE(server, nullptr);
    RunFast(server, 2000);

    CTZMarketHKStock market;
    EXPECT_EQ(market.GetMarketAccountInfo(), 1);
    EXPECT_EQ(market.m_nMarketServerId, server->ServiceHandle());
    ASSERT_GT(market.GetMarketCodeTable(), 0);
    EXPECT_GE(market.IsValidCode("00700"), 0) << "a component of 159920";
    EXPECT_EQ(market.IsValidCode("600000"), -1);
    ASSERT_GT(market.GetHKStockBasioInfo(market.m_nMarketServerId), 0);
    const CTZDCM_HKStockBasicInfoData* info = market.basicInfo("00700");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(at<std::int32_t>(info, 162), 100) << "round lot";
    EXPECT_EQ(market.ReqMarketCodeTable(0), -1) << "nobody to answer";
    EXPECT_EQ(market.ReqMarketSnapShot(0, "00700", 8, 0), -1);

    AnswerWindow window;
    ASSERT_EQ(market.ReqMarketSnapShot(window.handle(), "00700", 8, 0), 0);
    awaitMarket(server, window);
    ASSERT_EQ(market.GetMarketSnapShot("00700", 8), 1);
    // The snapshot of a Hong Kong share is a record of 520 bytes with places of its own: the last
    // price is at 92 here, where the stock snapshot has it at 96.
    ASSERT_EQ(market.m_nSnapShotSize, 520);
    const char* snap = market.m_pSnapShot;
    const sim::Instrument tencent = instrument("00700", 8);
    sim::Snapshot now;
    ASSERT_TRUE(sim::SimExchange::instance().snapshot("00700", 8, now));
    EXPECT_EQ(textAt(snap, 0, 16), "00700");
    EXPECT_EQ(at<std::int32_t>(snap, 48), 8);
    EXPECT_EQ(at<std::int32_t>(snap, 56), tencent.decimals);
    EXPECT_GT(at<std::int32_t>(snap, 64), 93000000) << "hhmmssmmm";
    EXPECT_EQ(at<std::uint32_t>(snap, 72), static_cast<std::uint32_t>(tencent.prevClose));
    const std::uint32_t last = at<std::uint32_t>(snap, 92);
    const std::uint32_t ask = at<std::uint32_t>(snap, 112);
    const std::uint32_t bid = at<std::uint32_t>(snap, 312);
    EXPECT_GT(last, 0u);
    EXPECT_GT(ask, bid);
    EXPECT_GT(bid, 0u);
    EXPECT_GT(at<std::int64_t>(snap, 152), 0);
    EXPECT_GT(at<std::int64_t>(snap, 352), 0);
    // The price step in Hong Kong depends on the price itself, so it is asked for with this ask
    // and not taken as a constant. A remainder would mean a price that cannot be quoted.
    const std::int64_t step = CTZ_MarketManager::HKPriceStep(ask);
    EXPECT_EQ(ask % step, 0) << "the ask lies on the band's grid";
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketPrice(market.snapshots(), PRICETYPE_ASK1, 0, 1, 0, "EQTY"), ask);
    EXPECT_EQ(CTZ_MarketManager::GetHKStockMarketStatus(market.snapshots()), PRICESTATUS_NORMAL);
}

TEST_F(EtfCoreTest, ExchangeRatesOfBothConnectsInOneAnswer)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const std::int64_t key = trade.ReqExchangeRateData(window.handle());
    ASSERT_GT(key, 0);
    const AnswerHead head = await(window, TRADE_FUNC_STOCK_EXCHANGE_RATE, key);
    EXPECT_EQ(+head.result, 0);
    EXPECT_EQ(window.tradeCount(TRADE_FUNC_STOCK_EXCHANGE_RATE), 1);
    // One request brings the rates of both connects in a single answer of two records, 13 first
    // and then 14. The key chooses the answer to read, and 0 stands for the latest.
    // GetEntrustCancelAns differs: there 0 gives -1.
    ASSERT_EQ(trade.GetExchangeRateData(key), 2);
    ASSERT_NE(trade.GetAnsFun0805Ptr(), nullptr);
    ASSERT_EQ(trade.GetAnsFun0805Num(), 2);
    const double rate = sim::SimExchange::instance().settings().hkdRate;
    std::vector<int> markets;
    for (int i = 0; i < 2; ++i) {
        const void* record = &trade.GetAnsFun0805Ptr()[i];
        markets.push_back(at<std::int32_t>(record, 28));
        EXPECT_DOUBLE_EQ(at<double>(record, 16), rate);
        EXPECT_EQ(at<std::int32_t>(record, 24), sim::SimExchange::instance().date());
    }
    EXPECT_EQ(markets, (std::vector<int>{13, 14}));
    EXPECT_EQ(trade.GetExchangeRateData(0), 2) << "the latest answer";
}

TEST_F(EtfCoreTest, BatchOfThreeBuysGivesOneKeyAndOneAnswerOfThree)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const sim::Instrument pufa = instrument("600000", 1);
    const sim::Instrument cmb = instrument("600036", 1);
    const sim::Instrument icbc = instrument("601398", 1);
    // The demo account may already hold these shares, so the checks below use the difference and
    // not a fixed total.
    const std::int64_t pufaBefore = held("600000", 1);
    install(trade, {prepared(trade, "600000", 1, 1, 1, pufa.limitUp, 200),
                    prepared(trade, "600036", 1, 1, 1, cmb.limitUp, 300),
                    prepared(trade, "601398", 1, 1, 1, icbc.limitDown, 400)});   // rests in the book
    // The capacity follows the first batch. The buffer checks at the end of the test start from
    // this 3.
    EXPECT_EQ(trade.GetReqFun0200MaxNum(), 3);
    std::int64_t key = 0;
    const std::vector<CTZStockAnsFun0200> answers = send(trade, window, &key);
    EXPECT_EQ(window.tradeCount(TRADE_FUNC_STOCK_ENTRUST), 1) << "one answer for the batch";
    ASSERT_EQ(answers.size(), 3u);
    struct Expected
    {
        const char* code;
        std::int64_t quantity, price;
    };
    const Expected expected[] = {{"600000", 200, pufa.limitUp}, {"600036", 300, cmb.limitUp},
                                 {"601398", 400, icbc.limitDown}};
    std::vector<std::string> entrustNos;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].code);
        // The answers come in the order of the requests, and each repeats its request: exchange at
        // 252, code at 272, trade type at 296, price type at 300, quantity at 304 and price at
        // 312. An entrust number can therefore be tied to its order without counting positions.
        const void* a = &answers[i];
        EXPECT_EQ(at<std::int32_t>(a, 0), 0);
        entrustNos.push_back(textAt(a, 100, 24));
        EXPECT_FALSE(entrustNos.back().empty());
        EXPECT_EQ(at<std::int32_t>(a, 252), TRADE_EXCHANGE_SH);
        EXPECT_EQ(textAt(a, 272, 24), expected[i].code);
        EXPECT_EQ(at<std::int32_t>(a, 296), 1);
        EXPECT_EQ(at<std::int32_t>(a, 300), 1);
        EXPECT_EQ(at<std::int64_t>(a, 304), expected[i].quantity);
        EXPECT_EQ(at<std::int64_t>(a, 312), expected[i].price);
    }

    // The marketable two filled: in the fills and, bought today, in the holdings, where they
    // may be handed in for a creation (199) though not sold (191).
    EXPECT_FALSE(fillsOf(trade, window, entrustNos[0]).empty());
    EXPECT_FALSE(fillsOf(trade, window, entrustNos[1]).empty());
    EXPECT_TRUE(fillsOf(trade, window, entrustNos[2]).empty()) << "the resting one has no fill";
    const std::int64_t holdKey = trade.ReqHoldData(window.handle());
    await(window, TRADE_FUNC_STOCK_HOLD, holdKey);
    ASSERT_GT(trade.GetHoldData(), 0);
    sim::Position pufaNow;
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition("880001", "600000", 1, pufaNow));
    EXPECT_EQ(pufaNow.quantity, pufaBefore + 200);
    const void* row = nullptr;
    for (int i = 0; i < trade.GetAnsFun0302Num(); ++i)
        if (textAt(&trade.GetAnsFun0302Ptr()[i], 60, 24) == "600000")
            row = &trade.GetAnsFun0302Ptr()[i];
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(at<std::int64_t>(row, 207), pufaBefore + 200);
    EXPECT_EQ(at<std::int64_t>(row, 199), pufaBefore + 200);
    EXPECT_EQ(at<std::int64_t>(row, 191), pufaNow.available);
    EXPECT_LT(at<std::int64_t>(row, 191), at<std::int64_t>(row, 199));

    // A larger batch gets a larger buffer; a smaller one reuses it.
    CTZStockReqFun0200* before = trade.GetReqFun0200Ptr();
    CTZStockReqFun0200* grown = nullptr;
    // Five requests do not fit into a capacity of 3, so a larger buffer is given. Once pointer and
    // count are set in the object its capacity is 5, and the batch of two below fits into the same
    // buffer.
    ASSERT_TRUE(CTZ_TradeManager::AllocEntrustMemory(grown, 5, before, trade.GetReqFun0200MaxNum()));
    EXPECT_NE(grown, nullptr);
    trade.SetReqFun0200Ptr(grown);
    trade.SetReqFun0200Num(5);
    EXPECT_EQ(trade.GetReqFun0200MaxNum(), 5);
    CTZStockReqFun0200* again = nullptr;
    ASSERT_TRUE(CTZ_TradeManager::AllocEntrustMemory(again, 2, trade.GetReqFun0200Ptr(), trade.GetReqFun0200MaxNum()));
    EXPECT_EQ(again, grown);
}

TEST_F(EtfCoreTest, CreationAndRedemptionByTheCreationCode)
{
    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    sim::EtfBasket etf;
    ASSERT_TRUE(sim::SimExchange::instance().findEtf("510050", 1, etf));
    // The amounts below rest on this unit: 1800000 shares are two units, so each component moves
    // by twice its quantity in the basket.
    ASSERT_EQ(etf.creationUnit, 900000);
    std::map<std::string, std::int64_t> before;
    std::set<std::string> traded;
    for (const sim::EtfComponent& c : etf.components) {
        before[c.code] = held(c.code, c.market);
        // A component that is settled in cash only moves no shares. It is left out of the expected
        // fills and its holding must stay the same.
        if (!c.cashOnly())
            traded.insert(c.code);
    }
    const std::int64_t etfBefore = held("510050", 1);

    // The order is placed under the creation code 510051, while the shares are booked under
    // 510050. Trade type 3 creates and 4 redeems.
    install(trade, {prepared(trade, "510051", 1, 3, TRADE_PRICE_PURCHASE_REDEEM, 10000, 1800000, TRADE_SETTLE_REGISTRAR)});
    const std::vector<CTZStockAnsFun0200> created = send(trade, window);
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(at<std::int32_t>(&created[0], 0), 0) << utf8(textAt(&created[0], 4, 96));
    const std::string creationNo = textAt(&created[0], 100, 24);
    EXPECT_EQ(held("510050", 1), etfBefore + 1800000);
    for (const sim::EtfComponent& c : etf.components)
        EXPECT_EQ(held(c.code, c.market), before[c.code] - (c.cashOnly() ? 0 : c.quantity * 2)) << c.code;
    const std::vector<CTZStockAnsFun0306> creationFills = fillsOf(trade, window, creationNo);
    ASSERT_EQ(creationFills.size(), 1 + traded.size());
    EXPECT_EQ(textAt(&creationFills[0], 92, 24), "510051");
    EXPECT_EQ(at<std::int64_t>(&creationFills[0], 440), 1800000);

    // Redeeming the same two units must undo the creation exactly, so the holdings are compared
    // with the figures taken before it.
    install(trade, {prepared(trade, "510051", 1, 4, TRADE_PRICE_PURCHASE_REDEEM, 10000, 1800000, TRADE_SETTLE_REGISTRAR)});
    const std::vector<CTZStockAnsFun0200> redeemed = send(trade, window);
    ASSERT_EQ(redeemed.size(), 1u);
    ASSERT_EQ(at<std::int32_t>(&redeemed[0], 0), 0) << utf8(textAt(&redeemed[0], 4, 96));
    const std::string redemptionNo = textAt(&redeemed[0], 100, 24);
    EXPECT_EQ(held("510050", 1), etfBefore);
    for (const sim::EtfComponent& c : etf.components)
        EXPECT_EQ(held(c.code, c.market), before[c.code]) << c.code;

    // The fills a redeem-then-sell sells from: the creation code's record, then one record per
    // delivered component with its shares, all under the one entrust number, status '0'.
    const std::vector<CTZStockAnsFun0306> fills = fillsOf(trade, window, redemptionNo);
    ASSERT_EQ(fills.size(), 1 + traded.size());
    EXPECT_EQ(textAt(&fills[0], 92, 24), "510051");
    EXPECT_EQ(at<std::int64_t>(&fills[0], 440), 1800000);
    // Comparing the two sets finds both a component that is missing from the fills and one that
    // should not be there.
    std::set<std::string> delivered;
    for (const CTZStockAnsFun0306& f : fills) {
        EXPECT_EQ(at<char>(&f, 407), '0');
        EXPECT_EQ(at<std::int32_t>(&f, 408), 4);
        const std::string code = textAt(&f, 92, 24);
        if (code == "510051")
            continue;
        delivered.insert(code);
        for (const sim::EtfComponent& c : etf.components)
            if (c.code == code) {
                EXPECT_EQ(at<std::int64_t>(&f, 440), c.quantity * 2) << code;
            }
    }
    EXPECT_EQ(delivered, traded);

    // Beyond the units held, and with a price type or settlement the broker does not know.
    std::string refusal;
    // Three units at once, more than the account holds. The refusal must leave the holding
    // untouched; a partial redemption would show in the next check.
    install(trade, {prepared(trade, "510051", 1, 4, TRADE_PRICE_PURCHASE_REDEEM, 10000, 2700000, TRADE_SETTLE_REGISTRAR)});
    std::vector<CTZStockAnsFun0200> refused = send(trade, window);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(at<std::int32_t>(&refused[0], 0), -1);
    EXPECT_EQ(utf8(textAt(&refused[0], 4, 96)), "ETF可用份额不足");
    EXPECT_EQ(held("510050", 1), etfBefore);
    // Each request has one wrong field, the first its price type and the second its settlement
    // flag, so each text shows which check refused it. The two are refused separately although
    // they share a batch.
    install(trade, {prepared(trade, "510051", 1, 4, 5, 10000, 900000, TRADE_SETTLE_REGISTRAR),
                    prepared(trade, "510051", 1, 4, TRADE_PRICE_PURCHASE_REDEEM, 10000, 900000, '7')});
    refused = send(trade, window);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(utf8(textAt(&refused[0], 4, 96)), "申赎委托的价格类型不正确");
    EXPECT_EQ(utf8(textAt(&refused[1], 4, 96)), "申赎委托的结算方式不正确");
}

TEST_F(EtfCoreTest, LofTradeTypesForAFundOfKind0x22)
{
    // A reference-data folder of our own: the shipped one with 510050 of security kind 0x22.
    QTemporaryDir folder;
    const QString shipped = testkit::sourceDir() + "/resources/simmarket";
    for (const QString& name : QDir(shipped).entryList({"*.tsv"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped + "/" + name, folder.filePath(name)));
    QFile etfs(folder.filePath("etfs.tsv"));
    ASSERT_TRUE(etfs.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(etfs.readAll()).split('\n');
    etfs.close();
    // Adds one column to the table: its name to the header line and a kind to each fund, 34 (0x22)
    // for 510050 and 48 (0x30) for the others. Comments and blank lines stay as they are, since an
    // added column would turn them into something else.
    for (QString& line : lines) {
        if (line.startsWith("code\t"))
            line += "\tsecurityKind";
        else if (line.startsWith("510050\t"))
            line += "\t34";
        else if (!line.startsWith('#') && !line.isEmpty())
            line += "\t48";
    }
    ASSERT_TRUE(etfs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    etfs.write(lines.join('\n').toUtf8());
    etfs.close();
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    const std::string shippedFolder = settings.dataFolder;
    settings.dataFolder = folder.path().toStdString();
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
    // The first reset loads the changed folder; this one puts back the fixture's sites and the
    // 09:30 start. It begins from the current settings, so the changed folder stays in use.
    resetExchange(93000000);
    // Puts the exchange back on the shipped data however the test ends, including a failed ASSERT
    // after this point. It is declared after the temporary folder and so destroyed before it: the
    // exchange lets go of the folder before its files are deleted.
    struct Restore
    {
        std::string folder;
        ~Restore()
        {
            sim::SimSettings s = sim::SimExchange::instance().settings();
            s.dataFolder = folder;
            sim::SimExchange::instance().reset(s);
        }
    } restore{shippedFolder};
    ASSERT_EQ(instrument("510050", 1).securityType, 0x22);

    login();
    OwningTrade trade;
    ready(trade);
    AnswerWindow window;
    const std::int64_t etfBefore = held("510050", 1);
    // Trade type 9 creates and 10 redeems for funds of kind 0x22. Both requests go in one batch:
    // 510051 belongs to the changed fund and is taken, while 510301 belongs to 510300, which kept
    // the ordinary kind, and is refused without harming the first.
    install(trade, {prepared(trade, "510051", 1, 9, TRADE_PRICE_PURCHASE_REDEEM, 10000, 900000, TRADE_SETTLE_REGISTRAR),
                    prepared(trade, "510301", 1, 9, TRADE_PRICE_PURCHASE_REDEEM, 10000, 900000, TRADE_SETTLE_REGISTRAR)});
    const std::vector<CTZStockAnsFun0200> created = send(trade, window);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(at<std::int32_t>(&created[0], 0), 0) << utf8(textAt(&created[0], 4, 96));
    EXPECT_EQ(at<std::int32_t>(&created[1], 0), -1) << "510300 is of the ordinary ETF kind";
    EXPECT_EQ(utf8(textAt(&created[1], 4, 96)), "模拟柜台不支持该类基金的申购(业务类别9)");
    EXPECT_EQ(held("510050", 1), etfBefore + 900000);
    install(trade, {prepared(trade, "510051", 1, 10, TRADE_PRICE_PURCHASE_REDEEM, 10000, 900000, TRADE_SETTLE_REGISTRAR)});
    const std::vector<CTZStockAnsFun0200> redeemed = send(trade, window);
    ASSERT_EQ(redeemed.size(), 1u);
    EXPECT_EQ(at<std::int32_t>(&redeemed[0], 0), 0) << utf8(textAt(&redeemed[0], 4, 96));
    EXPECT_EQ(held("510050", 1), etfBefore);
}

TEST_F(EtfCoreTest, EtfSnapshotCarriesItsIopvAndTheNewListsComeOut)
{
    CTZ_DCMarketServer* server = LoggedIn(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    RunFast(server, 2000);
    CTZMarketStock market;
    market.GetMarketAccountInfo();
    AnswerWindow window;
    ASSERT_EQ(market.ReqMarketSnapShot(window.handle(), "510050", 1, 0), 0);
    awaitMarket(server, window);
    ASSERT_EQ(market.GetMarketSnapShot("510050", 1), 1);
    const std::int32_t iopv = at<std::int32_t>(market.m_pSnapShot, 384);
    const std::int32_t last = at<std::int32_t>(market.m_pSnapShot, 96);
    EXPECT_GT(iopv, 0);
    // The basket's value follows the component prices and the last price follows trading, so they
    // are near each other but not equal. Five percent is allowed: at a last price of 30000 that is
    // 1500 either way.
    EXPECT_NEAR(iopv, last, last * 0.05) << "the basket's value per share is near the ETF's price";
    EXPECT_EQ(at<std::int32_t>(market.m_pSnapShot, 360), 0) << "nothing left at the old place";
    EXPECT_EQ(at<std::int32_t>(market.m_pSnapShot, 60), 0x30);

    struct Listed
    {
        const char* code;
        int market;
        int listKind;
        std::vector<std::string> some;   // codes the list carries
    };
    const Listed listed[] = {
        {"159925", 0, 2, {"159900", "600519", "300750"}},   // Shenzhen cross-market with the cash line
        {"159967", 0, 3, {"159900", "300750"}},             // Shenzhen stocks and the cash line
        {"512100", 1, 0, {"600031", "000651"}},             // decided by its components
        {"511990", 1, 3, {"000000"}},                       // money-market fund
    };
    char* heads = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketAllETFInfo(server->ServiceHandle(), heads, count, 0), 0);
    for (const Listed& l : listed) {
        SCOPED_TRACE(l.code);
        bool found = false;
        for (int i = 0; i < count; ++i) {
            // The heads lie one after another in a single block, so record i starts at i times the
            // record size. Their fields begin at odd offsets such as 1, 57 and 61, which is why
            // they are read with textAt and at.
            const char* h = heads + static_cast<std::size_t>(i) * sizeof(CTZMD_struETFRedemptionHead);
            if (textAt(h, 1, 24) == l.code && at<std::int32_t>(h, 57) == l.market) {
                found = true;
                EXPECT_EQ(at<std::int32_t>(h, 61), l.listKind);
            }
        }
        EXPECT_TRUE(found);
        char* head = nullptr;
        char* list = nullptr;
        TZ_DCMarketETFInfo(server->ServiceHandle(), const_cast<char*>(l.code), l.market, head, list, 0);
        ASSERT_NE(head, nullptr);
        ASSERT_NE(list, nullptr);
        // The number of components stands in the head; the list itself is a bare block without an
        // end mark, so this count is what keeps the loop inside it.
        const int components = at<std::int32_t>(head, 144);
        std::set<std::string> codes;
        for (int i = 0; i < components; ++i)
            codes.insert(textAt(list + static_cast<std::size_t>(i) * sizeof(CTZMD_struETFRedemptionCodeList), 0, 24));
        for (const std::string& code : l.some)
            EXPECT_EQ(codes.count(code), 1u) << code;
        // Each round receives its own head and list and releases both before the next. The block
        // with all the heads is still read in later rounds, so it is released only after the loop.
        void* h = head;
        void* c = list;
        TZ_MarketReleaseData(h, true);
        TZ_MarketReleaseData(c, true);
    }
    void* all = heads;
    TZ_MarketReleaseData(all, true);
}

} // namespace
