/*
 * Drives the index ticker without a market library: a fake set of calls supplies servers and
 * snapshots and records what the ticker asks for. The path under test runs from choosing a server,
 * through the request for the configured codes, to an answer message that makes the ticker fetch
 * snapshots and fill the status bar labels. The first answer is displayed immediately and later
 * ones wait for a timer event, which the tests send themselves. Formatting and parsing are static
 * functions and are checked apart from that, by tables.
 */
#include "frame/status/IndexMarketCalls.h"
#include "frame/status/StatusBar.h"
#include "frame/status/TZ_QMarketData.h"
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QLabel>
#include <QTimerEvent>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Index snapshots and servers as a test sets them, with the requests kept.
class FakeIndexCalls : public IndexMarketCalls
{
public:
    // The codes are copied out of the caller's array, so a test can compare them after the call
    // has returned.
    struct Request
    {
        int serverId;
        HWND window;
        std::vector<std::pair<std::string, int>> codes;
    };

    std::vector<CTZDCMarketServerAccountInfo> servers;
    std::vector<CTZDCM_struStockMarketData> snapshots;
    int dataResult = 0;
    std::vector<Request> requests;
    // Counts only releases of a real buffer; a null pointer passed in is not counted.
    int released = 0;

    // The fake is installed for as long as it lives and removed on destruction, so no pointer to a
    // dead object stays behind. Two at once would displace each other.
    FakeIndexCalls() { install(this); }
    ~FakeIndexCalls() override { install(nullptr); }

    // Gives the caller a new array on every call. With no servers it reports failure, a null array
    // and a count of 0.
    int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count) override
    {
        count = int(servers.size());
        infos = servers.empty() ? nullptr : new CTZDCMarketServerAccountInfo[servers.size()];
        for (size_t i = 0; i < servers.size(); ++i)
            infos[i] = servers[i];
        return servers.empty() ? -1 : 0;
    }
    int SendIndexRequest(int serverId, HWND window, STTZ_SecurityCode* codes, int count) override
    {
        Request request{serverId, window, {}};
        for (int i = 0; i < count; ++i)
            request.codes.emplace_back(codes[i].code, codes[i].market);
        requests.push_back(request);
        return 0;
    }
    // The records are handed out as raw bytes in a char array, which is the form ReleaseData
    // deletes. Without snapshots the result is still dataResult, so a call can succeed and yet
    // deliver a null buffer.
    int GetIndexData(int, char*& out, int& count, STTZ_SecurityCode*, int) override
    {
        count = int(snapshots.size());
        out = nullptr;
        if (!snapshots.empty()) {
            out = new char[snapshots.size() * sizeof(CTZDCM_struStockMarketData)];
            std::memcpy(out, snapshots.data(), snapshots.size() * sizeof(CTZDCM_struStockMarketData));
        }
        return dataResult;
    }
    void ReleaseData(void*& p, bool) override
    {
        if (p)
            ++released;
        delete[] static_cast<char*>(p);
        p = nullptr;
    }
};

// Levels are in ten-thousandths of a point: 30300000 stands for 3030.00. The record is zeroed
// first, so fields not set here have a known value. The code must fit its array, as strcpy does
// not check.
CTZDCM_struStockMarketData snapshot(const char* code, std::uint32_t preClose, std::uint32_t last, int decimals = 2)
{
    CTZDCM_struStockMarketData record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, code);
    record.preClose = preClose;
    record.last = last;
    record.decimals = decimals;
    return record;
}

// Builds the head that an answer message points to: the data type goes into id, and a negative
// result marks a failed answer.
AnswerHead answerHead(int dataType, int result = 0)
{
    AnswerHead head;
    std::memset(&head, 0, sizeof head);
    head.size = ANSWER_HEAD_SIZE;
    head.id = dataType;
    head.result = result;
    return head;
}

} // namespace

TEST(IndexTicker, ValueTextAndColourOfASnapshot)
{
    struct FormatCase { std::uint32_t preClose; std::uint32_t last; int decimals; const char* text; const char* style; };
    // Both levels are rounded to hundredths before they are subtracted. 30000049 becomes 3000.00
    // and 30000050 becomes 3000.01, so the change reads 0.01 although the raw values differ by
    // only 0.0001. With three decimals 3031.234 therefore shows as 3031.230. Without a last level
    // the previous close is shown in its place, and only a negative change is green.
    const FormatCase cases[] = {
        {30000000, 30300000, 2, "3030.00  30.00  1.00%", "color:#e90000;"},       // rise: red
        {30000000, 29700000, 2, "2970.00  -30.00  -1.00%", "color:#00e70b;"},     // fall: green
        {30000000, 30000000, 2, "3000.00  0.00  0.00%", "color:#e90000;"},        // unchanged: red
        {30000000, 0, 2, "3000.00  0.00  0.00%", "color:#e90000;"},               // no last level yet
        {0, 30300000, 2, "3030.00  0.00  0.00%", "color:#e90000;"},               // no previous close: no change
        {30000000, 30300000, 0, "3030.00  30.00  1.00%", "color:#e90000;"},       // decimals 0 show as 2
        {30000000, 30300000, -1, "3030.00  30.00  1.00%", "color:#e90000;"},
        {30000000, 30312340, 3, "3031.230  31.230  1.04%", "color:#e90000;"},     // to 0.01 points, 3 decimals
        {30000049, 30000050, 2, "3000.01  0.01  0.00%", "color:#e90000;"},        // halves up
        {123456789, 123356789, 2, "12335.68  -10.00  -0.08%", "color:#00e70b;"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TZ_QMarketData::IndexText text = TZ_QMarketData::FormatIndex(c.preClose, c.last, c.decimals);
        EXPECT_EQ(text.value, QString(c.text));
        EXPECT_EQ(text.style, QString(c.style));
    }
}

TEST(IndexTicker, IndexValuesOfTheUserConfiguration)
{
    struct ParseCase { const char* value; bool taken; const char* code; int market; };
    // A value is taken only at exactly eight characters: six of code and two of market. Only
    // upper-case SH gives market 1.
    const ParseCase cases[] = {
        {"999999SH", true, "999999", 1},
        {"399001SZ", true, "399001", 0},
        {"399006XX", true, "399006", 0},   // any other pair is Shenzhen
        {"399006sh", true, "399006", 0},
        {"39900SZ", false, "", 0},        // 7 characters
        {"3990010SZ", false, "", 0},      // 9 characters
        {"399001", false, "", 0},
        {"", false, "", 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.value);
        QByteArray code;
        // Starts at a value that is neither market, so a parse that forgot to set it would be
        // noticed.
        int market = -1;
        EXPECT_EQ(TZ_QMarketData::ParseIndexValue(c.value, code, market), c.taken);
        if (c.taken) {
            EXPECT_EQ(code, QByteArray(c.code));
            EXPECT_EQ(market, c.market);
        }
    }
}

class IndexTickerTest : public ::testing::Test
{
protected:
    // Server 5 has another type than 7 and 9, which gives the choice of server both something to
    // skip and two candidates.
    void SetUp() override
    {
        ticker.SetStatusBar(&bar);
        calls.servers = {{5, 10212}, {7, 10211}, {9, 10211}};
        ticker.AddIndexCode("999999", 1);
        ticker.AddIndexCode("399001", 0);
        ticker.AddIndexCode("399006", 0);
    }

    // Calls the handler directly, so the head may live on the stack: it is read before this
    // function returns.
    bool answer(int dataType = 1102, int result = 0)
    {
        const AnswerHead head = answerHead(dataType, result);
        MSG msg{win32::handleOf(&ticker), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0};
        return ticker.OnMsgMarketCenter(&msg);
    }
    // Sends the timer event by hand, so no test waits for the real interval. It needs the id of
    // the running timer, so an answer must have started that timer first.
    void displayTick()
    {
        QTimerEvent tick(ticker.displayTimerId());
        QApplication::sendEvent(&ticker, &tick);
    }
    QString text(const char* label) { return bar.label(label)->text(); }

    // The order of these members matters. The fake is built first and destroyed last, so it is in
    // place for the ticker's whole life, and the bar outlives the ticker that was given its
    // address.
    FakeIndexCalls calls;
    StatusBar bar;
    TZ_QMarketData ticker;
};

TEST_F(IndexTickerTest, RequestsTheConfiguredCodesOnTheLastStockServer)
{
    // Servers 7 and 9 both match and the later one wins. The request carries the ticker's own
    // window, which is where the answer has to arrive, and the codes in the order they were added.
    ASSERT_TRUE(ticker.UpdateServerId());
    EXPECT_EQ(ticker.serverId(), 9);
    ticker.ReqIndexData();
    ASSERT_EQ(calls.requests.size(), 1u);
    EXPECT_EQ(calls.requests[0].serverId, 9);
    EXPECT_EQ(calls.requests[0].window, win32::handleOf(&ticker));
    const std::vector<std::pair<std::string, int>> codes = {{"999999", 1}, {"399001", 0}, {"399006", 0}};
    EXPECT_EQ(calls.requests[0].codes, codes);
}

TEST_F(IndexTickerTest, WithoutAStockServerNothingIsRequested)
{
    calls.servers = {{5, 10212}};
    EXPECT_FALSE(ticker.UpdateServerId());
    ticker.ReqIndexData();
    EXPECT_TRUE(calls.requests.empty());
    // UpdateServerId is not called again here: ReqIndexData looks for a server itself while none
    // is known, so a server that appears late is still picked up.
    calls.servers = {{7, 10211}};   // found on a later try
    ticker.ReqIndexData();
    EXPECT_EQ(calls.requests.size(), 1u);
}

TEST_F(IndexTickerTest, FirstAnswerIsShownAtOnceLaterOnesAtTheTick)
{
    ticker.ReqIndexData();
    // The second index falls from 10000.00 to 9900.00, which is -100.00 or -1.00%; the third is
    // unchanged. Together with the rise of the first they cover all three cases.
    calls.snapshots = {snapshot("999999", 30000000, 30300000), snapshot("399001", 100000000, 99000000),
                       snapshot("399006", 20000000, 20000000)};
    // the library posts its answer to the ticker's window
    static const AnswerHead head = answerHead(1102);
    // PostMessage returns before the message is handled and passes only the address of the head.
    // The head is static so that it still exists when processEvents delivers the message.
    ASSERT_TRUE(PostMessage(win32::handleOf(&ticker), WM_MARKET_ANSWER, reinterpret_cast<WPARAM>(&head), 0));
    testkit::processEvents();
    EXPECT_TRUE(ticker.HasIndexData());
    // The code decides the labels: 999999 fills the hu pair, 399001 the shen pair and 399006 the
    // board pair.
    EXPECT_EQ(text("huTitle"), QStringLiteral("上证指数："));
    EXPECT_EQ(text("huMsg"), "3030.00  30.00  1.00%");
    EXPECT_EQ(bar.label("huMsg")->styleSheet(), "color:#e90000;");
    EXPECT_EQ(text("shenTitle"), QStringLiteral("深证成指："));
    EXPECT_EQ(text("shenMsg"), "9900.00  -100.00  -1.00%");
    EXPECT_EQ(bar.label("shenMsg")->styleSheet(), "color:#00e70b;");
    EXPECT_EQ(text("boardTitle"), QStringLiteral("创业板指："));
    EXPECT_EQ(text("boardMsg"), "2000.00  0.00  0.00%");
    const int timer = ticker.displayTimerId();
    EXPECT_GT(timer, 0);

    // This answer carries one index only, which shows below what happens to the other two.
    calls.snapshots = {snapshot("999999", 30000000, 30600000)};
    EXPECT_TRUE(answer());
    EXPECT_EQ(text("huMsg"), "3030.00  30.00  1.00%");   // not before the tick
    EXPECT_EQ(ticker.displayTimerId(), timer);          // the timer is not restarted
    displayTick();
    EXPECT_EQ(text("huMsg"), "3060.00  60.00  2.00%");
    EXPECT_TRUE(text("shenMsg").isEmpty());             // slots are emptied by each answer
    EXPECT_TRUE(text("boardTitle").isEmpty());
    EXPECT_EQ(calls.released, 2);                        // both answers; the server list is held
}

TEST_F(IndexTickerTest, UnknownCodesFailuresAndOtherAnswers)
{
    ticker.ReqIndexData();
    // A code that was not configured fills no label, but the flag is still set, because it tells
    // that data came in and not that something is shown.
    calls.snapshots = {snapshot("000001", 30000000, 30300000)};
    EXPECT_TRUE(answer());
    EXPECT_TRUE(ticker.HasIndexData());
    EXPECT_TRUE(text("huMsg").isEmpty());

    // Of the answers in this test only the failed index answer makes the handler return false.
    EXPECT_FALSE(answer(1102, -1));   // a failed index answer clears the flag
    EXPECT_FALSE(ticker.HasIndexData());
    EXPECT_TRUE(answer(1101));        // another data type: taken and ignored
    EXPECT_FALSE(ticker.HasIndexData());

    calls.snapshots.clear();          // nothing handed out: everything stays
    // The answer itself reports success, but no buffer comes with it, so the flag keeps the value
    // false from the failure above.
    EXPECT_TRUE(answer());
    EXPECT_FALSE(ticker.HasIndexData());
}
