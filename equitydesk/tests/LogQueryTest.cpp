/*
 * Checks the log query view, which reads log entries, keeps those of its own module, shows them in
 * a table and passes the same list on. Most tests set scriptBlock and supply the entries in block;
 * the others write to the process-wide log book and let the view read it. A read comes from
 * refresh, from showing the view or from its timer, and the tests then compare the table rows with
 * the lists collected in emitted.
 */
#include "QueryViewsFixture.h"
#include "platform/log/CTZLogBook.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include <cstring>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

constexpr int kOtherModule = 20101;

// Log messages are stored in GBK, so they are converted before being compared with Qt strings.
QStringList messagesOf(const std::vector<TZ_struLog>& entries)
{
    QStringList out;
    for (const TZ_struLog& e : entries)
        out << win32::fromGbk(e.message);
    return out;
}

void tickTimer(QTimer& timer)
{
    // Hands the timer its own event, so its timeout fires at once instead of after the interval.
    // The timer must be active, since an inactive one has no valid id.
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(&timer, &event);
}

TEST(LogQuery, TheFormTheTableAndThePoll)
{
    ScriptedLogQuery view;
    EXPECT_EQ(view.objectName(), QStringLiteral("CTZWnd_LogQuery"));
    EXPECT_EQ(view.size(), QSize(750, 517));
    TZ_QListView* model = view.listModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->viewKind(), 5000);
    // The fifth column has no title to check, which is why the loop below stops after four.
    EXPECT_EQ(model->columnCount(), 5) << "four columns and the filler";
    QStringList titles;
    for (int c = 0; c < 4; ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"序号", "时间", "类型", "日志信息"}));
    EXPECT_TRUE(view.timer().isActive());
    EXPECT_EQ(view.timer().interval(), 2000);
    QStringList menu;
    for (QAction* a : view.findChild<TcTableView*>("tableViewLoaQuery")->getContextMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{"复制"}));
}

TEST(LogQuery, OnlyThisModulesEntriesAreShownAndPassedOn)
{
    ScriptedLogQuery view;
    view.scriptBlock = true;
    // Own entries stand at positions 1 and 4 between foreign ones. The filter has to close the
    // gaps, giving rows 0 and 1, without changing their order.
    view.block = {logEntry(kOtherModule, 2, "other 1"), logEntry(equitydesk::kModuleLogId, 2, "own newest"),
                  logEntry(kOtherModule, 3, "other 2"), logEntry(kOtherModule, 7, "other 3"),
                  logEntry(equitydesk::kModuleLogId, 7, "own older")};
    view.refresh();
    EXPECT_EQ(view.listModel()->rowCount(), 2);
    ASSERT_EQ(view.emitted.size(), 1u);
    EXPECT_EQ(messagesOf(view.emitted[0]), (QStringList{"own newest", "own older"})) << "in the log's order";
    EXPECT_EQ(cellText(view.listModel(), 0, "日志信息"), QStringLiteral("own newest"));
    EXPECT_EQ(cellText(view.listModel(), 1, "日志信息"), QStringLiteral("own older"));
}

TEST(LogQuery, TypeTextsAndTheDateAndTimeOfAnEntry)
{
    ScriptedLogQuery view;
    view.scriptBlock = true;
    // The first two entries take the default date and time of logEntry, seen below as 2026-01-05
    // 9:30:15.123. The third sets its own: 143005007 splits into 14, 30, 05 and 007, so the zeros
    // inside the number must survive.
    view.block = {logEntry(equitydesk::kModuleLogId, 2, win32::toGbk(QStringLiteral("买入委托:600000")).constData()),
                  logEntry(equitydesk::kModuleLogId, 5, "kind five"),
                  logEntry(equitydesk::kModuleLogId, 7, "answer", 20261228, 143005007)};
    view.refresh();
    TZ_QListView* model = view.listModel();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(cellText(model, 0, "类型"), QStringLiteral("发送委托"));
    // An entry of a type without a text still takes its row; only the type cell stays empty.
    EXPECT_EQ(cellText(model, 1, "类型"), QString()) << "no text for type 5";
    EXPECT_EQ(cellText(model, 2, "类型"), QStringLiteral("下单应答"));
    EXPECT_EQ(cellText(model, 0, "时间"), QStringLiteral("2026-01-05  9:30:15.123"));
    EXPECT_EQ(cellText(model, 2, "时间"), QStringLiteral("2026-12-28  14:30:05.007"));
    EXPECT_EQ(cellText(model, 0, "日志信息"), QStringLiteral("买入委托:600000"));
}

TEST(LogQuery, WithoutOwnEntriesTheTableEmptiesAndNothingIsPassedOn)
{
    ScriptedLogQuery view;
    view.scriptBlock = true;
    view.block = {logEntry(equitydesk::kModuleLogId, 2, "own")};
    view.refresh();
    ASSERT_EQ(view.listModel()->rowCount(), 1);
    ASSERT_EQ(view.emitted.size(), 1u);

    // One own entry has filled the table before this, so zero rows prove that old rows are removed
    // and not merely that none were added. The emitted count staying at 1 shows that receivers
    // keep the last list they were given.
    view.block = {logEntry(kOtherModule, 2, "other"), logEntry(kOtherModule, 2, "other")};
    view.refresh();
    EXPECT_EQ(view.listModel()->rowCount(), 0);
    EXPECT_EQ(view.emitted.size(), 1u) << "nothing emitted";

    view.block.clear();   // the log hands out no block
    view.refresh();
    EXPECT_EQ(view.listModel()->rowCount(), 0);
    EXPECT_EQ(view.emitted.size(), 1u);
    EXPECT_TRUE(view.entries().empty());
}

TEST(LogQuery, ShowingRefreshesAtOnceAndThePollRunsHiddenToo)
{
    ScriptedLogQuery view;
    view.scriptBlock = true;
    view.block = {logEntry(equitydesk::kModuleLogId, 2, "first")};
    // Building the view starts the timer but reads nothing, so the reads counted below belong to
    // the show and to the one tick sent by hand.
    EXPECT_EQ(view.reads, 0) << "the first read waits for the tick or the show";
    view.show();
    EXPECT_EQ(view.reads, 1);
    EXPECT_EQ(view.listModel()->rowCount(), 1);
    view.hide();
    view.block.push_back(logEntry(equitydesk::kModuleLogId, 2, "second"));
    tickTimer(view.timer());
    EXPECT_EQ(view.reads, 2);
    EXPECT_EQ(view.listModel()->rowCount(), 2) << "hidden, the poll still reads";
    ASSERT_EQ(view.emitted.size(), 2u);
    EXPECT_EQ(view.emitted.back().size(), 2u);
}

TEST(LogQuery, ReadsTheModulesLinesFromTheLog)
{
    // The log book is shared by the whole process, so it is emptied before and after; lines left
    // by another test would change the row counts.
    CTZLogBook::instance().clear();
    TZ_AddLogInfo(kOtherModule, 2, "%s", "other module");
    TZ_AddLogInfo(equitydesk::kModuleLogId, 2, "%s", win32::toGbk(QStringLiteral("委托请求")).constData());
    TZ_AddLogInfo(equitydesk::kModuleLogId, 7, "%s", win32::toGbk(QStringLiteral("委托应答")).constData());
    // scriptBlock stays unset here, so refresh reads the real log book.
    ScriptedLogQuery view;
    view.refresh();
    ASSERT_EQ(view.emitted.size(), 1u);
    EXPECT_EQ(messagesOf(view.emitted[0]), (QStringList{"委托应答", "委托请求"})) << "the newest first";
    EXPECT_EQ(view.listModel()->rowCount(), 2);
    CTZLogBook::instance().clear();
    view.refresh();
    EXPECT_EQ(view.listModel()->rowCount(), 0);
}

// The sweep's orders and the pre-placed legs are logged under the module's second id: their
// lines show as a quick order's do, and the newest reaches the one-line display.
TEST(LogQuery, TheSweepAndTheTriggerEnginesOrdersHaveTheirLines)
{
    CTZLogBook::instance().clear();
    CTZStockReqFun0200 request;
    std::memset(&request, 0, sizeof request);
    std::strcpy(request.code, "600000");
    request.tradeType = 1;
    request.quantity = 300;
    request.price = 105000;
    struct Case
    {
        int writer;
        const char* what;
    };
    const Case writers[] = {{equitydesk::kModuleLogId, "quick order"},
                            {equitydesk::kSweepAndTriggerLogId, "sweep or pre-placed leg"}};
    // Writes one request line under each of the two ids. With the trigger line that follows, three
    // entries belong to the module.
    for (const Case& c : writers)
        CTZ_LogManager::TZ_AddStockEntrustReqLog(c.writer, &request, 1);
    TZ_AddLogInfo(equitydesk::kSweepAndTriggerLogId, 2, "%s",
                  win32::toGbk(QStringLiteral("预埋单号:1,证券代码:600000,预埋单1触发")).constData());
    // Written last, this is the newest line of the whole log. The front of the shown list must
    // still be the trigger line, so the foreign entry has to be filtered out before the newest is
    // taken.
    TZ_AddLogInfo(kOtherModule, 2, "%s", "other module");
    ScriptedLogQuery view;
    view.refresh();
    ASSERT_EQ(view.emitted.size(), 1u);
    const std::vector<TZ_struLog>& shown = view.emitted[0];
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(view.listModel()->rowCount(), 3);
    EXPECT_EQ(win32::fromGbk(shown.front().message), QStringLiteral("预埋单号:1,证券代码:600000,预埋单1触发"))
        << "the newest, for the one-line display";
    int requests = 0;
    for (const TZ_struLog& entry : shown) {
        EXPECT_NE(entry.writerId, kOtherModule);
        // The comparison and the text test are evaluated before the conditional, so an entry adds
        // 1 when both hold. The trigger line is also of type 2 and names 600000, which makes the
        // count three rather than two.
        requests += entry.type == 2 && win32::fromGbk(entry.message).contains(QStringLiteral("600000")) ? 1 : 0;
    }
    EXPECT_EQ(requests, 3);
    CTZLogBook::instance().clear();
}

} // namespace
