/*
 * Feeds hand-made head and component records to TZ_QEtfListPopup and checks the plain text that
 * listText returns: dates, flags, rates, column positions and the number of component lines. The
 * popup needs a logged-in stock market before it has any text, so the tests log in first and then
 * create it; the last one reverses that order and waits for the popup's timer. Each test splits or
 * searches the text, finding component rows by their indent and leading code.
 */
#include "deskwidgets/market/TZ_QEtfListPopup.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/tests/SnapshotFixture.h"
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Dates are numbers of the form yyyymmdd: 20220718 should show as 2022-7-18, and 0 as 2000-1-1.
// Fields not set here stay zero from the memset.
CTZMD_struETFRedemptionHead head(int listDate, int count)
{
    CTZMD_struETFRedemptionHead h;
    std::memset(&h, 0, sizeof h);
    std::strcpy(h.code, "510050");
    h.iopvFlag = 1;
    h.creationFlag = 'N';
    h.redemptionFlag = 'Y';
    h.tradingDay = listDate;
    h.preTradingDay = 20220715;
    h.unit = 900000;
    // Plain formatting would print this as -0.00; the first test expects 0.00.
    h.cashComponent = -0.0;
    h.navPerShare = 2.5291;
    h.componentCount = count;
    return h;
}

CTZMD_struETFRedemptionCodeList component(const char* code, const char* name, char flag, double rate)
{
    CTZMD_struETFRedemptionCodeList c;
    std::memset(&c, 0, sizeof c);
    std::strcpy(c.code, code);
    // The record holds its name in GBK, where each Chinese character takes two bytes: "浦发银行"
    // becomes 8.
    const std::string gbk = win32::utf8ToGbk(name);
    // Copies no terminator; the zeros from the memset end the name, so it must be shorter than the
    // field.
    std::memcpy(c.name, gbk.data(), gbk.size());
    c.quantity = 1200;
    c.cashFlag = flag;
    c.creationRate = rate;
    c.creationAmount = 1234.5;
    return c;
}

using EtfListPopupTest = SnapshotFixture;

TEST_F(EtfListPopupTest, TextOfTheListWithDatesFlagsAndRates)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    // The rate is a fraction shown as a percentage: 0.1 should appear as 10.00.
    CTZMD_struETFRedemptionCodeList list[2] = {component("600000", "浦发银行", '5', 0.1),
                                               component("600036", "招商银行", 'X', 0)};
    TZ_QEtfListPopup popup(head(20220718, 2), list, 2, nullptr);
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("ETF申购赎回清单"));
    EXPECT_EQ(popup.size(), QSize(1020, 635));
    const QString text = popup.listText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Stops the test here if the text is short, as lines[0] and lines[1] are read next.
    ASSERT_GT(lines.size(), 30);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("上证50ETF申购赎回清单 ")));
    EXPECT_EQ(lines[0].size(), 71);
    EXPECT_EQ(lines[1].trimmed(), QStringLiteral("(2022-7-18)"));
    EXPECT_TRUE(text.contains(QStringLiteral("2022-7-15日    信息内容")));
    EXPECT_TRUE(text.contains(QStringLiteral("2022-7-18日    信息内容")));
    EXPECT_TRUE(text.contains(QStringLiteral("是否需要公布IOPV:    是 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("是否开放申购:    不允许 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("是否开放赎回:    允许 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("现金差额:    0.00 "))) << "minus zero prints as zero";
    EXPECT_TRUE(text.contains(QStringLiteral("基金份额净值:    2.5291 ")));
    QString first;
    QString second;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("  600000")))
            first = line;
        if (line.startsWith(QStringLiteral("  600036")))
            second = line;
    }
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.contains(QStringLiteral("退补")));
    // Character 52 of the row. The offset counts characters, not display columns, so it suits both
    // rows only because each name has four Chinese characters; a name of another mix would move
    // it.
    EXPECT_EQ(first.mid(2 + 18 + 13 + 1 + 18, 5), QStringLiteral("退补           ").left(5));
    EXPECT_TRUE(first.contains(QStringLiteral("10.00")));
    ASSERT_FALSE(second.isEmpty());
    // 'X' gives an empty flag column of 17.
    const int flagColumn = 2 + 18 + 13 + 1 + 18;
    EXPECT_EQ(second.mid(flagColumn, 17), QString(17, QLatin1Char(' ')));
    EXPECT_EQ(TZ_QEtfListPopup::cashFlagText('7'), QStringLiteral("港市退补"));
    EXPECT_EQ(TZ_QEtfListPopup::cashFlagText('2'), QStringLiteral("必须"));
}

// The display columns at which the words of a line start; Chinese characters take two columns.
std::vector<int> wordColumns(const QString& line)
{
    // For "  600000 浦发 1" the result is 2, 9 and 14: the code fills columns 2 to 7, and the two
    // Chinese characters fill 9 to 12.
    std::vector<int> starts;
    int column = 0;
    bool inWord = false;
    for (const QChar c : line) {
        const bool blank = c == QLatin1Char(' ');
        if (!blank && !inWord)
            starts.push_back(column);
        inWord = !blank;
        // The CJK blocks begin at 0x2E80, so code units from there on count double.
        column += c.unicode() >= 0x2E80 ? 2 : 1;
    }
    return starts;
}

// Names and flags that mix Chinese with Latin letters and digits keep every column in place,
// under its heading.
TEST_F(EtfListPopupTest, ColumnsLineUpWhateverMixANameHolds)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    // Character count and width differ from name to name: "万科A" is 3 characters in 5 columns,
    // "沪深300ETF" 8 in 10, "招商银行" 4 in 8. Padding by character count would push the later columns
    // out of line.
    CTZMD_struETFRedemptionCodeList list[4] = {component("000002", "万科A", '1', 0.1),
                                               component("510300", "沪深300ETF", '3', 0),
                                               component("600036", "招商银行", '7', 0),
                                               component("AAPL", "ABC", '2', 0)};
    TZ_QEtfListPopup popup(head(20220718, 4), list, 4, nullptr);
    const QStringList lines = popup.listText().split(QLatin1Char('\n'));
    std::vector<int> heading;
    std::vector<std::vector<int>> rows;
    for (const QString& line : lines) {
        // Two titles are asked for, so that a line with only one of them isn't taken for the
        // heading.
        if (line.contains(QStringLiteral("证券代码")) && line.contains(QStringLiteral("赎回替代金额")))
            heading = wordColumns(line);
        for (const char* code : {"000002", "510300", "600036", "AAPL"})
            if (line.startsWith(QStringLiteral("  ") + QLatin1String(code)))
                rows.push_back(wordColumns(line));
    }
    ASSERT_EQ(heading.size(), 8u);
    // Without this, rows that were not found would let the loop below pass with nothing compared.
    ASSERT_EQ(rows.size(), 4u);
    // Equality also means that a row has exactly eight words, so no column may be empty or hold a
    // blank inside.
    for (const std::vector<int>& row : rows)
        EXPECT_EQ(row, heading);
}

TEST_F(EtfListPopupTest, NullComponentsAndDateZero)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    TZ_QEtfListPopup popup(head(0, 5), nullptr, 0, nullptr);
    const QString text = popup.listText();
    EXPECT_TRUE(text.contains(QStringLiteral("(2000-1-1)")));
    EXPECT_TRUE(text.contains(QStringLiteral("2000-1-1日    信息内容")));
    // The head says 5 components and a unit of 900000, yet with a null list and date 0 both should
    // show as 0, and the title loses the fund's name.
    EXPECT_TRUE(text.contains(QStringLiteral("申购赎回组合证券数量:    0 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("最小申购、赎回单位:    0 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("  600000")));
    EXPECT_TRUE(text.split(QLatin1Char('\n'))[0].trimmed() == QStringLiteral("申购赎回清单"));
}

// A head that claims more components than its list brings shows the records that came and
// reads nothing past them.
TEST_F(EtfListPopupTest, AHeadClaimingMoreComponentsThanTheListHoldsShowsTheListOnly)
{
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    struct Case
    {
        int headCount;
        int listCount;
        int lines;
    };
    // The lines wanted are the smaller of the two counts: 5 and 2 give 2, 1 and 2 give 1. The last
    // case passes a pointer that isn't null with a count of 0, unlike the null list above, and the
    // claimed 3 must still be printed.
    for (const Case c : {Case{5, 2, 2}, Case{2, 2, 2}, Case{1, 2, 1}, Case{3, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.headCount << " claimed, " << c.listCount << " held");
        // a block of exactly the records held, as the market-data library hands it out
        std::unique_ptr<CTZMD_struETFRedemptionCodeList[]> list(new CTZMD_struETFRedemptionCodeList[std::max(c.listCount, 1)]);
        const char* const codes[] = {"600000", "600036"};
        for (int i = 0; i < c.listCount; ++i)
            list[i] = component(codes[i], "银行", '1', 0);
        TZ_QEtfListPopup popup(head(20220718, c.headCount), list.get(), c.listCount, nullptr);
        const QString text = popup.listText();
        EXPECT_TRUE(text.contains(QStringLiteral("申购赎回组合证券数量:    %1 ").arg(c.headCount)));
        int lines = 0;
        // Both codes, 600000 and 600036, begin with 6000, so one prefix counts them all.
        for (const QString& line : text.split(QLatin1Char('\n')))
            lines += line.startsWith(QStringLiteral("  6000")) ? 1 : 0;
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(EtfListPopupTest, WaitsForTheMarketAccountEverySecond)
{
    // Declared before the popup and so outlives it; the text is built on a later tick, long after
    // the constructor has returned.
    CTZMD_struETFRedemptionCodeList list[1] = {component("600000", "浦发银行", '1', 0)};
    TZ_QEtfListPopup popup(head(20220718, 1), list, 1, nullptr);
    EXPECT_TRUE(popup.listText().isEmpty());
    ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
    EXPECT_TRUE(popup.listText().isEmpty()) << "only the next tick builds it";
    // Runs the event loop so that the popup's timer can fire; three seconds leave room for a late
    // one-second tick.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return !popup.listText().isEmpty(); },
                                            std::chrono::milliseconds(3000)));
    EXPECT_TRUE(popup.listText().contains(QStringLiteral("浦发银行")));
}

} // namespace
