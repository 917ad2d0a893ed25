/*
 * The tests run a TabLogging page in a QTabWidget on a manual clock and feed it through callbacks:
 * the worker's log as a block of bytes, the position ids, and a reader for each position's
 * records. The callbacks read fixture members at call time, so a test changes those members and
 * then causes a reload, by showing the tab or by advancing the clock and firing due timers.
 * Results are checked twice: shownLines() holds the merged lines in load order, the view's model
 * holds them sorted. The last test feeds a separate tab from the real position manager calls.
 */
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/query/tablogging.h"
#include "platform/portfoliostore/PortfolioTransaction.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "viewkit/record/TZTableModel.h"
#include "viewkit/record/TZTableView.h"

#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

// The time is one integer of hours, minutes, seconds and milliseconds: 93500500 shows as
// 9:35:00.500. Zeroing the struct first ends the text even when strncpy fills all but the last
// byte.
LogTabLine workerLine(int date, int time, const char* text, int kind = 2)
{
    LogTabLine line;
    std::memset(&line, 0, sizeof line);
    line.date = date;
    line.time = time;
    line.logId = 20101;
    line.kind = kind;
    std::strncpy(line.text, text, sizeof line.text - 1);
    return line;
}

// The text goes in as GBK bytes, as the tab's reader delivers it, and is limited to 255 bytes, not
// characters. A shorter text is ended by the zeroes from memset.
ComTradeLogRecord positionLine(int time, int kind, const QByteArray& gbkText)
{
    ComTradeLogRecord record;
    std::memset(&record, 0, sizeof record);
    record.date = 20261228;
    record.time = time;
    record.kind = kind;
    std::memcpy(record.text, gbkText.constData(), std::size_t(std::min<int>(gbkText.size(), 255)));
    return record;
}

// QByteArray copies the bytes, so the block stays valid after the vector is gone; the last test
// passes a temporary. An empty vector gives an empty block, which is how a test clears the log.
QByteArray blockOf(const std::vector<LogTabLine>& lines)
{
    return QByteArray(reinterpret_cast<const char*>(lines.data()), int(lines.size() * sizeof(LogTabLine)));
}

class LogTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tabs.resize(800, 400);
        // The first page added becomes the current one, so the log tab starts hidden. The reload
        // test depends on that.
        tabs.addTab(other, QStringLiteral("可撤单"));
        tab = new TabLogging(&tabs);
        tabs.addTab(tab, QStringLiteral("日志"));
        tab->setTransactionKey("test-key");
        tab->setLogSource([this] { return blockOf(worker); });
        tab->setPositionSource([this] { return positionIds; });
        // On success the reader hands over an array made with new[] and the number of records, not
        // bytes. For an unknown or empty position it returns false and leaves both outputs alone.
        // Finding *out null on entry proves that the array of the previous position is not still
        // held.
        tab->setPositionLogReader([this](const std::string& key, const std::string& id, char** out, int* count) {
            EXPECT_EQ(key, "test-key");
            EXPECT_EQ(*out, nullptr) << "the previous array is released first";
            const auto found = positions.find(id);
            if (found == positions.end() || found->second.empty())
                return false;
            const std::vector<ComTradeLogRecord>& lines = found->second;
            *out = new char[lines.size() * sizeof(ComTradeLogRecord)];
            std::memcpy(*out, lines.data(), lines.size() * sizeof(ComTradeLogRecord));
            *count = int(lines.size());
            return true;
        });
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }

    void showLog() { tabs.setCurrentWidget(tab); testkit::processEvents(); }

    // the cells of a column in on-screen order
    QStringList column(int c) const
    {
        QStringList out;
        const QAbstractItemModel* shown = tab->tableView()->model();
        for (int r = 0; r < shown->rowCount(); ++r)
            out << shown->index(r, c).data().toString();
        return out;
    }

    win32::ManualClock clock;
    // Members are built in this order and destroyed in reverse: the clock has to exist before it
    // is installed, and it has to be installed before the tabs that run on it.
    win32::ScopedClock useClock{&clock};
    QTabWidget tabs;
    QWidget* other = new QWidget(&tabs);
    TabLogging* tab = nullptr;
    std::vector<LogTabLine> worker;
    QStringList positionIds;
    std::map<std::string, std::vector<ComTradeLogRecord>> positions;
};

TEST_F(LogTabTest, WithoutPositionsTheTableIsTheWorkersLog)
{
    // The lines are deliberately out of time order: shownLines() has to keep the order of the
    // source byte for byte, while the table sorts by time, latest first.
    worker = {workerLine(20261228, 100000123, "委托发送：买入 510300"), workerLine(20261228, 93000000, "登录成功", 0),
              workerLine(20261228, 93500500, "撤单应答", 7)};
    positionIds = QStringList{"0001"};   // a position without log lines adds nothing
    showLog();
    ASSERT_EQ(tab->shownLines().size(), 3u);
    for (std::size_t i = 0; i < worker.size(); ++i)
        EXPECT_EQ(std::memcmp(&tab->shownLines()[i], &worker[i], sizeof(LogTabLine)), 0) << i;
    EXPECT_EQ(column(2), (QStringList{"10:00:00.123", "9:35:00.500", "9:30:00.000"}));
    EXPECT_EQ(column(3), (QStringList{"发送委托", "下单应答", "登录"}));
    EXPECT_EQ(column(4), (QStringList{"委托发送：买入 510300", "撤单应答", "登录成功"}));
    QStringList menu;
    for (QAction* a : tab->tableView()->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, QStringList{"复制"});
}

// The date and a long line of prices show whole in a tab of the width a laptop gives it.
TEST_F(LogTabTest, TheDateAndALongMessageShowWhole)
{
    const char* text = "证券发送委托:买入,代码:600000,市场:SH,数量:1000000,价格:12345.6789,委托编号:123456789";
    worker = {workerLine(20261231, 235959999, text)};
    showLog();
    ASSERT_EQ(tab->shownLines().size(), 1u);
    auto* view = tab->tableView();
    const QAbstractItemModel* shown = view->model();
    const std::pair<int, int> columns[] = {{1, 16}, {4, 16}};   // date, message: the text and the cell's padding
    for (const auto& [c, padding] : columns) {
        SCOPED_TRACE(c);
        const QString cell = shown->index(0, c).data().toString();
        ASSERT_FALSE(cell.isEmpty());
        // The needed width comes from the font in use, so the check holds on machines with other
        // fonts.
        EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(cell) + padding) << cell.toStdString();
    }
}

TEST_F(LogTabTest, PositionLinesAreMappedConvertedAndCut)
{
    worker = {workerLine(20261228, 90000000, "worker")};
    positionIds = QStringList{"0001", "0002"};
    // kinds 0 to 5 and one outside the known ones
    positions["0001"] = {positionLine(100000000, 0, win32::toGbk("委托发送")), positionLine(100001000, 1, "a1"),
                         positionLine(100002000, 2, "a2"), positionLine(100003000, 3, "a3"),
                         positionLine(100004000, 4, win32::toGbk("重新委托")), positionLine(100005000, 5, "a5"),
                         positionLine(100006000, 9, "a9")};
    // 1 + 84 x 3 bytes + 2 bytes of one more character reach the cut at 255
    const QString longText = QStringLiteral("a") + QString(100, QChar(0x6C49));
    // In GBK this text takes 1 + 100 x 2 = 201 bytes and passes positionLine() whole. Only as
    // UTF-8, with 1 + 100 x 3 = 301 bytes, does it exceed 255, so the cut tested here is the one
    // after conversion.
    positions["0002"] = {positionLine(110000000, 5, win32::toGbk(longText))};
    showLog();

    const std::vector<LogTabLine>& lines = tab->shownLines();
    ASSERT_EQ(lines.size(), 9u);
    // each position line went to the front, the last position's first
    EXPECT_EQ(lines[0].time, 110000000);
    // The seven lines of position 0001 stand reversed at indexes 1 to 7, with the worker's own
    // line behind them.
    EXPECT_EQ(lines[1].time, 100006000);
    EXPECT_EQ(lines[7].time, 100000000);
    EXPECT_STREQ(lines[8].text, "worker");
    EXPECT_EQ(std::string(lines[7].text), std::string("委托发送")) << "converted to UTF-8";
    EXPECT_EQ(strnlen(lines[0].text, sizeof lines[0].text), 255u);

    // Read from the bottom, after the worker's line: kinds 0, 2 and 4 show as sent orders, 1 and 3
    // as answers.
    EXPECT_EQ(column(3), (QStringList{"", "", "", "发送委托", "下单应答", "发送委托", "下单应答", "发送委托", "发送委托"}))
        << "9 and 5 stay as they are and have no text";
    // the character cut in the middle shows as replacement characters only
    const QString cut = column(4).at(0);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("a") + QString(84, QChar(0x6C49)))) << cut.toStdString();
    // The 85 whole characters are the "a" and 84 Chinese ones. How many replacement characters the
    // two leftover bytes become is left open, but there has to be at least one.
    ASSERT_GT(cut.size(), 85);
    for (int i = 85; i < cut.size(); ++i)
        EXPECT_EQ(cut.at(i), QChar(0xFFFD)) << i;
}

TEST_F(LogTabTest, LinesOfTwoDaysAreOrderedByTimeOfDay)
{
    // Only the time of day counts: yesterday's 15:00 stands above today's 9:30, although its date
    // is earlier.
    worker = {workerLine(20261228, 93000000, "today"), workerLine(20261227, 150000000, "yesterday")};
    showLog();
    EXPECT_EQ(column(4), (QStringList{"yesterday", "today"}));
}

TEST_F(LogTabTest, ReloadsOnlyWhileVisibleAndAtOnceWhenShown)
{
    worker = {workerLine(20261228, 93000000, "first")};
    // The count is compared with its value after SetUp, so reloads made while building the tab
    // would not matter.
    const int atStart = tab->reloadCount();
    clock.advance(TabLogging::ReloadMs);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->reloadCount(), atStart) << "another tab is current";
    EXPECT_TRUE(tab->shownLines().empty());

    showLog();
    EXPECT_EQ(tab->reloadCount(), atStart + 1);
    ASSERT_EQ(tab->shownLines().size(), 1u);

    worker.insert(worker.begin(), workerLine(20261228, 93001000, "second"));
    // One millisecond short of the period nothing may reload; the next millisecond completes it.
    // This also shows that the period runs from the reload made on showing the tab.
    clock.advance(TabLogging::ReloadMs - 1);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->shownLines().size(), 1u);
    clock.advance(1);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->reloadCount(), atStart + 2);
    EXPECT_EQ(tab->shownLines().size(), 2u);

    // While hidden, the tab keeps its two old lines although the source is now empty. Showing it
    // reloads without waiting for the timer, and the empty block has to clear both the lines and
    // the table.
    tabs.setCurrentWidget(other);
    worker.clear();
    clock.advance(TabLogging::ReloadMs);
    ClockTimer::fireDue();
    EXPECT_EQ(tab->shownLines().size(), 2u);
    showLog();
    EXPECT_TRUE(tab->shownLines().empty());
    EXPECT_EQ(tab->tableView()->getTcTableModel()->rowCount(), 0);
}

TEST_F(LogTabTest, ReadsThePositionManagersLogUnderTheModulesKey)
{
    std::string key;
    // Each call yields the id that the next one needs: transaction key, then position, then the
    // com inside it.
    ASSERT_TRUE(TZ_COMPOS_CreateTransaction(key, "ETF"));
    std::string positionId;
    ASSERT_TRUE(TZ_COMPOS_CreateArbPos(key, 0, positionId, ""));
    std::string comId;
    ASSERT_TRUE(TZ_COMPOS_CreateCom(key, positionId, 1, comId, ""));
    CTZTradeAccount account;
    std::memset(&account, 0, sizeof account);
    CTZTradeAccountEntry entry;
    entry.account = &account;
    entry.accountCount = 1;
    ASSERT_TRUE(TZ_COMPOS_SetComAccount(key, positionId, comId, &entry));
    ComEntrustItem item;
    std::memset(&item, 0, sizeof item);
    std::strcpy(item.code, "510300");
    item.market = 1;
    item.direction = 1;
    item.quantity = 100;
    item.priceType = 16;
    TZ_COMPOS_ComEntrustOpen(key, positionId, comId, {item});
    char* records = nullptr;
    int count = 0;
    ASSERT_TRUE(TZ_COMPOS_GetAllComTradeLogInfo_1(key, positionId, &records, &count));
    ASSERT_GT(count, 0) << "the position logged why it sent nothing";
    // The record is copied by value because the array it lies in is released on the next line.
    const ComTradeLogRecord last = reinterpret_cast<const ComTradeLogRecord*>(records)[count - 1];
    TZ_COMPOS_ReleasePtr(&records, true);

    // No position log reader is set here, so the tab has to reach the position manager's records
    // by itself. It is never shown either: refresh() loads regardless of visibility.
    TabLogging real;
    real.setTransactionKey(key);
    real.setLogSource([] { return blockOf({workerLine(20261228, 93000000, "worker")}); });
    real.setPositionSource([&] { return QStringList{QString::fromStdString(positionId)}; });
    real.refresh();
    ASSERT_EQ(real.shownLines().size(), std::size_t(count) + 1);
    EXPECT_EQ(real.shownLines().front().kind, TabLogging::lineOf(last).kind);
    // 255 bytes hold 85 characters of three UTF-8 bytes each, so the expected text is shortened to
    // that. strnlen keeps the read inside the array if the text has no terminator.
    EXPECT_EQ(QString::fromUtf8(real.shownLines().front().text),
              win32::fromGbk(last.text, int(strnlen(last.text, sizeof last.text))).left(85));
    EXPECT_STREQ(real.shownLines().back().text, "worker");
}

} // namespace
