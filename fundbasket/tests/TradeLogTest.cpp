/*
 * Checks the text, kind and order of the lines a trade worker writes to its operation log, and
 * where those lines end up. The first fixture calls a worker directly on the test thread: requests
 * and answers are built as zeroed records and logged, and the newest line is compared with the
 * exact expected text. Texts are UTF-8 in the worker's own list and GBK in the process-wide log
 * book, so a helper converts them back before comparing. The later tests follow such lines into
 * the log tab, first through a source set by hand and then through whole module windows.
 */
#include "FundbasketTestSupport.h"
#include "TradeWorkerSupport.h"
#include "fundbasket/main/fundbasket.h"
#include "fundbasket/panes/bottomqueryarea.h"
#include "fundbasket/query/tablogging.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "platform/log/CTZLogBook.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/win32/CodePage.h"
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace tradeworkertest;

namespace {

// Prices in these records are whole ten-thousandths, so 101235 is logged as 10.1235 and 40000 as
// 4.0000. The record is zeroed first and strncpy stops one byte short of the field, so the code
// ends in a zero byte even when the given text is too long.
CTZStockReqFun0200 request(const char* code, int exchange, int tradeType, int priceType, std::int64_t quantity,
                           std::int64_t price)
{
    CTZStockReqFun0200 r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.code, code, sizeof r.code - 1);
    r.exchange = exchange;
    r.tradeType = tradeType;
    r.priceType = priceType;
    r.quantity = quantity;
    r.price = price;
    return r;
}

// The message is given in UTF-8 but stored in GBK, as the record carries it. An empty entrustNo
// matters: the log then words the answer as a failure, even with result 0.
CTZStockAnsFun0200 answer(int result, const char* message, const char* entrustNo, const char* code, int exchange,
                          int tradeType, int priceType, std::int64_t quantity, std::int64_t price)
{
    CTZStockAnsFun0200 a;
    std::memset(&a, 0, sizeof a);
    a.result = result;
    win32::copyGbk(a.message, sizeof a.message, QString::fromUtf8(message));
    std::strncpy(a.entrustNo, entrustNo, sizeof a.entrustNo - 1);
    std::strncpy(a.code, code, sizeof a.code - 1);
    a.exchange = exchange;
    a.tradeType = tradeType;
    a.priceType = priceType;
    a.quantity = quantity;
    a.price = price;
    return a;
}

} // namespace

// The operation log of a trade worker: every line goes to Log (window id 20101) and to the
// window's own log, newest first.
class TradeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(logFolder.isValid());
        CTZLogBook::instance().setFolder(logFolder.path().toStdString());
        // newest(1) must see this test's lines only, and the log book outlives each test, so lines
        // from an earlier one are dropped here.
        CTZLogBook::instance().clear();
        // no account logged in: the entrust numbers stay in memory, no day file is written
        CTZTradeAccount none;
        std::memset(&none, 0, sizeof none);
        ConfigManager::instance()->loadEntrustNumbers(none);
    }
    void TearDown() override { CTZLogBook::instance().clear(); }

    // Needs at least one line in the worker's log, since it takes the front of the list without a
    // check.
    std::string newestText() const { return texts().front(); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const TradeLogRecord& r : worker.logRecords())
            out.emplace_back(r.text);
        return out;
    }
    // The newest line of Log, back in UTF-8.
    std::string newestLogLine() const
    {
        const std::vector<TZ_struLog> lines = CTZLogBook::instance().newest(1);
        // An ASSERT cannot be used in a function that returns a value, so the count is only
        // expected here and the empty case returns an empty string before lines[0] is read.
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty())
            return std::string();
        EXPECT_EQ(lines[0].writerId, 20101);
        return win32::fromGbk(lines[0].message).toStdString();
    }

    QTemporaryDir logFolder;
    // This worker is not moved to a thread of its own and belongs to no module window, so calls
    // write at once and its lines carry no ETF prefix.
    TradeOperate worker{0};
};

TEST_F(TradeLogTest, WriterCutsKeepsPercentAndPutsTheNewestFirst)
{
    // 300 characters go in and 255 come out, in the worker's own record and in Log alike.
    const std::string longText(300, 'a');
    worker.writeLog(2, "%s", longText.c_str());
    EXPECT_EQ(newestText(), std::string(255, 'a'));
    EXPECT_EQ(newestLogLine(), std::string(255, 'a'));

    // a cut never splits a character: 100 three-byte characters hold 85 whole ones in 255 bytes
    std::string chinese;
    // Each of these characters takes three bytes in UTF-8, so the loop builds 300 bytes. 85 * 3 =
    // 255 fills the limit exactly, which is why the byte count and the character count are both
    // checked.
    for (int i = 0; i < 100; ++i)
        chinese += "委";
    worker.writeLog(2, "%s", chinese.c_str());
    EXPECT_EQ(newestText().size(), 255u);
    EXPECT_EQ(QString::fromStdString(newestText()).size(), 85);
    EXPECT_EQ(newestLogLine(), newestText());

    // The percent signs arrive as an argument, not as the format. They come out unchanged only if
    // the finished text is never used as a format again on its way to either log.
    worker.writeLog(4, "%s", "100% of %s and %d%%");
    EXPECT_EQ(newestText(), "100% of %s and %d%%");
    EXPECT_EQ(newestLogLine(), "100% of %s and %d%%");

    const std::vector<TradeLogRecord> records = worker.logRecords();
    ASSERT_EQ(records.size(), 3u);
    // Index 0 is the line written last (kind 4) and index 2 the first one (kind 2), so the kinds
    // also prove the order.
    EXPECT_EQ(records[0].kind, 4);
    EXPECT_EQ(records[2].kind, 2);
    for (const TradeLogRecord& r : records) {
        EXPECT_EQ(r.logId, 20101);
        EXPECT_GT(r.date, 20000101);
    }
}

TEST_F(TradeLogTest, OrderLines)
{
    struct Case
    {
        CTZStockReqFun0200 request;
        bool reEntry;
        const char* line;
    };
    // First sending and re-entry word the same request differently. With price type 1, trade types
    // 3 and 4 leave the price out at first sending, but a re-entry shows it (40000 gives 4.0000).
    // Exchanges 13 and 14, trade type 52 and price type 10 have names at first sending and read as
    // unknown in a re-entry. The quantity 3000000000 does not fit in 32 bits, so it guards against
    // a narrower format.
    const Case cases[] = {
        {request("600000", 2, 1, 1, 100, 101235), false, "证券发送委托:买入,代码:600000,市场:SH,数量:100,价格:10.1235"},
        {request("510300", 2, 3, 1, 900000, 40000), false, "证券发送委托:ETF申购,代码:510300,市场:SH,数量:900000"},
        {request("159919", 1, 4, 1, 900000, 40000), false, "证券发送委托:ETF赎回,代码:159919,市场:SZ,数量:900000"},
        {request("510300", 2, 3, 1, 900000, 40000), true, "证券重下发送委托:ETF申购,代码:510300,市场:SH,数量:900000,价格:4.0000"},
        {request("000001", 1, 2, 1, 3000000000LL, 101235), false,
         "证券发送委托:卖出,代码:000001,市场:SZ,数量:3000000000,价格:10.1235"},
        {request("00700", 13, 1, 2, 100, 0), false, "证券发送委托:买入,代码:00700,市场:沪港通,数量:100,价格:对方最优价格"},
        {request("00700", 13, 1, 2, 100, 0), true, "证券重下发送委托:买入,代码:00700,市场:未知,数量:100,价格:对方最优价格"},
        {request("000001", 14, 52, 7, 100, 0), false,
         "证券发送委托:货币基金申购,代码:000001,市场:深港通,数量:100,市价:最优五档剩余转限价"},
        {request("000001", 14, 52, 7, 100, 0), true,
         "证券重下发送委托:未知,代码:000001,市场:未知,数量:100,市价:最优五档剩余转限价"},
        {request("600000", 2, 1, 10, 100, 0), false, "证券发送委托:买入,代码:600000,市场:SH,数量:100,价格:竞价限价"},
        {request("600000", 2, 1, 10, 100, 0), true, "证券重下发送委托:买入,代码:600000,市场:SH,数量:100,价格:未知价格类型"},
        {request("600000", 100, 1, 99, 100, 0), false, "证券发送委托:买入,代码:600000,市场:股指,数量:100,价格:未知价格类型"},
        {request("a", 103, 61, 14, 1, 0), false, "证券发送委托:配售申购,代码:a,市场:商品,数量:1,价格:场外模式"},
    };
    for (const Case& c : cases) {
        if (c.reEntry)
            worker.logReEntrustRequests(&c.request, 1);
        else
            worker.logEntrustRequests(&c.request, 1);
        EXPECT_EQ(newestText(), c.line);
        EXPECT_EQ(worker.logRecords().front().kind, 2);
    }
    // several requests give one line each in array order; none for null or no count
    const CTZStockReqFun0200 batch[] = {request("600000", 2, 1, 3, 100, 0), request("600001", 2, 2, 4, 200, 0)};
    // Counted from here, the four calls below may add just two lines, both from the first call.
    const std::size_t before = worker.logRecords().size();
    worker.logEntrustRequests(batch, 2);
    worker.logEntrustRequests(batch, 0);
    worker.logEntrustRequests(nullptr, 2);
    worker.logReEntrustRequests(batch, -1);
    const std::vector<std::string> lines = texts();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[0], "证券发送委托:卖出,代码:600001,市场:SH,数量:200,价格:即时成交剩余撤销");
    EXPECT_EQ(lines[1], "证券发送委托:买入,代码:600000,市场:SH,数量:100,价格:本方最优价格");
}

TEST_F(TradeLogTest, AnswerLines)
{
    struct Case
    {
        CTZStockAnsFun0200 answer;
        const char* line;
    };
    // The wording depends on the entrust number and on the price type. The third row has result 0
    // but no number and reads as a failure, with the broker's %s kept literally. In the successful
    // rows, price type 1 gives the form with the wide comma, where trade type 3 drops the price;
    // the other price types give the second form, and the unknown type 9 loses both label and
    // trailing space.
    const Case cases[] = {
        {answer(0, "", "A1", "600000", 2, 1, 1, 100, 101235), "证券委托成功，合同号:A1 买入,代码:600000,市场:SH,数量:100,价格:10.1235 "},
        {answer(0, "", "A2", "510300", 2, 3, 1, 900000, 40000), "证券委托成功，合同号:A2 ETF申购,代码:510300,市场:SH,数量:900000 "},
        {answer(0, "资金不足%s", "", "600519", 2, 1, 1, 100, 10), "委托失败,代码:600519,市场:SH,资金不足%s"},
        {answer(-1, "", "", "600519", 12, 1, 1, 100, 10), "委托失败,代码:600519,市场:SH,"},
        {answer(0, "", "A3", "000001", 1, 2, 2, 3000000000LL, 0),
         "证券委托成功,合同号:A3 卖出 ,代码:000001,市场:SZ,数量:3000000000,市价:对方最优价格 "},
        {answer(0, "", "A4", "000001", 1, 2, 5, 100, 0), "证券委托成功,合同号:A4 卖出 ,代码:000001,市场:SZ,数量:100,市价:最优五档剩余撤销 "},
        {answer(0, "", "A5", "000001", 3, 2, 9, 100, 0), "证券委托成功,合同号:A5 卖出 ,代码:000001,市场:SZB,数量:100,未知价格类型"},
    };
    for (const Case& c : cases) {
        worker.logEntrustAnswers(&c.answer, 1);
        EXPECT_EQ(newestText(), c.line);
        EXPECT_EQ(worker.logRecords().front().kind, 7);
    }
}

TEST_F(TradeLogTest, CancelLines)
{
    CTZStockAnsFun0304 order;
    std::memset(&order, 0, sizeof order);
    std::strcpy(order.contractNo, "N7");
    std::strcpy(order.code, "600000");
    // The line reports what is still open, 3000 - 1000 = 2000. The price is shown with three
    // decimals here, so 101235 becomes 10.1235 and is rounded to 10.124.
    order.quantity = 3000;
    order.filledQty = 1000;
    order.price = 101235;
    worker.logCancelRequests(&order, 1);
    EXPECT_EQ(newestText(), "证券撤单,合同号: N7 代码: 600000 撤单数量: 2000  委托价格: 10.124");
    EXPECT_EQ(worker.logRecords().front().kind, 2);

    struct Case
    {
        int result;
        const char* newNumber;
        const char* line;
    };
    const Case cases[] = {{-1, "C9", "证券撤单失败,合同号:N7,新合同号:C9,:已成交 "},
                          {-1, "", "证券撤单失败,合同号:N7,已成交 "},
                          {0, "C9", "合同号:N7 新合同号:C9 证券撤单指令已发送"},
                          {0, "", "合同号:N7 证券撤单指令已发送"},
                          // the order's own number repeated is no new number
                          {0, "N7", "合同号:N7 证券撤单指令已发送"},
                          {-1, "N7", "证券撤单失败,合同号:N7,已成交 "}};
    for (const Case& c : cases) {
        CTZStockAnsFun0201 a;
        std::memset(&a, 0, sizeof a);
        a.result = c.result;
        win32::copyGbk(a.message, sizeof a.message, QStringLiteral("已成交"));
        std::strcpy(a.contractNo, "N7");
        // The new number is written by byte offset into the record, so this line depends on the
        // record's layout and has to move with it.
        std::strcpy(reinterpret_cast<char*>(&a) + 124, c.newNumber);
        worker.logCancelAnswers(&a, 1);
        EXPECT_EQ(newestText(), c.line);
        EXPECT_EQ(worker.logRecords().front().kind, 7);
    }
}

// Writers on two threads at once; copies taken meanwhile are whole lists, newest first.
TEST_F(TradeLogTest, CopiesWhileOtherThreadsWrite)
{
    constexpr int Lines = 2000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < Lines; ++i) {
            worker.writeLog(2, "%d", i);
            worker.addWindowEntrustNo(std::to_string(i));
        }
        done = true;
    });
    int copies = 0;
    // The loop runs until the writer has finished and at least ten copies were checked, so a very
    // fast writer cannot leave the test without a comparison.
    while (!done || copies < 10) {
        const std::vector<TradeLogRecord> lines = worker.logRecords();
        // Values were written in rising order and the list is newest first, so a copy of three
        // lines must read 2, 1, 0. A gap or a half-added line breaks this pattern.
        for (std::size_t k = 0; k < lines.size(); ++k)
            ASSERT_EQ(std::atoi(lines[k].text), static_cast<int>(lines.size() - 1 - k));
        const std::vector<std::string> numbers = worker.windowEntrustNumbers();
        for (std::size_t k = 0; k < numbers.size(); ++k)
            ASSERT_EQ(numbers[k], std::to_string(k));
        ++copies;
    }
    // The writer uses locals of this test by reference, so it must have ended before they go;
    // after that the total is final.
    writer.join();
    EXPECT_EQ(worker.logRecordCount(), Lines);
}

TEST_F(TradeLogTest, LogTabListsTheLinesNewestFirst)
{
    BottomQueryArea area;
    TabLogging* tab = area.logTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(area.queryTabs()->widget(4), tab);
    EXPECT_EQ(area.queryTabs()->tabText(4), QStringLiteral("日志"));
    // The tab takes the records as raw bytes, so the array's size must be a whole number of
    // TradeLogRecord. QByteArray copies them, which lets the local vector go when the lambda
    // returns.
    tab->setLogSource([this] {
        const std::vector<TradeLogRecord> lines = worker.logRecords();
        return QByteArray(reinterpret_cast<const char*>(lines.data()), int(lines.size() * sizeof(TradeLogRecord)));
    });
    // With no line written the source returns zero bytes, and the tab must show an empty list.
    tab->refresh();
    EXPECT_TRUE(tab->shownLines().empty());
    worker.writeLog(2, "%s", "第一行");
    worker.writeLog(7, "%s", "第二行");
    tab->refresh();
    ASSERT_EQ(tab->shownLines().size(), 2u);
    EXPECT_STREQ(tab->shownLines()[0].text, "第二行");
    EXPECT_STREQ(tab->shownLines()[1].text, "第一行");
    EXPECT_EQ(tab->shownLines()[0].date, worker.logRecords().front().date);
}

// In a module window, the query area's log tab shows the window's own trade worker's lines.
class ModuleLogTabWiringTest : public fundbaskettest::ModuleWorld
{
};

TEST_F(ModuleLogTabWiringTest, TheModuleWindowsLogTabShowsItsWorkersLines)
{
    fundbasket window(nullptr);
    fundbasket other(nullptr);
    TabLogging* tab = window.bottomArea()->logTab();
    ASSERT_NE(tab, nullptr);
    // Both windows write, so a tab wired to a shared list or to the wrong worker would show two
    // lines or the other text.
    window.dataManager().tradeOperate()->writeLog(2, "%s", "本窗口");
    other.dataManager().tradeOperate()->writeLog(2, "%s", "另一窗口");
    tab->refresh();
    ASSERT_EQ(tab->shownLines().size(), 1u);
    EXPECT_STREQ(tab->shownLines()[0].text, "本窗口");
}

// Two windows log alike: the log tab and the operation log name each line's window by its ETF.
TEST_F(ModuleLogTabWiringTest, EachWindowsLinesNameItsEtf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CTZLogBook::instance().setFolder(folder.path().toStdString());
    CTZLogBook::instance().clear();
    fundbasket window(nullptr);
    fundbasket other(nullptr);
    const auto show = [](fundbasket& w, const char* code) {
        EtfFullInfo etf;
        std::strncpy(etf.head.code, code, sizeof etf.head.code - 1);
        w.dataManager().uiDataManager()->setCurrentEtfInfo(etf, false);
    };
    // The ETFs are set before anything is written, because the code in brackets is part of the
    // stored line: the log book holds it too.
    show(window, "510050");
    show(other, "159915");
    window.dataManager().tradeOperate()->writeLog(2, "%s", "证券发送委托:买入");
    other.dataManager().tradeOperate()->writeLog(2, "%s", "证券发送委托:买入");
    for (auto [w, line] : {std::pair<fundbasket*, const char*>{&window, "[510050]证券发送委托:买入"},
                           std::pair<fundbasket*, const char*>{&other, "[159915]证券发送委托:买入"}}) {
        TabLogging* tab = w->bottomArea()->logTab();
        ASSERT_NE(tab, nullptr);
        tab->refresh();
        ASSERT_EQ(tab->shownLines().size(), 1u);
        EXPECT_STREQ(tab->shownLines()[0].text, line);
    }
    const std::vector<TZ_struLog> logged = CTZLogBook::instance().newest(2);
    ASSERT_EQ(logged.size(), 2u);
    QStringList texts;
    for (const TZ_struLog& line : logged)
        texts << win32::fromGbk(line.message);
    // Sorting takes the order of writing out of this check; the text with 159915 sorts before the
    // one with 510050.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("[159915]证券发送委托:买入"), QStringLiteral("[510050]证券发送委托:买入")}));
    // The log book outlives this test, so it is emptied while the temporary folder still exists.
    CTZLogBook::instance().clear();
}
