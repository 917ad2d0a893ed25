/*
 * Drives the position manager through its public calls and checks the records it hands back. The
 * fixture resets exchange and engine, a login supplies the account, create makes a position with
 * one combination, and time is ticked forward until the lists show the expected state. Many fields
 * are read by byte offset, so these tests also pin the record layout. The last tests put a
 * hand-driven venue in place of the simulated exchange and give its answers and pushes themselves.
 */
#include "platform/portfoliostore/CCompositionEngine.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/portfoliostore/simulation/CompositionSimulation.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/TradeTypes.h"
#include "platform/tradehub/simulation/tests/DemoAccountLogin.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text "null" is a real key, the combination module's, and not a missing one. Both keys reach
// the same engine, which is what lets the tests show that their positions stay apart.
const std::string kCombKey = "null";
const std::string kEtfKey = "ETF-0001";

// Copies the bytes out instead of casting the pointer, because fields lie at unaligned offsets,
// such as a double at 148 or a 64-bit number at 172.
template <typename T>
T at(const void* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
    return value;
}

// Stops at the first zero byte or at the field's width, so a text that fills its field without a
// terminator is still read correctly.
std::string textAt(const void* record, std::size_t offset, std::size_t width)
{
    const char* p = static_cast<const char*>(record) + offset;
    return std::string(p, strnlen(p, width));
}

// Clearing the whole item first leaves its fixed price and any field not set here at 0. A quantity
// of 0 has a meaning of its own in repair and close items, where the engine works out the amount.
ComEntrustItem item(const char* code, int market, int direction, std::int64_t quantity, int priceType,
                    int floatType = 0, bool notTraded = false)
{
    ComEntrustItem r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    r.market = market;
    r.direction = direction;
    r.quantity = quantity;
    r.priceType = priceType;
    r.floatType = floatType;
    r.notTraded = notTraded ? 1 : 0;
    return r;
}

// The direction stays 0, so the item names a code without a side. A test that means one of two
// components of the same code sets the direction afterwards.
ComCancelItem named(const char* code, int market)
{
    ComCancelItem r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.code, code);
    r.market = market;
    return r;
}

// Copies out one of the per-position lists and releases the array as the tabs do.
template <typename Record>
std::vector<Record> list(bool (*call)(const std::string&, const std::string&, char**, int*), const std::string& key,
                         const std::string& positionId)
{
    char* records = nullptr;
    // Starting at -1 exposes a call that returns true without writing the count.
    int count = -1;
    std::vector<Record> out;
    // A refused call and an empty list both come back as an empty vector; a test that has to tell
    // them apart calls the function directly.
    if (!call(key, positionId, &records, &count))
        return out;
    EXPECT_GE(count, 0);
    if (records && count > 0)
        out.assign(reinterpret_cast<Record*>(records), reinterpret_cast<Record*>(records) + count);
    EXPECT_TRUE(TZ_COMPOS_ReleasePtr(&records, 1));
    EXPECT_EQ(records, nullptr);
    return out;
}

// Shared setting of the tests: a manual clock, a freshly reset exchange and engine, and helpers
// that place orders and read rows. By default the exchange runs on the test's own thread and moves
// only when a test ticks, so what a call does at once can be checked before the broker has
// answered.
class PositionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manual clock goes in before the exchange, the engine and the trade link are set up,
        // so that they start under test time.
        m_scopedClock = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &m_clock;
        settings.log = [](const std::string&) {};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        ASSERT_TRUE(ResetExchangeWithTradeSite({}, 20, 93000000));
        CCompositionEngine::instance().reset();
        tradelink::installSimulatedLink();
        portfoliostore::installSimulatedVenue();
        ASSERT_EQ(TZ_DCTradeStart(), 0);
    }

    void TearDown() override
    {
        // If a test ended early with the exchange thread running, the thread has to stop first;
        // otherwise its pushes could arrive while the engine is being reset.
        if (m_live)
            sim::SimExchange::instance().stop();
        CCompositionEngine::instance().reset();
        TZ_DCTradeStop();
        // The real clock comes back last, after everything that ran on test time has been shut
        // down.
        m_scopedClock.reset();
    }

    // One step of 5 ms. With a live exchange thread the clock is moved and this thread sleeps
    // briefly to let the other one work; otherwise the exchange is stepped right here. Pending
    // events are processed in both cases.
    void tick()
    {
        if (m_live) {
            m_clock.advance(5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } else {
            sim::SimExchange::instance().step(5);
        }
        testkit::processEvents();
    }

    // Tests the condition before each step and once more after the last, so a condition that
    // already holds costs no time. The default of 10000 ms of test time allows 2000 steps.
    bool advanceUntil(const std::function<bool()>& condition, int maxMs = 10000)
    {
        for (int done = 0; done < maxMs; done += 5) {
            if (condition())
                return true;
            tick();
        }
        return condition();
    }

    // Rounds up to whole steps of 5 ms: 200 is 40 ticks, and 7 would be 2.
    void advance(int ms)
    {
        for (int done = 0; done < ms; done += 5)
            tick();
    }

    void login()
    {
        // The login waits for the broker too, so it is given this fixture's way of passing time.
        m_login = LoginDemoNormalAccount([this](const std::function<bool()>& c) { return advanceUntil(c); });
        m_entry.serverId = m_login.serverId;
        m_entry.accountType = TZDCTRADE_NORMAL;
        // The entry points into m_login rather than holding the account itself, so m_login must
        // live as long as the entry is used.
        m_entry.account = &m_login.account;
        m_entry.accountCount = 1;
    }

    // A named position with one combination on the demo account.
    void create(const std::string& key, const std::string& name, std::string& positionId, std::string& comId)
    {
        // A failed assertion in this helper leaves the helper and not the calling test. The
        // combination must have its account before it can order; inventory and both limit switches
        // start off so that tests turn on just what they examine.
        ASSERT_TRUE(TZ_COMPOS_CreateArbPos(key, 0, positionId, ""));
        ASSERT_TRUE(TZ_COMPOS_SetArbPosName(key, positionId, win32::utf8ToGbk(name)));
        ASSERT_TRUE(TZ_COMPOS_CreateCom(key, positionId, 1, comId, ""));
        ASSERT_TRUE(TZ_COMPOS_SetComAccount(key, positionId, comId, &m_entry));
        ASSERT_TRUE(TZ_COMPOS_SetComUseStore(key, positionId, comId, false));
        ASSERT_TRUE(TZ_COMPOS_SetComLimitUpDown(key, positionId, comId, false, false));
    }

    std::vector<ComTradeInfoRecord> components(const std::string& positionId, const std::string& key = kCombKey)
    {
        return list<ComTradeInfoRecord>(&TZ_COMPOS_GetAllComTradeInfo_1, key, positionId);
    }

    std::vector<ComTradeOrderRecord> orders(const std::string& positionId)
    {
        return list<ComTradeOrderRecord>(&TZ_COMPOS_GetAllComTradeEntrustInfo_1, kCombKey, positionId);
    }

    std::vector<ComTradeLogRecord> logLines(const std::string& positionId)
    {
        return list<ComTradeLogRecord>(&TZ_COMPOS_GetAllComTradeLogInfo_1, kCombKey, positionId);
    }

    // Finds the first row of the code whatever its direction, so it cannot choose between a buy
    // and a sell component of one code. The result points into the vector passed in and is valid
    // no longer than that vector.
    static const ComTradeInfoRecord* row(const std::vector<ComTradeInfoRecord>& rows, const char* code)
    {
        for (const ComTradeInfoRecord& r : rows)
            if (textAt(&r, 96, 24) == code)
                return &r;
        return nullptr;
    }

    // A copy of the component row of a code (zeroed when absent).
    ComTradeInfoRecord rowOf(const std::string& positionId, const char* code)
    {
        ComTradeInfoRecord r;
        std::memset(&r, 0, sizeof r);
        // The rows are a local vector that ends with this function, which is why the match is
        // copied out and not returned as a pointer.
        const std::vector<ComTradeInfoRecord> rows = components(positionId);
        if (const ComTradeInfoRecord* found = row(rows, code))
            r = *found;
        return r;
    }

    ArbPositionRecord position(const std::string& positionId, const std::string& key = kCombKey)
    {
        ArbPositionRecord r;
        // If the lookup fails, the failure is recorded and the caller goes on with zeros instead
        // of stray memory.
        std::memset(&r, 0, sizeof r);
        EXPECT_TRUE(TZ_COMPOS_GetArbPosInfoByIdentify(key, positionId, reinterpret_cast<char*>(&r)));
        return r;
    }

    // Every order of the position answered by the broker.
    bool answered(const std::string& positionId)
    {
        // An order counts as answered once it has a broker number (offset 302) or the status '9',
        // since a refused one may have no number. An empty list gives false, so a wait cannot end
        // before there is any order.
        const std::vector<ComTradeOrderRecord> all = orders(positionId);
        for (const ComTradeOrderRecord& o : all)
            if (textAt(&o, 302, 24).empty() && at<char>(&o, 479) != '9')
                return false;
        return !all.empty();
    }

    // The log keeps its text in GBK while the sources are UTF-8, so each line is converted before
    // the search. The kind must match as well, because the same code appears in lines of several
    // kinds.
    bool logHas(const std::string& positionId, int kind, const std::string& utf8Text)
    {
        for (const ComTradeLogRecord& l : logLines(positionId))
            if (at<std::int32_t>(&l, 12) == kind
                && win32::gbkToUtf8(textAt(&l, 16, 256)).find(utf8Text) != std::string::npos)
                return true;
        return false;
    }

    static sim::Instrument instrument(const char* code, int market)
    {
        sim::Instrument in;
        sim::SimExchange::instance().findInstrument(code, market, in);
        return in;
    }

    static void hold(const char* code, int market)
    {
        // Tests call this first for codes whose orders must rest or fill at a predictable price;
        // forcePrice can still move such a code on purpose.
        ASSERT_TRUE(sim::SimExchange::instance().holdPrice(code, market, true));
    }

    // Declared before the object that installs it, so it is destroyed after that object.
    win32::ManualClock m_clock;
    std::unique_ptr<win32::ScopedClock> m_scopedClock;
    DemoAccountLogin m_login;
    CTZTradeAccountEntry m_entry;
    // True while the exchange runs on its own thread. It decides how tick passes time and whether
    // TearDown has to stop the thread.
    bool m_live = false;
};

TEST_F(PositionManagerTest, OpeningFollowsTheBrokerUntilEveryComponentIsOpened)
{
    login();
    hold("600000", 1);
    hold("601318", 1);
    hold("600036", 1);
    std::string positionId, comId;
    create(kCombKey, "测试头寸", positionId, comId);
    const std::vector<ComEntrustItem> items = {
        item("600000", 1, 1, 200, PRICETYPE_LIMITUP),          // marketable
        item("601318", 1, 1, 300, 16, -5),                     // bid five less five ticks: rests
        item("600036", 1, 1, 100, PRICETYPE_AUTO, 0, true),    // kept, not traded
    };
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, items));
    // Nothing has ticked since the call, so this is the state before any answer. The unary plus
    // hands the macro a value instead of a reference into the record, whose fields may be
    // unaligned.
    EXPECT_EQ(+position(positionId).status, ARBPOS_OPEN_STARTED) << "sent, nothing answered yet";
    ASSERT_TRUE(advanceUntil([&] { return answered(positionId); }));
    // An answer just means the broker knows the order; these 40 further ticks give the marketable
    // one time to fill.
    advance(200);

    std::vector<ComTradeInfoRecord> rows = components(positionId);
    ASSERT_EQ(rows.size(), 3u);
    const ComTradeInfoRecord* filled = row(rows, "600000");
    const ComTradeInfoRecord* resting = row(rows, "601318");
    const ComTradeInfoRecord* idle = row(rows, "600036");
    ASSERT_TRUE(filled && resting && idle);
    // In a component row, 208 is the quantity still to open, 216 the opened one, 224 what is
    // pending at the broker and 168 the component's own status.
    EXPECT_EQ(at<std::int64_t>(filled, 208), 0);
    EXPECT_EQ(at<std::int64_t>(filled, 216), 200);
    EXPECT_EQ(at<std::int64_t>(filled, 224), 0);
    EXPECT_EQ(at<std::int32_t>(filled, 168), ARBPOS_OPENED);
    EXPECT_EQ(at<std::int32_t>(filled, 164), 1);
    EXPECT_EQ(at<std::int32_t>(filled, 160), 2) << "Shanghai";
    EXPECT_GT(at<double>(filled, 304), 0.0) << "filled amount of the opening";
    EXPECT_EQ(at<std::int64_t>(filled, 320), 200);
    // Resting shares count as still to open and as pending at the same time: 300 in both, with 0
    // opened.
    EXPECT_EQ(at<std::int64_t>(resting, 208), 300);
    EXPECT_EQ(at<std::int64_t>(resting, 216), 0);
    EXPECT_EQ(at<std::int64_t>(resting, 224), 300);
    EXPECT_EQ(at<std::int32_t>(resting, 168), ARBPOS_OPEN_STARTED);
    EXPECT_EQ(at<std::int64_t>(idle, 216), 0);
    EXPECT_EQ(at<std::int64_t>(idle, 224), 0);
    EXPECT_EQ(at<std::int32_t>(idle, 168), ARBPOS_INITIAL);
    EXPECT_GT(at<std::int64_t>(resting, 256), 0) << "the account's sellable quantity";

    ArbPositionRecord p = position(positionId);
    EXPECT_EQ(textAt(&p, 0, 32), positionId);
    EXPECT_EQ(win32::gbkToUtf8(textAt(&p, 32, 32)), "测试头寸");
    EXPECT_EQ(at<std::int32_t>(&p, 312), ARBPOS_OPENING);
    // Offset 148 is the opening progress in percent. The item marked as not traded adds nothing to
    // the total: 200 filled of 200 + 300, not of 600.
    EXPECT_DOUBLE_EQ(at<double>(&p, 148), 40.0) << "200 of 500";
    EXPECT_GT(at<double>(&p, 100), 0.0);
    EXPECT_FALSE(textAt(&p, 164, 32).empty());
    EXPECT_FALSE(textAt(&p, 196, 32).empty());

    // The price walks through the resting buy: the opening completes.
    const std::int64_t restingPrice = at<std::int64_t>(resting, 192);
    // Prices are whole numbers of 1/10000, so this is 0.02 below the buy's price, enough for the
    // market to trade through it.
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("601318", 1, restingPrice - 200));
    ASSERT_TRUE(advanceUntil([&] { return position(positionId).status == ARBPOS_OPENED; }));
    p = position(positionId);
    EXPECT_EQ(at<double>(&p, 148), 100.0);
    EXPECT_GT(at<double>(&p, 116), 0.0);

    // Orders, fills and log lines at their offsets, and in the account's own orders too.
    const std::vector<ComTradeOrderRecord> sent = orders(positionId);
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<sim::Order> account = sim::SimExchange::instance().accountOrders("880001");
    for (const ComTradeOrderRecord& o : sent) {
        SCOPED_TRACE(textAt(&o, 188, 24));
        EXPECT_EQ(at<std::int32_t>(&o, 136), 2);
        EXPECT_EQ(textAt(&o, 140, 16), "A880001001");
        EXPECT_EQ(at<char>(&o, 479), '8');
        EXPECT_EQ(at<std::int32_t>(&o, 480), 1);
        EXPECT_EQ(at<std::int32_t>(&o, 488), sim::SimExchange::instance().date());
        // The filled quantity equals the ordered one, so neither order was left part filled.
        EXPECT_EQ(at<std::int64_t>(&o, 512), at<std::int64_t>(&o, 496));
        EXPECT_GT(at<std::int64_t>(&o, 520), 0);
        // The order number at 302 is text while the broker's is a number. Finding it in the
        // account's orders shows that the position's order is the same one the account sees, not a
        // private copy.
        bool inAccount = false;
        for (const sim::Order& a : account)
            inAccount = inAccount || std::to_string(a.orderNo) == textAt(&o, 302, 24);
        EXPECT_TRUE(inAccount);
    }
    const std::vector<ComTradeFillRecord> fills =
        list<ComTradeFillRecord>(&TZ_COMPOS_GetAllComTradeBusinessInfo_1, kCombKey, positionId);
    // One order may fill in several parts, so the number of fills has only a lower bound; the
    // quantities must still add up to 200 + 300 = 500.
    ASSERT_GE(fills.size(), 2u);
    std::int64_t filledQty = 0;
    for (const ComTradeFillRecord& f : fills) {
        EXPECT_EQ(at<char>(&f, 503), '0');
        EXPECT_EQ(at<std::int32_t>(&f, 504), 1);
        EXPECT_FALSE(textAt(&f, 302, 24).empty());
        EXPECT_EQ(win32::gbkToUtf8(textAt(&f, 212, 40)).empty(), false);
        filledQty += at<std::int64_t>(&f, 536);
    }
    EXPECT_EQ(filledQty, 500);
    EXPECT_TRUE(logHas(positionId, COMLOG_ORDER_SENT, "601318"));
    EXPECT_TRUE(logHas(positionId, COMLOG_ORDER_ANSWER, "委托成功"));
}

TEST_F(PositionManagerTest, CancelRepairReEntryAndCloseThroughEveryStatus)
{
    login();
    hold("601318", 1);
    hold("600036", 1);
    std::string positionId, comId;
    create(kCombKey, "撤补", positionId, comId);
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId,
                                         {item("601318", 1, 1, 200, 16, -5), item("600036", 1, 1, 100, 16, -5)}));
    ASSERT_TRUE(advanceUntil([&] { return answered(positionId); }));

    // Cancel the first: a '6' order and a cancel line; nothing pending, all still to open.
    ASSERT_TRUE(TZ_COMPOS_ComCancelExt(kCombKey, positionId, comId, {named("601318", 1)}));
    // The code is checked as well as the quantity: rowOf returns a zeroed row for an absent code,
    // and its pending quantity of 0 would end the wait at once.
    ASSERT_TRUE(advanceUntil([&] {
        const ComTradeInfoRecord r = rowOf(positionId, "601318");
        return textAt(&r, 96, 24) == "601318" && at<std::int64_t>(&r, 224) == 0;
    }));
    bool cancelledOrder = false;
    // The list holds both orders, so the match needs the code, the status '6' and the cancelled
    // quantity at 528, here the whole 200.
    for (const ComTradeOrderRecord& o : orders(positionId))
        cancelledOrder = cancelledOrder || (textAt(&o, 188, 24) == "601318" && at<char>(&o, 479) == '6'
                                            && at<std::int64_t>(&o, 528) == 200);
    EXPECT_TRUE(cancelledOrder);
    EXPECT_TRUE(logHas(positionId, COMLOG_CANCEL_SENT, "601318"));
    EXPECT_TRUE(logHas(positionId, COMLOG_CANCEL_ANSWER, "撤单成功"));
    EXPECT_EQ(list<ComTradeOrderRecord>(&TZ_COMPOS_GetAllComTradeCancelInfo_1, kCombKey, positionId).size(), 1u)
        << "only the other resting order can still be cancelled";
    // A cancel also leaves a row in the fills list, marked '1' at 503 where a trade has '0', with
    // its quantity at 552. The row has its own wait since it need not come together with the
    // order's change.
    std::vector<ComTradeFillRecord> fills;
    ASSERT_TRUE(advanceUntil([&] {
        fills = list<ComTradeFillRecord>(&TZ_COMPOS_GetAllComTradeBusinessInfo_1, kCombKey, positionId);
        return !fills.empty();
    }));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(at<char>(&fills[0], 503), '1');
    EXPECT_EQ(at<std::int64_t>(&fills[0], 552), 200);

    // Repair sends only what is missing, here at the limit-up price, which fills at once.
    ComEntrustItem repairItem = item("601318", 1, 1, 0, PRICETYPE_LIMITUP);
    // This component also lacks its 100 shares. Marking it as not traded keeps the repair from
    // sending for it, so the order count below rises to 3 and not to 4.
    ComEntrustItem skipped = item("600036", 1, 1, 0, PRICETYPE_LIMITUP, 0, true);
    ASSERT_TRUE(TZ_COMPOS_ComRepairEntrust(kCombKey, positionId, comId, {repairItem, skipped}));
    ASSERT_TRUE(advanceUntil([&] {
        const ComTradeInfoRecord r = rowOf(positionId, "601318");
        return at<std::int64_t>(&r, 216) == 200;
    }));
    std::vector<ComTradeOrderRecord> all = orders(positionId);
    // Orders are listed in the order they were created: 0 and 1 are the opening, 2 is the repair.
    // The repair item carried quantity 0, and the engine filled in the missing 200.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(textAt(&all[2], 188, 24), "601318");
    EXPECT_EQ(at<std::int64_t>(&all[2], 496), 200);

    // Cancel and re-enter the second at the limit-up price: sent again once cancelled.
    ComReEntrustParams params;
    std::memset(&params, 0, sizeof params);
    params.priceType = PRICETYPE_LIMITUP;
    params.reserved20 = 1;
    ASSERT_TRUE(TZ_COMPOS_ComReEntrust(kCombKey, positionId, comId, {named("600036", 1)}, params));
    // The position is opened once 601318 has its repaired 200 and 600036 its re-entered 100, so
    // this wait covers the cancel, the new order and its fill.
    ASSERT_TRUE(advanceUntil([&] { return position(positionId).status == ARBPOS_OPENED; }));
    all = orders(positionId);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(textAt(&all[1], 188, 24), "600036");
    EXPECT_EQ(at<char>(&all[1], 479), '6');
    EXPECT_EQ(textAt(&all[3], 188, 24), "600036");
    EXPECT_EQ(at<std::int64_t>(&all[3], 496), 100) << "the cancelled quantity again";
    EXPECT_EQ(at<std::int64_t>(&all[3], 504), instrument("600036", 1).limitUp) << "at the new price kind";
    EXPECT_TRUE(logHas(positionId, COMLOG_REORDER_SENT, "600036"));
    EXPECT_EQ(+position(positionId).openProgress, 100.0);

    // Close one component, then the other: 4, 5, 6.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustClose(kCombKey, positionId, comId, {item("601318", 1, 2, 0, 22)}));
    // Read before any tick: the closing order has been sent, but nothing of it is filled.
    EXPECT_EQ(+position(positionId).status, ARBPOS_CLOSE_STARTED);
    ASSERT_TRUE(advanceUntil([&] { return position(positionId).status == ARBPOS_CLOSING; }));
    // The component is closed with 200 sold at 240 and 0 left at 232, while the position is still
    // closing because 600036 remains open. Component and position statuses have to be read
    // separately.
    const ComTradeInfoRecord closedRow = rowOf(positionId, "601318");
    EXPECT_EQ(at<std::int64_t>(&closedRow, 240), 200);
    EXPECT_EQ(at<std::int64_t>(&closedRow, 232), 0) << "nothing left to close";
    EXPECT_EQ(at<std::int32_t>(&closedRow, 168), ARBPOS_CLOSED);
    EXPECT_EQ(at<std::int64_t>(&closedRow, 328), 200);
    // A close item with quantity 0 sells whatever its component has open: 100 shares here, as it
    // was 200 for the first one.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustClose(kCombKey, positionId, comId, {item("600036", 1, 2, 0, 22)}));
    ASSERT_TRUE(advanceUntil([&] { return position(positionId).status == ARBPOS_CLOSED; }));
    const ArbPositionRecord p = position(positionId);
    EXPECT_EQ(+p.closeProgress, 100.0);
    EXPECT_FALSE(textAt(&p, 228, 32).empty());
    // The list now mixes buys and sells, so the sell is recognised by direction 2 and by its
    // filled 100.
    bool sold = false;
    for (const ComTradeOrderRecord& o : orders(positionId))
        sold = sold || (at<std::int32_t>(&o, 480) == 2 && at<std::int64_t>(&o, 512) == 100);
    EXPECT_TRUE(sold);
}

TEST_F(PositionManagerTest, HoldingMovesIntoAnotherPositionsCombination)
{
    login();
    hold("600000", 1);
    std::string from, fromCom, to, toCom;
    create(kCombKey, "源", from, fromCom);
    create(kCombKey, "目标", to, toCom);
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, from, fromCom, {item("600000", 1, 1, 300, PRICETYPE_LIMITUP)}));
    ASSERT_TRUE(advanceUntil([&] { return position(from).status == ARBPOS_OPENED; }));

    // The holding list has its own layout: the code is at 128 and the quantity at 200, not where
    // the component rows keep them.
    std::vector<ComTradeHoldInfo> held = list<ComTradeHoldInfo>(&TZ_COMPOS_GetAllComTradeHoldInfo_1, kCombKey, from);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(textAt(&held[0], 128, 24), "600000");
    EXPECT_EQ(at<std::int64_t>(&held[0], 200), 300);
    EXPECT_EQ(textAt(&held[0], 96, 16), "880001");
    EXPECT_EQ(textAt(&held[0], 112, 16), "A880001001");
    EXPECT_EQ(at<std::int32_t>(&held[0], 192), 2);
    EXPECT_GT(at<std::int64_t>(&held[0], 208), 0);
    sim::Position account;
    ASSERT_TRUE(sim::SimExchange::instance().accountPosition("880001", "600000", 1, account));
    // The sellable quantity is the account's own figure for the code, so it is compared with the
    // broker's position and not with the 300 held here.
    EXPECT_EQ(at<std::int64_t>(&held[0], 232), account.available);

    // An unknown target is refused before anything leaves the source; the full 300 that the next
    // transfer moves depends on that.
    EXPECT_FALSE(TZ_COMPOS_HoldTransfer(kCombKey, from, fromCom, "99999999", toCom, {named("600000", 1)}));
    ASSERT_TRUE(TZ_COMPOS_HoldTransfer(kCombKey, from, fromCom, to, toCom, {named("600000", 1)}));
    // The source loses the component altogether and does not keep a row of zeros.
    EXPECT_TRUE(list<ComTradeHoldInfo>(&TZ_COMPOS_GetAllComTradeHoldInfo_1, kCombKey, from).empty());
    EXPECT_TRUE(components(from).empty());
    held = list<ComTradeHoldInfo>(&TZ_COMPOS_GetAllComTradeHoldInfo_1, kCombKey, to);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(at<std::int64_t>(&held[0], 200), 300);
    EXPECT_EQ(orders(to).size(), 1u) << "the orders move with the holding";
    EXPECT_EQ(+position(to).status, ARBPOS_OPENED);
}

TEST_F(PositionManagerTest, SwitchesPercentAndInventoryShapeTheOrders)
{
    login();
    hold("600000", 1);
    hold("601318", 1);
    std::string positionId, comId;
    create(kCombKey, "限制", positionId, comId);
    ASSERT_TRUE(TZ_COMPOS_SetComLimitUpDown(kCombKey, positionId, comId, true, true));
    // Puts the price exactly at limit-up, where the first switch holds back sells. The item is a
    // sell, direction 2.
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("600000", 1, instrument("600000", 1).limitUp));
    EXPECT_FALSE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {item("600000", 1, 2, 100, 12)}))
        << "nothing was sent";
    EXPECT_TRUE(orders(positionId).empty()) << "no sell at limit-up";
    EXPECT_TRUE(logHas(positionId, COMLOG_OTHER, "涨停不卖出"));

    // Half of the basket's 1,050 rounds down to 500; an adjustment afterwards sends what it
    // says; with inventory on, the account's 601318 covers a buy.
    EXPECT_FALSE(TZ_COMPOS_SetComLimitPercent(kCombKey, positionId, comId, 0.0));
    EXPECT_FALSE(TZ_COMPOS_SetComLimitPercent(kCombKey, positionId, comId, 50.0)) << "a fraction, not a percentage";
    ASSERT_TRUE(TZ_COMPOS_SetComLimitPercent(kCombKey, positionId, comId, 0.5));
    // Half of 1050 is 525, cut down to whole lots of 100, which gives 500. The order is in the
    // list at once, so no tick is needed before reading it.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {item("601318", 1, 2, 1050, 12)}));
    std::vector<ComTradeOrderRecord> sent = orders(positionId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(at<std::int64_t>(&sent[0], 496), 500);
    // The share of 0.5 is still set, yet 300 goes out and not 100 or 150: an adjustment states
    // final quantities.
    ASSERT_TRUE(TZ_COMPOS_ComAdjustEntrust(kCombKey, positionId, comId, {item("601318", 1, 2, 300, 12)}, nullptr));
    sent = orders(positionId);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(at<std::int64_t>(&sent[1], 496), 300) << "the percentage shapes only the basket order";
    // Back to the whole quantity, so that the inventory step below is not shaped by the earlier
    // share.
    ASSERT_TRUE(TZ_COMPOS_SetComLimitPercent(kCombKey, positionId, comId, 1.0));
    ASSERT_TRUE(TZ_COMPOS_SetComUseStore(kCombKey, positionId, comId, true));
    ASSERT_TRUE(TZ_COMPOS_ComAdjustEntrust(kCombKey, positionId, comId, {item("601318", 1, 1, 1000, 12)}, nullptr));
    EXPECT_EQ(orders(positionId).size(), 2u) << "the holding covers the buy: nothing sent";
    // The code now has a sell and a buy component, and rowOf would return whichever comes first.
    // The direction at 164 picks the buy; the pointer stays good because rows outlives it.
    const ComTradeInfoRecord* bought = nullptr;
    const std::vector<ComTradeInfoRecord> rows = components(positionId);
    for (const ComTradeInfoRecord& r : rows)
        if (textAt(&r, 96, 24) == "601318" && at<std::int32_t>(&r, 164) == 1)
            bought = &r;
    ASSERT_NE(bought, nullptr);
    EXPECT_EQ(at<std::int64_t>(bought, 216), 1000);
    EXPECT_EQ(at<std::int32_t>(bought, 168), ARBPOS_OPENED);

    // A large buy is split at the largest quantity of one order.
    std::string bigId, bigCom;
    create(kCombKey, "拆单", bigId, bigCom);
    // 2,500,000 becomes two orders of 1,000,000 and one of 500,000. Priced below the market, they
    // stay apart as three orders in the list.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, bigId, bigCom, {item("600000", 1, 1, 2500000, 16, -5)}));
    sent = orders(bigId);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(at<std::int64_t>(&sent[0], 496), 1000000);
    EXPECT_EQ(at<std::int64_t>(&sent[1], 496), 1000000);
    EXPECT_EQ(at<std::int64_t>(&sent[2], 496), 500000);
}

TEST_F(PositionManagerTest, PositionsBelongToTheirKeyAndUnknownIdsChangeNothing)
{
    // There is no login in this test: creating, naming and finding positions needs no account, and
    // the missing account is itself one of the cases below.
    std::string a, b, e;
    ASSERT_TRUE(TZ_COMPOS_CreateArbPos(kCombKey, 0, a, ""));
    ASSERT_TRUE(TZ_COMPOS_CreateArbPos(kCombKey, 0, b, ""));
    ASSERT_TRUE(TZ_COMPOS_CreateArbPos(kEtfKey, 0, e, ""));
    EXPECT_LT(a, b) << "ids sort in creation order";
    // The number runs on across keys, so an id of one key also sorts after an earlier id of
    // another.
    EXPECT_LT(b, e);

    char* records = nullptr;
    int count = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllArbPosInfoByType_1(kCombKey, 0, &records, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(textAt(records, 0, 32), a);
    // The array is one block of records laid end to end, so the second begins a record size
    // further on.
    EXPECT_EQ(textAt(records + sizeof(ArbPositionRecord), 0, 32), b);
    EXPECT_EQ(at<std::int32_t>(records, 312), ARBPOS_INITIAL);
    TZ_COMPOS_ReleasePtr(&records, 1);
    EXPECT_EQ(records, nullptr);
    ASSERT_TRUE(TZ_COMPOS_GetAllArbPosInfoByType_1(kEtfKey, 0, &records, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(textAt(records, 0, 32), e);
    TZ_COMPOS_ReleasePtr(&records, 1);

    char buffer[sizeof(ArbPositionRecord)] = {};
    // An id that exists under another key is answered just like an unknown one, for reading and
    // for changing alike.
    EXPECT_FALSE(TZ_COMPOS_GetArbPosInfoByIdentify(kCombKey, e, buffer)) << "another key's position";
    EXPECT_FALSE(TZ_COMPOS_GetArbPosInfoByIdentify(kEtfKey, a, buffer));
    EXPECT_FALSE(TZ_COMPOS_SetArbPosName(kCombKey, e, "x"));
    EXPECT_FALSE(TZ_COMPOS_DeleteArbPosByIdentify(kCombKey, "00009999"));
    std::string comId;
    EXPECT_FALSE(TZ_COMPOS_CreateCom(kEtfKey, a, 1, comId, ""));
    ASSERT_TRUE(TZ_COMPOS_CreateCom(kCombKey, a, 1, comId, ""));
    // A combination's id begins with the id of its position.
    EXPECT_EQ(comId.compare(0, a.size(), a), 0);
    EXPECT_FALSE(TZ_COMPOS_ComEntrustOpen(kCombKey, a, comId, {item("600000", 1, 1, 100, 12)}))
        << "a combination without its account";
    EXPECT_FALSE(TZ_COMPOS_SetComAccount(kCombKey, a, comId, nullptr));
    // A known position is not enough: an unknown combination id inside it is refused too.
    EXPECT_FALSE(TZ_COMPOS_ComCancelExt(kCombKey, a, "nope", {named("600000", 1)}));
    EXPECT_FALSE(TZ_COMPOS_GetAllComTradeInfo_1(kEtfKey, a, &records, &count));

    ASSERT_TRUE(TZ_COMPOS_GetAllComInfoByIdentify_1(kCombKey, a, &records, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(textAt(records, 0, 32), comId);
    EXPECT_EQ(at<std::int32_t>(records, 352), ARBPOS_INITIAL);
    TZ_COMPOS_ReleasePtr(&records, 1);

    ASSERT_TRUE(TZ_COMPOS_DeleteAllArbPosByType(kCombKey, 0));
    ASSERT_TRUE(TZ_COMPOS_GetAllArbPosInfoByType_1(kCombKey, 0, &records, &count));
    // An empty list is a success with count 0 and a null pointer, not a failure.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(records, nullptr);
    EXPECT_TRUE(TZ_COMPOS_GetArbPosInfoByIdentify(kEtfKey, e, buffer)) << "the other key's positions stay";

    // Releasing a null pointer succeeds, so callers can release after an empty list without
    // checking first.
    char* none = nullptr;
    EXPECT_TRUE(TZ_COMPOS_ReleasePtr(&none, 1));
    EXPECT_TRUE(TZ_COMPOS_ReleasePtr(static_cast<char**>(nullptr), 1));
}

// The broker's pushes arrive on the simulation's own thread while this thread, as the tabs
// do, reads every list of the positions.
TEST_F(PositionManagerTest, ReadsOnOneThreadWhileTheExchangeThreadPushes)
{
    // Keeps the clock and log of the fixture and changes just the mode. The reset comes before the
    // start, since the thread has to begin with the new settings.
    sim::SimSettings settings = sim::SimExchange::instance().settings();
    settings.deterministic = false;
    ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
    ASSERT_TRUE(sim::SimExchange::instance().start());
    // Set as soon as the thread runs and before the login, because from here on tick must leave
    // the stepping to that thread.
    m_live = true;
    login();
    std::string positionId, comId;
    create(kCombKey, "并发", positionId, comId);
    std::vector<ComEntrustItem> items;
    for (const char* code : {"600000", "601318", "600036", "601398"})
        items.push_back(item(code, 1, 1, 300, PRICETYPE_LIMITUP));
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, items));
    std::string etfPosition, etfCom;
    create(kEtfKey, "510050", etfPosition, etfCom);
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kEtfKey, etfPosition, etfCom, {item("601288", 1, 1, 500, PRICETYPE_LIMITUP)}));

    int reads = 0;
    // The limit is 20 seconds for the whole wait. Each check ticks once and reads everything, so
    // the reads fall between and during the pushes of the exchange thread.
    const bool done = testkit::processEventsUntil(
        [&] {
            tick();
            ++reads;
            char* records = nullptr;
            int count = 0;
            // The six lists share one signature and can be called in turn. The same pointer takes
            // each result, so an array has to be released before the next call overwrites it.
            for (auto call : {&TZ_COMPOS_GetAllComTradeInfo_1, &TZ_COMPOS_GetAllComTradeHoldInfo_1,
                              &TZ_COMPOS_GetAllComTradeBusinessInfo_1, &TZ_COMPOS_GetAllComTradeEntrustInfo_1,
                              &TZ_COMPOS_GetAllComTradeCancelInfo_1, &TZ_COMPOS_GetAllComTradeLogInfo_1}) {
                EXPECT_TRUE(call(kCombKey, positionId, &records, &count));
                TZ_COMPOS_ReleasePtr(&records, 1);
            }
            EXPECT_TRUE(TZ_COMPOS_GetAllArbPosInfoByType_1(kCombKey, 0, &records, &count));
            TZ_COMPOS_ReleasePtr(&records, 1);
            ArbPositionRecord a, b;
            // The two records start uninitialised; the order of the && terms ensures that a status
            // is read after both lookups have succeeded.
            return TZ_COMPOS_GetArbPosInfoByIdentify(kCombKey, positionId, reinterpret_cast<char*>(&a))
                && TZ_COMPOS_GetArbPosInfoByIdentify(kEtfKey, etfPosition, reinterpret_cast<char*>(&b))
                && a.status == ARBPOS_OPENED && b.status == ARBPOS_OPENED;
        },
        std::chrono::milliseconds(20000));
    EXPECT_TRUE(done);
    // More than one round shows that the lists were read before the opening was complete, not just
    // afterwards.
    EXPECT_GT(reads, 1);
    EXPECT_EQ(+position(positionId).openProgress, 100.0);
    // The flag is cleared after the thread has stopped, so TearDown does not stop it again.
    sim::SimExchange::instance().stop();
    m_live = false;
}

} // namespace

// A share that cannot be ordered (suspended, no price) waits in the target with its reason:
// the position is not opened while it is missing, and a call that sent nothing at all is a
// failure.
TEST_F(PositionManagerTest, WhatCannotBeOrderedStaysInTheTargetWithItsReason)
{
    login();
    hold("600000", 1);
    std::string positionId, comId;
    create(kCombKey, "停牌", positionId, comId);
    // The call fails because no order went out, but the 100 shares still enter the target; the
    // later figures count them.
    EXPECT_FALSE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {item("600606", 1, 1, 100, PRICETYPE_LIMITUP)}))
        << "only a suspended code: nothing sent";
    EXPECT_TRUE(logHas(positionId, COMLOG_OTHER, "600606 买入 100 未委托：停牌"));
    EXPECT_TRUE(orders(positionId).empty());

    ASSERT_TRUE(TZ_COMPOS_ComAdjustEntrust(kCombKey, positionId, comId,
                                           {item("600000", 1, 1, 1200, PRICETYPE_LIMITUP),
                                            item("600606", 1, 1, 100, PRICETYPE_LIMITUP)},
                                           nullptr));
    // Waits for the component and not for the position, which cannot become opened while the
    // suspended shares are missing.
    ASSERT_TRUE(advanceUntil([&] {
        const ComTradeInfoRecord bought = rowOf(positionId, "600000");
        return at<std::int32_t>(&bought, 168) == ARBPOS_OPENED;
    }));
    const ArbPositionRecord opening = position(positionId);
    EXPECT_EQ(at<std::int32_t>(&opening, 312), ARBPOS_OPENING) << "a component is still missing";
    EXPECT_LT(at<double>(&opening, 148), 100.0);
    // 1200 bought of a target of 1200 + 100 + 100 = 1400 gives about 85.71 percent.
    EXPECT_NEAR(at<double>(&opening, 148), 100.0 * 1200 / 1400, 1e-9);
    const ComTradeInfoRecord waiting = rowOf(positionId, "600606");
    EXPECT_EQ(at<std::int32_t>(&waiting, 168), ARBPOS_INITIAL);
    EXPECT_EQ(at<std::int64_t>(&waiting, 216), 0);
    EXPECT_EQ(at<std::int64_t>(&waiting, 208), 200) << "both calls' 100 are still to open";
    // the target by value: what was bought at what it cost, the missing shares at their price
    const std::int64_t last = at<std::int64_t>(&waiting, 172);
    // A suspended code may have no latest price. The missing shares are then valued at the
    // previous close, offset 344.
    const std::int64_t price = last > 0 ? last : at<std::int64_t>(&waiting, 344);
    ASSERT_GT(price, 0);
    // Offset 100 is the target's value and 116 the amount already spent. The 200 missing shares
    // are added at their price, divided by 10000 because prices are whole numbers of 1/10000.
    EXPECT_NEAR(at<double>(&opening, 100), at<double>(&opening, 116) + 200.0 * static_cast<double>(price) / 10000.0,
                0.005);
    for (const ComTradeOrderRecord& o : orders(positionId))
        EXPECT_EQ(textAt(&o, 188, 24), "600000") << "nothing of the suspended code reaches the broker";
}

// An item that would take more than ten orders of the largest size is refused whole, with its
// note, and never enters the target; what fits in ten orders is split as before.
TEST_F(PositionManagerTest, AQuantityBeyondTenOrdersIsRefusedWithItsNote)
{
    login();
    hold("600000", 1);
    hold("688981", 1);
    // The cases sit on both sides of the limit: ten orders of 1,000,000 are accepted and a single
    // share more is refused. The two huge quantities go beyond 32 bits, and the largest would
    // overflow 64 bits if multiplied by a price in 1/10000.
    struct Case
    {
        const char* code;
        std::int64_t quantity;
        std::size_t orders;        // 0: refused
    } cases[] = {
        {"600000", 10000000, 10},
        {"600000", 10000001, 0},
        {"600000", 5000000000LL, 0},
        {"600000", 900000000000000000LL, 0},
        {"688981", 1000000, 10},   // STAR: 100,000 a order
        {"688981", 1000200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.quantity));
        std::string positionId, comId;
        // A new position for each case keeps its orders, log and target apart from those of the
        // cases before.
        create(kCombKey, "数量", positionId, comId);
        const bool sent = TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId,
                                                   {item(c.code, 1, 1, c.quantity, PRICETYPE_LIMITDOWN)});
        EXPECT_EQ(sent, c.orders > 0);
        EXPECT_EQ(orders(positionId).size(), c.orders);
        // Checked in both directions: the note must be there for a refused quantity and must be
        // absent for an accepted one.
        EXPECT_EQ(logHas(positionId, COMLOG_OTHER, std::string(c.code) + " 买入 " + std::to_string(c.quantity)
                                                       + " 未委托：数量过大"),
                  c.orders == 0);
        // For a refused item there is no row, and rowOf then gives zeros, which is the 0 expected
        // below.
        const ComTradeInfoRecord r = rowOf(positionId, c.code);
        EXPECT_EQ(at<std::int64_t>(&r, 208), c.orders > 0 ? c.quantity : 0) << "a refused item is no target";
    }

    // one absurd item of a basket: the others go out and the call says what it refused
    std::string positionId, comId;
    create(kCombKey, "篮子", positionId, comId);
    EXPECT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId,
                                         {item("600000", 1, 1, 5000000000LL, PRICETYPE_LIMITDOWN),
                                          item("688981", 1, 1, 200, PRICETYPE_LIMITDOWN)}));
    const std::vector<ComTradeOrderRecord> sent = orders(positionId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(textAt(&sent[0], 188, 24), "688981");
    EXPECT_TRUE(logHas(positionId, COMLOG_OTHER, "600000 买入 5000000000 未委托：数量过大"));
}

// Closing one component while another's opening buy still rests: the buy stays counted as
// pending and a cancel of that component reaches it.
TEST_F(PositionManagerTest, AnOpeningOrderRestingWhenTheCloseBeginsStaysPendingAndCancellable)
{
    login();
    hold("601318", 1);
    hold("600036", 1);
    std::string positionId, comId;
    create(kCombKey, "平仓", positionId, comId);
    // Buying at limit-up fills against the market while buying at limit-down rests far below it,
    // which gives one opened and one waiting component in the same position.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId,
                                         {item("601318", 1, 1, 100, PRICETYPE_LIMITUP),
                                          item("600036", 1, 1, 100, PRICETYPE_LIMITDOWN)}));
    // Both parts are needed: the first buy must be filled so that there is something to close, and
    // the second must be known to the broker so that it can be cancelled.
    ASSERT_TRUE(advanceUntil([&] {
        const ComTradeInfoRecord r = rowOf(positionId, "601318");
        return at<std::int64_t>(&r, 216) == 100 && answered(positionId);
    }));
    ASSERT_TRUE(TZ_COMPOS_ComEntrustClose(kCombKey, positionId, comId, {item("601318", 1, 2, 0, PRICETYPE_LIMITDOWN_ALT)}));
    // The comparison is by order and not equality: the statuses rise through the closing, and the
    // point is just that the position has left its opening phase.
    ASSERT_GE(+position(positionId).status, ARBPOS_CLOSE_STARTED);

    const ComTradeInfoRecord resting = rowOf(positionId, "600036");
    EXPECT_EQ(at<std::int64_t>(&resting, 224), 100) << "the buy still works at the broker";
    EXPECT_EQ(at<std::int32_t>(&resting, 168), ARBPOS_OPEN_STARTED) << "never opened: nothing of it is closing";
    // The position is closing by now, so this cancel has to find an order that belongs to the
    // opening.
    ASSERT_TRUE(TZ_COMPOS_ComCancelExt(kCombKey, positionId, comId, {named("600036", 1)}));
    ASSERT_TRUE(advanceUntil([&] {
        const ComTradeInfoRecord r = rowOf(positionId, "600036");
        return at<std::int64_t>(&r, 224) == 0;
    }));
    bool cancelled = false;
    for (const ComTradeOrderRecord& o : orders(positionId))
        cancelled = cancelled || (textAt(&o, 188, 24) == "600036" && at<char>(&o, 479) == '6');
    EXPECT_TRUE(cancelled);
}

// A cancelled order's part is sent again by a repair or a re-entry: the order quantity and
// amount of the component count every share once.
TEST_F(PositionManagerTest, RepairAndReEntryCountTheOrderQuantityOnce)
{
    login();
    hold("601318", 1);
    hold("600036", 1);
    std::string positionId, comId;
    create(kCombKey, "委量", positionId, comId);
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId,
                                         {item("601318", 1, 1, 200, 16, -5), item("600036", 1, 1, 100, 16, -5)}));
    ASSERT_TRUE(advanceUntil([&] { return answered(positionId); }));
    ASSERT_TRUE(TZ_COMPOS_ComCancelExt(kCombKey, positionId, comId, {named("601318", 1)}));
    // Waits until the broker has confirmed the cancel, so that the whole 200 is missing again when
    // the repair works out what to send.
    ASSERT_TRUE(advanceUntil([&] {
        const ComTradeInfoRecord r = rowOf(positionId, "601318");
        return at<std::int64_t>(&r, 224) == 0;
    }));
    ASSERT_TRUE(TZ_COMPOS_ComRepairEntrust(kCombKey, positionId, comId, {item("601318", 1, 1, 0, PRICETYPE_LIMITUP)}));
    ComReEntrustParams params;
    std::memset(&params, 0, sizeof params);
    params.priceType = PRICETYPE_LIMITUP;
    params.reserved20 = 1;
    ASSERT_TRUE(TZ_COMPOS_ComReEntrust(kCombKey, positionId, comId, {named("600036", 1)}, params));
    ASSERT_TRUE(advanceUntil([&] { return position(positionId).status == ARBPOS_OPENED; }));

    struct Case { const char* code; std::int64_t quantity; };
    // Counting the cancelled orders too would give 400 and 200. The row has to show 200 and 100,
    // the shares as ordered the second time.
    for (const Case& c : {Case{"601318", 200}, Case{"600036", 100}}) {
        SCOPED_TRACE(c.code);
        const ComTradeInfoRecord r = rowOf(positionId, c.code);
        EXPECT_EQ(at<std::int64_t>(&r, 320), c.quantity) << "委量";
        // The amount at 288 uses the price of the new order, limit-up, and not that of the
        // cancelled one, so a leftover of the first order would show here.
        const double atLimitUp = double(c.quantity) * double(instrument(c.code, 1).limitUp) / 10000.0;
        EXPECT_NEAR(at<double>(&r, 288), atLimitUp, 0.01) << "委托金额: the order sent again, once";
    }
    EXPECT_EQ(orders(positionId).size(), 4u) << "two cancelled, two sent again";
}

// Shares counted in from the account's holding carry the latest price when they were counted:
// the row shows a price, an amount and a profit like a bought share.
TEST_F(PositionManagerTest, InventoryCountsAtItsPriceAndTheRowCarriesThePreviousClose)
{
    login();
    std::string positionId, comId;
    create(kCombKey, "库存", positionId, comId);
    ASSERT_TRUE(TZ_COMPOS_SetComUseStore(kCombKey, positionId, comId, true));
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {item("601318", 1, 1, 1000, 12)}));
    // No order exists, so the opened quantity, price and amount below come from the engine's own
    // counting and not from a fill.
    EXPECT_TRUE(orders(positionId).empty()) << "the holding covers it";
    const ComTradeInfoRecord r = rowOf(positionId, "601318");
    const std::int64_t last = at<std::int64_t>(&r, 172);
    ASSERT_GT(last, 0);
    // No tick lies between the order and this read, so the latest price in the row is still the
    // one the shares were counted in at.
    EXPECT_EQ(at<std::int64_t>(&r, 192), last) << "委价: the price it was counted in at";
    EXPECT_DOUBLE_EQ(at<double>(&r, 304), 1000.0 * double(last) / 10000.0) << "成交金额";
    EXPECT_EQ(at<std::int64_t>(&r, 320), 1000);
    EXPECT_EQ(at<std::int64_t>(&r, 344), instrument("601318", 1).prevClose) << "the previous close";
    const ArbPositionRecord p = position(positionId);
    EXPECT_GT(at<double>(&p, 100), 0.0) << "目标规模";
    const std::vector<ComTradeHoldInfo> held =
        list<ComTradeHoldInfo>(&TZ_COMPOS_GetAllComTradeHoldInfo_1, kCombKey, positionId);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(at<std::int64_t>(&held[0], 208), last) << "cost price";

    // the price moves: the counted-in shares earn or lose as bought ones do
    ASSERT_TRUE(sim::SimExchange::instance().forcePrice("601318", 1, last + 1000));
    advance(50);
    const ComTradeInfoRecord moved = rowOf(positionId, "601318");
    const std::int64_t now = at<std::int64_t>(&moved, 172);
    // The price is not held, so it may have moved again during the ticks. The expected profit is
    // therefore worked out from the row's own latest price.
    EXPECT_NEAR(at<double>(&moved, 352), 1000.0 * double(now - last) / 10000.0, 0.01);
    // Without this the check above would also pass if the price and the profit had both stayed
    // where they were.
    EXPECT_NE(at<double>(&moved, 352), 0.0);
}

// A component is one code and direction in its combination: a holding moved onto a
// component of the same key joins it, and a cancel with a direction names only its component.
TEST_F(PositionManagerTest, TransferredHoldingsJoinTheirComponentAndCancelsNameOneDirection)
{
    login();
    hold("600000", 1);
    std::string from, fromCom, to, toCom;
    create(kCombKey, "源", from, fromCom);
    create(kCombKey, "目标", to, toCom);
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, from, fromCom, {item("600000", 1, 1, 300, PRICETYPE_LIMITUP)}));
    // Both positions buy the same code on the same account, yet each one follows the quantity of
    // its own orders.
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, to, toCom, {item("600000", 1, 1, 200, PRICETYPE_LIMITUP)}));
    ASSERT_TRUE(advanceUntil([&] { return position(from).status == ARBPOS_OPENED && position(to).status == ARBPOS_OPENED; }));
    ComCancelItem bought = named("600000", 1);
    // With the direction set, the transfer names the buy component alone.
    bought.direction = 1;
    ASSERT_TRUE(TZ_COMPOS_HoldTransfer(kCombKey, from, fromCom, to, toCom, {bought}));
    const std::vector<ComTradeInfoRecord> rows = components(to);
    ASSERT_EQ(rows.size(), 1u) << "one component of the code and direction";
    // The 300 moved in are added to the 200 already there; a second row of the same code would
    // split the figure.
    EXPECT_EQ(at<std::int64_t>(&rows[0], 216), 500);
    EXPECT_EQ(+position(to).status, ARBPOS_OPENED);

    // the same code held the other way in the same combination: a cancel of the sell leaves
    // the buy's resting order alone
    hold("601318", 1);
    ASSERT_TRUE(TZ_COMPOS_ComAdjustEntrust(kCombKey, to, toCom,
                                           {item("601318", 1, 1, 100, 16, -5), item("601318", 1, 2, 100, 6, 5)},
                                           nullptr));
    // Both orders must be known to the broker first. Their prices keep them resting, one below and
    // one above the market, so both can still be cancelled.
    ASSERT_TRUE(advanceUntil([&] { return answered(to); }));
    ComCancelItem sold = named("601318", 1);
    sold.direction = 2;
    ASSERT_TRUE(TZ_COMPOS_ComCancelExt(kCombKey, to, toCom, {sold}));
    // Passes a fixed time instead of waiting for the sell's cancel, so that a cancel wrongly sent
    // for the buy would also have time to show.
    advance(200);
    int cancelledSells = 0, liveBuys = 0;
    for (const ComTradeOrderRecord& o : orders(to)) {
        const char status = at<char>(&o, 479);
        // The list also holds the orders for 600000, including the one that came with the
        // transfer.
        if (textAt(&o, 188, 24) != "601318")
            continue;
        if (at<std::int32_t>(&o, 480) == 2 && status == '6')
            ++cancelledSells;
        if (at<std::int32_t>(&o, 480) == 1 && status != '6')
            ++liveBuys;
    }
    EXPECT_EQ(cancelledSells, 1);
    EXPECT_EQ(liveBuys, 1);
}

namespace {

using portfoliostore::VenueAnswer;
using portfoliostore::VenueOrderRequest;
using portfoliostore::VenuePush;
using portfoliostore::VenueSession;

// A broker and market of the test's own in place of the simulated exchange: it keeps what the
// engine sends and answers and pushes when the test says so, on the test's thread.
class RecordingVenue : public portfoliostore::CompositionVenue
{
public:
    // One order as the engine handed it over. The stored callback lets a test answer later, in any
    // sequence, or not at all.
    struct Sent
    {
        VenueSession session = 0;
        VenueOrderRequest request;
        AnswerCallback answer;
    };

    bool placeOrder(VenueSession session, const VenueOrderRequest& request, AnswerCallback answer) override
    {
        // A refused order is neither kept nor answered: the engine learns of it from the return
        // value alone.
        if (!accepting)
            return false;
        orders.push_back({session, request, std::move(answer)});
        return true;
    }
    bool cancelOrder(VenueSession, std::int64_t, AnswerCallback) override { return false; }
    // Callbacks are collected and not replaced, so a second subscription of the same session would
    // show up as a second entry.
    void subscribePushes(VenueSession session, PushCallback push) override { pushes[session].push_back(std::move(push)); }
    // Knows one code in one market and takes the facts from a field, so a test can change the lot
    // size or largest order before it sends.
    bool instrument(const std::string& code, int market, portfoliostore::VenueInstrument& out) const override
    {
        if (code != "600000" || market != 1)
            return false;
        out = facts;
        return true;
    }
    bool quote(const std::string& code, int market, CTZDCM_struStockMarketData& out) const override
    {
        if (code != "600000" || market != 1)
            return false;
        out = book;
        return true;
    }
    bool holding(const std::string&, const std::string&, int, portfoliostore::VenueHolding&) const override
    {
        return false;
    }
    // Gives 71 for market 1, unlike the 2 seen with the simulated exchange, so a record shows
    // which venue its number came from.
    int tradeExchange(int market) const override { return 70 + market; }
    int date() const override { return 20240614; }
    // Hours, minutes, seconds and milliseconds in one number: 10:15:00.000.
    int timeOfDay() const override { return 101500000; }

    // Runs the callbacks on the caller's thread, so the engine has taken in the push when this
    // returns.
    void push(VenueSession session, const VenuePush& p)
    {
        for (const PushCallback& to : pushes[session])
            to(p);
    }

    bool accepting = true;
    portfoliostore::VenueInstrument facts;
    CTZDCM_struStockMarketData book{};
    std::vector<Sent> orders;
    std::map<VenueSession, std::vector<PushCallback>> pushes;
};

// Adds the recording venue to the setting above. The session still comes from the simulated login,
// while prices, trading facts and answers come from the test.
class CompositionVenueTest : public PositionManagerTest
{
protected:
    void SetUp() override
    {
        PositionManagerTest::SetUp();
        m_venue = std::make_shared<RecordingVenue>();
        m_venue->facts.name = "浦发银行";
        m_venue->facts.lotSize = 100;
        // A small limit, so that an order of 2500 is already split.
        m_venue->facts.maxQty = 1000;
        m_venue->book.market = 1;
        // Prices are in 1/10000: the last is 10.50, ask 1 is 10.51, and the limits lie ten percent
        // around the previous close of 10.40, at 11.44 and 9.36.
        m_venue->book.last = 105000;
        m_venue->book.preClose = 104000;
        m_venue->book.askPrice[0] = 105100;
        m_venue->book.askVolume[0] = 100000;
        m_venue->book.bidPrice[0] = 105000;
        m_venue->book.bidVolume[0] = 100000;
        m_venue->book.limitUp = 114400;
        m_venue->book.limitDown = 93600;
        login();
        // Comes last, because the base fixture installs the simulated venue in its own SetUp.
        portfoliostore::installVenue(m_venue);
    }

    std::shared_ptr<RecordingVenue> m_venue;
};

} // namespace

// The engine asks its venue, not the simulated exchange: the book and trading facts price and
// split the order, the request reaches the venue on the trading session of the account, and the
// venue's answer and pushes make the component's figures.
TEST_F(CompositionVenueTest, OrdersAnswersAndPushesPassThroughTheInstalledVenue)
{
    // The login has to be complete before this, as a session of 0 would make the comparisons below
    // meaningless.
    const VenueSession session = tradelink::sessionOf(m_login.serverId);
    ASSERT_NE(session, 0u);
    std::string positionId, comId;
    create(kCombKey, "接口", positionId, comId);
    ASSERT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {item("600000", 1, 1, 2500, PRICETYPE_ASK1)}));

    // No answer has been given yet: the pieces are sent one after another without waiting for the
    // broker.
    ASSERT_EQ(m_venue->orders.size(), 3u) << "split at the venue's largest quantity";
    const std::int64_t pieces[] = {1000, 1000, 500};
    for (std::size_t i = 0; i < 3; ++i) {
        const RecordingVenue::Sent& sent = m_venue->orders[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(sent.session, session);
        EXPECT_EQ(sent.request.code, "600000");
        EXPECT_EQ(sent.request.market, 1);
        EXPECT_EQ(sent.request.tradeType, portfoliostore::kTradeBuy);
        EXPECT_EQ(sent.request.priceType, portfoliostore::kPriceLimit);
        EXPECT_EQ(sent.request.price, 105100) << "the venue's ask 1";
        EXPECT_EQ(sent.request.quantity, pieces[i]);
    }
    // Each piece has its own reference, by which an answer or push can be matched to it while no
    // order number exists yet.
    EXPECT_NE(m_venue->orders[0].request.clientRef, m_venue->orders[1].request.clientRef);
    ASSERT_EQ(m_venue->pushes[session].size(), 1u) << "the session is subscribed once";

    // The three pieces now go different ways: the first is accepted as order 41, the second
    // refused, and the third left without an answer.
    VenueAnswer accepted;
    accepted.orderNo = 41;
    accepted.order.orderNo = 41;
    accepted.order.status = '2';
    accepted.order.clientRef = m_venue->orders[0].request.clientRef;
    m_venue->orders[0].answer(accepted);
    VenueAnswer refused;
    refused.result = -1;
    refused.text = "资金不足";
    m_venue->orders[1].answer(refused);

    // The push names the order by the number from the answer and carries the order's new totals
    // together with the single fill.
    VenuePush filled;
    filled.kind = VenuePush::Kind::Filled;
    filled.order = accepted.order;
    filled.order.status = portfoliostore::kOrderFilled;
    filled.order.filledQty = 1000;
    filled.order.filledAmount = 105100.0;
    filled.order.avgFillPrice = 105100;
    filled.fill.fillNo = 7;
    filled.fill.orderNo = 41;
    filled.fill.quantity = 1000;
    filled.fill.price = 105100;
    filled.fill.amount = 105100.0;
    m_venue->push(session, filled);
    m_venue->push(session, filled);   // a push seen twice counts once

    const ComTradeInfoRecord r = rowOf(positionId, "600000");
    EXPECT_EQ(at<std::int64_t>(&r, offsetof(ComTradeInfoRecord, opened)), 1000);
    // Of 2500 ordered, 1000 are filled and 1000 refused, which leaves the 500 of the unanswered
    // piece as pending.
    EXPECT_EQ(at<std::int64_t>(&r, offsetof(ComTradeInfoRecord, pending)), 500) << "the refused piece can fill no more";
    EXPECT_EQ(at<std::int32_t>(&r, offsetof(ComTradeInfoRecord, exchange)), 71) << "the venue's exchange number of the market";
    EXPECT_EQ(at<std::int64_t>(&r, offsetof(ComTradeInfoRecord, lastPrice)), 105000);
    // The name goes in as UTF-8 and stands in the record as GBK, hence the conversion back.
    EXPECT_EQ(win32::gbkToUtf8(textAt(&r, offsetof(ComTradeInfoRecord, name), 40)), "浦发银行");

    const std::vector<ComTradeOrderRecord> sent = orders(positionId);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(at<char>(&sent[0], offsetof(ComTradeOrderRecord, status)), portfoliostore::kOrderFilled);
    EXPECT_EQ(at<std::int32_t>(&sent[0], offsetof(ComTradeOrderRecord, date)), 20240614) << "the venue's trading day";
    // The record keeps whole seconds: the venue's 101500000 loses its last three digits.
    EXPECT_EQ(at<std::int32_t>(&sent[0], offsetof(ComTradeOrderRecord, time)), 101500);
    EXPECT_EQ(at<char>(&sent[1], offsetof(ComTradeOrderRecord, status)), portfoliostore::kOrderRejected);
    EXPECT_EQ(win32::gbkToUtf8(textAt(&sent[1], offsetof(ComTradeOrderRecord, text), 64)), "资金不足");
    // Without an answer the piece stays unreported; the results of the other two do not touch it.
    EXPECT_EQ(at<char>(&sent[2], offsetof(ComTradeOrderRecord, status)), portfoliostore::kOrderUnreported);
    const std::vector<ComTradeFillRecord> fills =
        list<ComTradeFillRecord>(&TZ_COMPOS_GetAllComTradeBusinessInfo_1, kCombKey, positionId);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(textAt(&fills[0], offsetof(ComTradeFillRecord, fillNo), 24), "7");
    EXPECT_EQ(at<std::int64_t>(&fills[0], offsetof(ComTradeFillRecord, fillQty)), 1000);
}

// An order that cannot reach a broker is refused at once with its reason in the order list and
// the position's log: no venue installed, or one that cannot send.
TEST_F(CompositionVenueTest, AnOrderWithoutAWayToTheBrokerIsRefusedWithItsReason)
{
    struct Case { const char* what; bool installed; const char* reason; };
    const Case cases[] = {
        {"no venue", false, "交易接口未安装"},
        {"venue not sending", true, "交易服务器未连接"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Matters for the second case alone, where the venue is installed but turns every order
        // down. In the first case there is no venue to ask.
        m_venue->accepting = false;
        portfoliostore::installVenue(c.installed ? m_venue : nullptr);
        std::string positionId, comId;
        create(kCombKey, c.what, positionId, comId);
        // The item brings a price of its own, 9.90, so the order can be formed even when there is
        // no venue to quote from.
        ComEntrustItem fixed = item("600000", 1, 2, 300, PRICETYPE_LIMITDOWN);
        fixed.price = 99000;
        // True although the broker was not reached: an order was made, and its refusal is found in
        // the order list and the log.
        EXPECT_TRUE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {fixed}));
        const std::vector<ComTradeOrderRecord> sent = orders(positionId);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(at<char>(&sent[0], offsetof(ComTradeOrderRecord, status)), portfoliostore::kOrderRejected);
        EXPECT_EQ(win32::gbkToUtf8(textAt(&sent[0], offsetof(ComTradeOrderRecord, text), 64)), c.reason);
        EXPECT_TRUE(logHas(positionId, COMLOG_ORDER_ANSWER, std::string("600000 委托失败：") + c.reason));
        // The venue keeps accepted orders alone, so an empty list shows that neither case got one
        // through.
        EXPECT_TRUE(m_venue->orders.empty());
    }
    // The counterpart to the item with its own price: pricing by ask 1 needs a book, so without a
    // venue the item is held back and no order is made.
    portfoliostore::installVenue(nullptr);
    std::string positionId, comId;
    create(kCombKey, "按行情定价", positionId, comId);
    EXPECT_FALSE(TZ_COMPOS_ComEntrustOpen(kCombKey, positionId, comId, {item("600000", 1, 1, 100, PRICETYPE_ASK1)}))
        << "without a venue there is no book to price by";
    EXPECT_TRUE(logHas(positionId, COMLOG_OTHER, "无法取得委托价格"));
}
