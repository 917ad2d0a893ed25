/*
 * Runs the trading frame window against a fake source of link states and checks its construction,
 * start-up, closing, restart, window messages, module tabs and link display. A typical case builds
 * a menu window and a frame, calls Init, fills the fake's market and trade lists and then sends
 * the frame a QTimerEvent with one of its own timer ids, so that a poll happens at once instead of
 * after real time. The refresh timer's id drives the warnings, the link timer's id drives the
 * lights and the status bar's text. The registry, the restart flag and the windows reached through
 * static instance() functions are shared by the whole process, so a case has to leave them clean
 * for the next one.
 */
#include "frame/window/deskhost.h"

#include "frame/startup/AppPluginInfo.h"
#include "frame/window/DesktopTip.h"
#include "frame/window/MainWindowTab.h"
#include "frame/menu/MenuWindow.h"
#include "frame/window/NavigationMainTab.h"
#include "frame/startup/StartupSequence.h"
#include "frame/status/StatusBar.h"
#include "frame/status/TZ_QMarketData.h"
#include "frame/tests/FakeLinkStateSource.h"
#include "frame/tests/FrameTestSupport.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "include/FrameRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

// Exposes the native event handler so that tests can read its result.
class TestFrame : public deskhost
{
public:
    using deskhost::deskhost;
    using deskhost::nativeEvent;
};

// A window that keeps the messages it receives.
class MessageCatcher : public QWidget
{
public:
    // Copies of the messages, because the MSG that Qt passes in is valid only during the native
    // event call.
    std::vector<MSG> received;

protected:
    // Records first and then hands the message to QWidget, so the window goes on behaving like an
    // ordinary one.
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        if (eventType == "windows_generic_MSG" && message)
            received.push_back(*static_cast<const MSG*>(message));
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// Must be called before the dialog is opened: the dialog blocks its caller, and the zero timer
// fires inside the dialog's own event loop. Both pointers are captured as they are, so the button
// name has to be a literal and the flag has to outlive the click.
void answerConfirmation(const char* button, bool* shown = nullptr)
{
    QTimer::singleShot(0, [button, shown]() {
        // The cast yields null when another modal window, or none, is up. The assertion then
        // leaves only this lambda, not the test that queued it.
        auto* box = qobject_cast<TZQBiz_MessageBoxDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->titleText(), QStringLiteral("确定退出"));
        EXPECT_EQ(box->messageText(), QStringLiteral("你确定要退出程序吗？"));
        if (shown)
            *shown = true;
        // The button is found by its object name and the result is used unchecked, so the name
        // must be one the dialog really has. The click ends the dialog and lets the blocked caller
        // go on.
        box->findChild<QPushButton*>(button)->click();
    });
}

// Whether the registry was shut down since the frame's initialisation (it lets go of the hook).
bool registryExited()
{
    // Not a pure question: while a hook is registered, the same call asks for it to be started and
    // answers 0. Only the -1 says that there is no hook left to start.
    return TZ_RegistWnd_StartOrStopHook(true) == -1;
}

// Gives each case a new menu window and a new frame, but does not call Init, so a case can also
// look at the frame before its start-up.
class FrameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is global; without this a restart asked for by an earlier case would still be
        // seen.
        restartRequested = false;
        menu = std::make_unique<MenuWindow>();
        frame = std::make_unique<TestFrame>(links);
    }
    // The frame goes before the menu window, and the tip that a poll may have raised goes after
    // both. Events are processed last so that deferred deletions and messages still queued do not
    // run into the next case.
    void TearDown() override
    {
        frame.reset();
        menu.reset();
        frametest::dismissDesktopTip();
        testkit::processEvents();
        restartRequested = false;
    }
    HWND frameHandle() { return win32::handleOf(frame.get()); }

    // The frame is built on this source. Members are destroyed in reverse order, so declaring it
    // first keeps it alive for as long as the frame.
    FakeLinkStateSource links;
    std::unique_ptr<MenuWindow> menu;
    std::unique_ptr<TestFrame> frame;
};

} // namespace

// Looks at the frame before Init, when no tab exists and no link has been polled.
TEST_F(FrameWindowTest, ConstructionBuildsTheFramelessForm)
{
    EXPECT_EQ(deskhost::instance(), frame.get());
    EXPECT_EQ(frame->objectName(), "deskhostClass");
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("交易窗口"));
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(frame->minimumSize(), QSize(1024, 768));
    EXPECT_FALSE(frame->isVisible());
    // QTabWidget gives -1 as the current index while it holds no page.
    EXPECT_EQ(frame->mainTab()->currentIndex(), -1);
    EXPECT_EQ(frame->frameStatusBar()->height(), 22);
    EXPECT_EQ(frame->centralWidget()->objectName(), "centralWidget");
    EXPECT_EQ(frame->centralWidget()->layout()->contentsMargins(), QMargins(5, 0, 5, 0));
    EXPECT_TRUE(frame->mainTab()->hasMouseTracking());
    EXPECT_TRUE(frame->frameStatusBar()->hasMouseTracking());
    ASSERT_NE(frame->ticker(), nullptr);
    EXPECT_FALSE(frame->ticker()->isVisible());
    // Four kinds of link on each side; -1 stands for a kind with no state yet and differs from 0,
    // which is a real state (not connected).
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frame->marketState(i), -1);
        EXPECT_EQ(frame->tradeState(i), -1);
    }
}

TEST_F(FrameWindowTest, StyleSheetsNameTheProgramFolder)
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QString own = frame->styleSheet();
    // The placeholder has to be replaced by the program folder everywhere, as a url that still
    // held it would load no image.
    EXPECT_FALSE(own.contains("APPDIR"));
    EXPECT_TRUE(own.contains("url(" + folder + "/Skin/TabClose_Normal.png)"));
    EXPECT_TRUE(own.contains("url(" + folder + "/Skin/TabClose_Hover.png)"));
    EXPECT_TRUE(own.contains("QTabBar::tab:selected{color: white; background-color: rgb(1,101,178);}"));
    const QString application = qApp->styleSheet();
    EXPECT_TRUE(application.contains("#tradeTip, #marketTip{"));
    EXPECT_TRUE(application.contains("qproperty-bottomOffset: \"-5\"；}"));
    EXPECT_TRUE(application.contains("url(" + folder + "/Skin/SKinBkg.png)"));
}

// Follows what Init sets going: the registry knows the frame's handle, the hook runs on this
// thread, the timer has an id and both kinds of link have been polled once.
TEST_F(FrameWindowTest, InitRegistersTheFrameAndStartsHookPollAndTimer)
{
    frame->Init();
    EXPECT_EQ(TZ_GetMainHwnd(), frameHandle());
    const CTZ_LockScreenHook& hook = frame->lockHook();
    EXPECT_TRUE(hook.IsHookStarted());
    EXPECT_EQ(hook.HookThreadId(), GetCurrentThreadId());
    EXPECT_EQ(hook.ProcessHWnd(), frameHandle());
    EXPECT_EQ(hook.IsLockState(), 1);
    // the registry can stop and restart the frame's hook
    EXPECT_EQ(TZ_RegistWnd_StartOrStopHook(false), 0);
    // The hook object belongs to the frame but is switched through the registry, so the registry's
    // call must show in the frame's own hook.
    EXPECT_FALSE(hook.IsHookStarted());
    EXPECT_EQ(TZ_RegistWnd_StartOrStopHook(true), 0);
    // a restart around a dialog keeps the frame's window and its lock switch
    EXPECT_TRUE(hook.IsHookStarted());
    EXPECT_EQ(hook.HookThreadId(), GetCurrentThreadId());
    EXPECT_EQ(hook.ProcessHWnd(), frameHandle());
    EXPECT_EQ(hook.IsLockState(), 1);

    EXPECT_NE(frame->refreshTimerId(), 0);
    EXPECT_TRUE(frame->mainTab()->tabsClosable());
    EXPECT_EQ(frame->frameStatusBar()->versionText(), "V1.0");   // no VerConfig.ini in the test folder
    EXPECT_TRUE(frame->ticker()->indexCodes().isEmpty());
    // Init polls once by itself, without waiting for the first tick. Cases that count polls
    // therefore have to compare with the count after Init.
    EXPECT_EQ(links.marketPolls, 1);
    EXPECT_EQ(links.tradePolls, 1);
    ASSERT_NE(frame->minButton(), nullptr);
    EXPECT_EQ(frame->minButton()->size(), QSize(18, 12));
    EXPECT_EQ(frame->maxButton()->size(), QSize(18, 12));
    EXPECT_EQ(frame->titleButtonBox()->parentWidget(), frame.get());
}

// Destroying the frame alone, without any close, must also take down the account tab and the
// registry.
TEST_F(FrameWindowTest, DestructionStopsTheHookAndShutsTheRegistryDown)
{
    frame->Init();
    // Taken before the reset to prove that there was an instance to lose; the pointer is not used
    // after it.
    NavigationMainTab* accounts = NavigationMainTab::instance();
    ASSERT_NE(accounts, nullptr);
    frame.reset();
    EXPECT_EQ(deskhost::instance(), nullptr);
    EXPECT_EQ(NavigationMainTab::instance(), nullptr);
    EXPECT_TRUE(registryExited());
}

// A close that the program did not start itself is ignored, whether it comes through close() or as
// a bare event.
TEST_F(FrameWindowTest, PlainCloseIsRefused)
{
    frame->Init();
    frame->show();
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    // A new close event starts out accepted, so finding it not accepted afterwards shows that the
    // frame refused it.
    QCloseEvent systemClose;
    QApplication::sendEvent(frame.get(), &systemClose);
    EXPECT_FALSE(systemClose.isAccepted());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(FrameWindowTest, LastTabGoingClosesTheFrameAndTheNextFirstTabShowsIt)
{
    frame->Init();
    auto* page = new QWidget;
    // The page deletes itself once it is closed. That deletion is deferred, which is why the tab
    // count is read only after events have been processed.
    page->setAttribute(Qt::WA_DeleteOnClose);
    frame->mainTab()->AddPage(page, "page", win32::handleOf(page), 1, false);
    // Emitted by hand in place of the tab host's own report that the first tab has arrived.
    emit frame->mainTab()->MainWindowAdjust(true);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), frame->AvailableScreenRect());   // no menu window: the whole area

    // The same signal that a click on the tab's close button sends; with no tab left the frame
    // hides at once.
    emit frame->mainTab()->tabCloseRequested(0);
    EXPECT_FALSE(frame->isVisible());
    testkit::processEvents();
    EXPECT_EQ(frame->mainTab()->count(), 0);
    // the close went through; a later plain close is refused again
    frame->show();
    EXPECT_FALSE(frame->close());
}

// Closing the menu window takes the frame off the screen, but the registry stays up, because here
// no event loop has ended and the frame object still exists.
TEST_F(FrameWindowTest, ClosingTheMenuWindowClosesTheFrame)
{
    frame->Init();
    frame->show();
    menu->show();
    menu->close();
    EXPECT_FALSE(frame->isVisible());
    // The fixture's pointer still holds the object; what has gone is the static access to it.
    EXPECT_EQ(MenuWindow::instance(), nullptr);
    EXPECT_FALSE(registryExited());   // the registry goes down with the frame, after the loop
}

// Cancel first, twice, by both ways into the question, then OK. The order matters because OK shuts
// the registry down and nothing could be checked as unchanged after it.
TEST_F(FrameWindowTest, ConfirmedExitEndsTheLoopAndARefusedOneChangesNothing)
{
    frame->Init();
    frame->show();
    bool shown = false;
    answerConfirmation("pushButtonCancel", &shown);
    frame->showClose(true);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(registryExited());

    // the title bar's own close button asks the same question
    shown = false;
    answerConfirmation("pushButtonCancel", &shown);
    frame->closeButton()->click();
    EXPECT_TRUE(shown);

    // The exit ends the running event loop, so the test has to run one itself to see that happen.
    QEventLoop loop;
    // Runs once the loop is going: it queues the answer first and then opens the dialog, which
    // blocks here until the queued click arrives.
    QTimer::singleShot(0, [this]() {
        answerConfirmation("pushButtonOk");
        frame->showClose(true);
    });
    // Keeps a failed exit from hanging the test: after ten seconds the loop returns 99, which the
    // check for 0 then reports. The loop is the timer's context, so the timer dies with it.
    QTimer::singleShot(10000, &loop, [&loop]() { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 0);
    frametest::settleQuitRequest();
    // The registry is already down although the frame object still exists, so the confirmed exit
    // did it and not the destructor.
    EXPECT_TRUE(registryExited());
    EXPECT_EQ(NavigationMainTab::instance(), nullptr);
}

// The restart differs from the confirmed exit in asking no question and in leaving the global flag
// set for whoever reads it after the loop.
TEST_F(FrameWindowTest, RestartMessageSetsTheFlagAndEndsTheLoop)
{
    frame->Init();
    frame->show();
    QEventLoop loop;
    // Posted, not sent: the message waits in the queue until the loop below runs, so the frame
    // handles it inside a loop that it can end.
    PostMessage(frameHandle(), WM_FRAME_RESTART, 0, 0);
    QTimer::singleShot(10000, &loop, [&loop]() { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 0);
    frametest::settleQuitRequest();
    EXPECT_TRUE(restartRequested);
    EXPECT_TRUE(frame->isVisible());   // its own close is refused: the loop's end does it
    EXPECT_TRUE(registryExited());
}

// The return value tells Qt whether the message is finished with: true for the swallowed one,
// false for a null message and for a function that the frame does not know.
TEST_F(FrameWindowTest, SwallowedAndUnhandledMessages)
{
    frame->Init();
    // An arbitrary value, there only to show any write to the result.
    long result = 12345;
    MSG swallow{frameHandle(), WM_FRAME_SWALLOW, 0, 0, 0, {0, 0}};
    EXPECT_TRUE(frame->nativeEvent("windows_generic_MSG", &swallow, &result));
    EXPECT_FALSE(frame->nativeEvent("windows_generic_MSG", nullptr, &result));
    // a function the frame does not list is passed on
    FunctionOpenRecord record{};
    record.groupId = 10000;
    record.windowId = 10101;
    // The record travels as a pointer in wParam, so it has to stay alive until the call returns.
    MSG open{frameHandle(), WM_FRAME_OPEN_FUNCTION, WPARAM(&record), 0, 0, {0, 0}};
    EXPECT_FALSE(frame->nativeEvent("windows_generic_MSG", &open, &result));
    EXPECT_EQ(result, 12345);   // the frame never writes the result
    EXPECT_FALSE(restartRequested);
}

// Walks through the three possible receivers: the window of a native page, nobody for a Qt page,
// and another active top-level window.
TEST_F(FrameWindowTest, ForwardGoesToTheActiveModuleWindow)
{
    frame->Init();
    frame->show();
    auto* container = new MessageCatcher;
    // The last argument marks the page as native; the Qt page further down passes false and gets
    // nothing.
    frame->mainTab()->AddPage(container, "native", win32::handleOf(container), 2, true);
    QApplication::setActiveWindow(frame.get());
    ASSERT_EQ(QApplication::activeWindow(), frame.get());

    PostMessage(frameHandle(), WM_FRAME_FORWARD, 11, 22);
    ASSERT_TRUE(testkit::processEventsUntil([container]() { return !container->received.empty(); }));
    EXPECT_EQ(container->received[0].message, WM_FRAME_FORWARD);
    EXPECT_EQ(container->received[0].wParam, 11u);
    EXPECT_EQ(container->received[0].lParam, 22);

    // a Qt page has no native window: nothing to forward while the frame is active
    auto* qtPage = new MessageCatcher;
    frame->mainTab()->AddPage(qtPage, "qt", win32::handleOf(qtPage), 3, false);
    PostMessage(frameHandle(), WM_FRAME_FORWARD, 1, 2);
    // One round lets the frame handle the message, the second would deliver anything it had posted
    // on. With a single round an empty list would prove less.
    testkit::processEvents();
    testkit::processEvents();
    EXPECT_TRUE(qtPage->received.empty());
    EXPECT_EQ(container->received.size(), 1u);

    // another active window that holds no detached page gets the message itself
    MessageCatcher other;
    other.show();
    QApplication::setActiveWindow(&other);
    // The message still goes to the frame's handle; only the active window has changed, and that
    // decides who receives it.
    PostMessage(frameHandle(), WM_FRAME_FORWARD, 5, 6);
    ASSERT_TRUE(testkit::processEventsUntil([&other]() { return !other.received.empty(); }));
    EXPECT_EQ(other.received[0].wParam, 5u);
}

// One poll's input and everything it must produce. A FakeServer lists id, type, state, result of
// the state call, host, port and, where given, the number of logged-in accounts.
struct LinkCase
{
    const char* name;
    std::vector<FakeServer> market;
    std::vector<FakeServer> trade;
    LabelStatus marketLight;
    LabelStatus tradeLight;
    // One line for each link that is not simply up, in the order of the market servers and then
    // the trade servers.
    QStringList messages;
    // Indexed by kind, not by server: type 10211 fills entry 0 and type 10214 entry 3, so a lone
    // Hong Kong server leaves the first three empty.
    QStringList marketTips;
    QStringList tradeTips;
};

// Shows how several servers make one light. All up gives Success; states 5 and 1 together give
// Warn; an empty list gives Error. A single server in state 6 gives Warn too, since it is on its
// way back.
const std::vector<LinkCase>& linkCases()
{
    // In the fourth case server 8 fails its state call (-1) and server 9 has the unlisted type
    // 10299, so both drop out and the Hong Kong server in state 6 decides alone. Kinds without a
    // server have an empty tip as long as the side has some server; with none, each of the four
    // says it is not logged in.
    static const std::vector<LinkCase> cases = {
        {"everything connected",
         {{7, 10211, 1, 0, "10.0.0.1", 9001}, {8, 10212, 1, 0, "10.0.0.2", 9002}},
         {{3, 10111, 1, 0, "10.1.0.1", 7001}},
         StatusLabel::Success, StatusLabel::Success, {},
         {QStringLiteral("现货行情已连接:10.0.0.1:9001"), QStringLiteral("期货行情已连接:10.0.0.2:9002"), "", ""},
         {QStringLiteral("现货交易已连接:10.1.0.1:7001"), "", "", ""}},
        {"one of two market servers reconnecting",
         {{7, 10211, 5, 0, "10.0.0.1", 9001}, {9, 10213, 1, 0, "10.0.0.3", 9003}},
         {{3, 10112, 1, 0, "10.1.0.2", 7002}},
         StatusLabel::Warn, StatusLabel::Success, {QStringLiteral("现货行情:连接断开,正在重连.")},
         {QStringLiteral("现货行情已断开:10.0.0.1:9001"), "", QStringLiteral("期权行情已连接:10.0.0.3:9003"), ""},
         {"", QStringLiteral("信用交易已连接:10.1.0.2:7002"), "", ""}},
        {"no server anywhere",
         {}, {},
         StatusLabel::Error, StatusLabel::Error, {},
         {QStringLiteral("现货行情未登录"), QStringLiteral("期货行情未登录"), QStringLiteral("期权行情未登录"),
          QStringLiteral("港股行情未登录")},
         {QStringLiteral("现货交易未登录"), QStringLiteral("信用交易未登录"), QStringLiteral("期货交易未登录"),
          QStringLiteral("期权交易未登录")}},
        {"a state call fails and an unknown type is skipped",
         {{7, 10214, 6, 0, "hk.example", 9100}, {8, 10211, 1, -1, "x", 1}, {9, 10299, 1, 0, "y", 2}},
         {{3, 10113, 0, 0, "10.1.0.3", 7003}, {4, 10114, 1, 0, "10.1.0.4", 7004}},
         StatusLabel::Warn, StatusLabel::Warn,   // the market link on its way back: yellow
         {QStringLiteral("港股行情:网络失败,正在重连."), QStringLiteral("期货交易:尚未连接.")},
         {"", "", "", QStringLiteral("港股行情已断开:hk.example:9100")},
         {"", "", QStringLiteral("期货交易已断开:10.1.0.3:7003"), QStringLiteral("期权交易已连接:10.1.0.4:7004")}},
        // after a reconnect the account is logged in again: not green until it is done; a
        // refused new login leaves a link without its account, which cannot trade either
        {"one account being logged in again, one logged out",
         {{7, 10211, 1, 0, "10.0.0.1", 9001}},
         {{3, 10111, 7, 0, "10.1.0.1", 7001, 1}, {4, 10112, 1, 0, "10.1.0.2", 7002, 0},
          {5, 10114, 1, 0, "10.1.0.4", 7004, 1}},
         StatusLabel::Success, StatusLabel::Warn,
         {QStringLiteral("普通交易:连接恢复,正在重新登录."), QStringLiteral("信用交易:账户已登出,请重新登录.")},
         {QStringLiteral("现货行情已连接:10.0.0.1:9001"), "", "", ""},
         {QStringLiteral("现货交易正在重新登录:10.1.0.1:7001"), QStringLiteral("信用交易未登录"), "",
          QStringLiteral("期权交易已连接:10.1.0.4:7004")}},
    };
    return cases;
}

// The cases run on one frame, so each poll must replace the lights, messages and tips of the case
// before it.
TEST_F(FrameWindowTest, PollShowsLinkStatesTipsAndWarnings)
{
    frame->Init();
    for (const LinkCase& c : linkCases()) {
        SCOPED_TRACE(c.name);
        links.market = c.market;
        links.trade = c.trade;
        // Carries the frame's real timer id, as a timer event with any other id is ignored.
        QTimerEvent tick(frame->refreshTimerId());
        QApplication::sendEvent(frame.get(), &tick);
        EXPECT_EQ(frame->frameStatusBar()->marketStatus(), c.marketLight);
        EXPECT_EQ(frame->frameStatusBar()->tradeStatus(), c.tradeLight);
        EXPECT_EQ(frame->linkMessages(), c.messages);
        EXPECT_EQ(frame->marketTips(), c.marketTips);
        EXPECT_EQ(frame->tradeTips(), c.tradeTips);
        // The tip needs a message and a light that is not green. With no server anywhere both
        // lights are red but there is no message, so no tip appears.
        const bool warned = !c.messages.isEmpty()
            && !(c.marketLight == StatusLabel::Success && c.tradeLight == StatusLabel::Success);
        ASSERT_EQ(DesktopTip::instance() != nullptr, warned);
        if (warned) {
            for (const QString& line : c.messages)
                EXPECT_TRUE(DesktopTip::instance()->contentText().contains(line + "<br>"));
        }
        // Also true when there was no tip. It clears the way for the next case, whose check starts
        // from whether an instance exists.
        ASSERT_TRUE(frametest::dismissDesktopTip());
    }
}

// Under a credit login a module opens the login of the normal account it needs: that link has
// never had an account and its login dialog asks for it, so the link counts for nothing until
// it has one (no warning, no tip over the module); only a link that had one is logged out.
TEST_F(FrameWindowTest, ATradeLinkThatNeverHadAnAccountWaitsForItsLogin)
{
    // The credit link stays up with its account throughout, so any change of the trade light comes
    // from the normal link.
    frame->Init();
    links.market = {{7, 10211, 1, 0, "10.0.0.1", 9001}};
    struct Poll
    {
        int normalState;
        int normalAccounts;
        QStringList messages;
        QString normalTip;
        LabelStatus light;
    };
    // The rows must stay in this order. The second and the last have the same input, state 1 with
    // no account, yet only the last one warns, because the third row gave the link an account that
    // it then lost.
    const Poll polls[] = {
        {0, 0, {}, QStringLiteral("现货交易未登录"), StatusLabel::Success},
        {1, 0, {}, QStringLiteral("现货交易未登录"), StatusLabel::Success},
        {1, 1, {}, QStringLiteral("现货交易已连接:10.1.0.1:7001"), StatusLabel::Success},
        {1, 0, {QStringLiteral("普通交易:账户已登出,请重新登录.")}, QStringLiteral("现货交易未登录"), StatusLabel::Warn},
    };
    for (const Poll& poll : polls) {
        SCOPED_TRACE(testing::Message() << poll.normalState << "/" << poll.normalAccounts);
        links.trade = {{3, 10112, 1, 0, "10.1.0.2", 7002, 1},
                       {9, 10111, poll.normalState, 0, "10.1.0.1", 7001, poll.normalAccounts}};
        QTimerEvent tick(frame->refreshTimerId());
        QApplication::sendEvent(frame.get(), &tick);
        EXPECT_EQ(frame->linkMessages(), poll.messages);
        // Entry 0 is the normal account's kind (type 10111), although that server comes second in
        // the list.
        EXPECT_EQ(frame->tradeTips()[0], poll.normalTip);
        EXPECT_EQ(frame->frameStatusBar()->tradeStatus(), poll.light);
        if (poll.messages.isEmpty()) {
            EXPECT_EQ(DesktopTip::instance(), nullptr);
        } else {
            ASSERT_NE(DesktopTip::instance(), nullptr);
            EXPECT_TRUE(DesktopTip::instance()->contentText().contains(poll.messages[0] + "<br>"));
            ASSERT_TRUE(frametest::dismissDesktopTip());
        }
    }
}

// The status bar's line names the link it is about, and only when that is so: a futures user
// whose module opens a normal account's login reads nothing of a normal link, and a new link of
// a kind beside the one that trades is no lost link.
TEST_F(FrameWindowTest, LinkTextsSpeakOnlyOfTheLinksThatTrade)
{
    // Set up before Init so that times the frame notes from the start on are this clock's and not
    // real ones.
    win32::ManualClock clock{1000000};
    win32::ScopedClock scoped(&clock);
    frame->Init();
    // Whatever the bar says after Init; the steps compare with it to show that nothing was
    // reported.
    const QString welcome = frame->frameStatusBar()->linkText();
    links.market = {{7, 10211, 1, 0, "127.0.0.1", 7701}};
    const FakeServer futures{3, 10113, 1, 0, "127.0.0.1", 7803, 1};
    QTimerEvent tick(frame->linkTimerId());
    // Polls and then advances the clock, with the end included: for 1000 ms and a poll every 500
    // ms it ticks at 0, 500 and 1000, three times.
    auto pollFor = [&](int ms) {
        for (int passed = 0; passed <= ms; passed += deskhost::kLinkPollMs) {
            QApplication::sendEvent(frame.get(), &tick);
            clock.advance(deskhost::kLinkPollMs);
        }
    };
    struct Step
    {
        const char* what;
        std::vector<FakeServer> trade;
        QString text;
    };
    // One continuous story, not separate cases: the last step is a lost link only because the same
    // server 9 was up with an account before. In the fifth step the new server 11 stands first in
    // the list, so the frame must not judge the normal kind by the first server it meets.
    const Step steps[] = {
        {"the futures login is up", {futures}, welcome},
        {"a module's normal login connects to a dead site", {futures, {9, 10111, 6, 0, "127.0.0.1", 7804, 0}}, welcome},
        {"and then to a live one", {futures, {9, 10111, 0, 0, "127.0.0.1", 7801, 0}}, welcome},
        {"its account logs in", {futures, {9, 10111, 1, 0, "127.0.0.1", 7801, 1}}, welcome},
        {"a new normal link opens beside it", {{11, 10111, 0, 0, "127.0.0.1", 7802, 0}, futures,
                                                {9, 10111, 1, 0, "127.0.0.1", 7801, 1}}, welcome},
        {"the trading normal link is lost", {futures, {9, 10111, 5, 0, "127.0.0.1", 7801, 1}},
         QStringLiteral("现货交易连接断开，正在重连")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        links.trade = step.trade;
        // Longer than the wait after which a first link that stays down is reported, so a text
        // that was merely delayed would have appeared by now.
        pollFor(deskhost::kFirstLinkMs + deskhost::kLinkPollMs);
        EXPECT_EQ(frame->frameStatusBar()->linkText(), step.text);
    }
}

// Follows one warning from its first showing through a repeat to its removal, and shows that only
// the frame's own timer moves it along.
TEST_F(FrameWindowTest, WarningIsShownOnEveryTickAndRemovedWhenAllIsUp)
{
    frame->Init();
    links.market = {{7, 10211, 5, 0, "10.0.0.1", 9001}, {8, 10212, 1, 0, "10.0.0.2", 9002}};
    links.trade = {{3, 10111, 1, 0, "10.1.0.1", 7001}};
    QTimerEvent tick(frame->refreshTimerId());
    QApplication::sendEvent(frame.get(), &tick);
    ASSERT_NE(DesktopTip::instance(), nullptr);
    // Attached after the first showing, so it counts only the repeat. It also needs the frame to
    // reuse the same tip window: a new one would not be counted.
    QSignalSpy shownAgain(DesktopTip::instance(), &DesktopTip::tipShown);
    QApplication::sendEvent(frame.get(), &tick);
    EXPECT_EQ(shownAgain.count(), 1);
    EXPECT_EQ(frame->linkMessages().size(), 1);   // emptied before each poll

    // a foreign timer changes nothing
    links.market[0].state = 1;
    QTimerEvent foreign(frame->refreshTimerId() + 1000);
    QApplication::sendEvent(frame.get(), &foreign);
    EXPECT_EQ(frame->linkMessages().size(), 1);

    QApplication::sendEvent(frame.get(), &tick);
    // The tip does not have to go within the tick itself, so the test waits for up to three
    // seconds.
    EXPECT_TRUE(testkit::processEventsUntil([]() { return DesktopTip::instance() == nullptr; }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(frame->frameStatusBar()->marketStatus(), StatusLabel::Success);
}

TEST_F(FrameWindowTest, PollAsksForIndexDataWhileThereIsNone)
{
    frame->Init();
    // Init has polled already, so only the difference counts.
    const int before = links.marketPolls;
    QTimerEvent tick(frame->refreshTimerId());
    QApplication::sendEvent(frame.get(), &tick);
    EXPECT_EQ(links.marketPolls, before + 1);
    EXPECT_FALSE(frame->ticker()->HasIndexData());
}

// The text functions are static and need no frame. A state without a text of its own, such as 9,
// or 1 for a market link, leaves just the kind's name and the colon.
TEST(FrameLinkTexts, StateMessagesAndTips)
{
    struct MessageCase { int type; int state; QString text; };
    const MessageCase cases[] = {
        {10111, 0, QStringLiteral("普通交易:尚未连接.")},
        {10112, 2, QStringLiteral("信用交易:已登录.")},
        {10113, 3, QStringLiteral("期货交易:接收代码完成.")},
        {10114, 4, QStringLiteral("期权交易:正在接收数据...")},
        {10211, 5, QStringLiteral("现货行情:连接断开,正在重连.")},
        {10212, 6, QStringLiteral("期货行情:网络失败,正在重连.")},
        {10213, 9, QStringLiteral("期权行情:")},
        {10214, 1, QStringLiteral("港股行情:")},
    };
    for (const MessageCase& c : cases)
        EXPECT_EQ(deskhost::LinkStateMessage(c.type, c.state), c.text);
    // The host is handed over as GBK bytes and has to come back as readable text in the tip; a
    // plain ASCII host such as "h" would not show a wrong decoding.
    const QByteArray gbkHost = win32::toGbk(QStringLiteral("行情一号"));
    EXPECT_EQ(deskhost::LinkTipText(5, false, -1, gbkHost, 80), QStringLiteral("港股行情已断开:行情一号:80"));
    EXPECT_EQ(deskhost::LinkTipText(1, true, 0, "h", 7), QStringLiteral("信用交易已连接:h:7"));
}

// Registry-backed cases: the registry tests' Qt module answers state questions.
class FramePluginTest : public FrameWindowTest
{
protected:
    // The frame must exist before Init, and the loader is started before it too. The test module's
    // counters are cleared last, so nothing from the start-up or an earlier case is counted.
    void SetUp() override
    {
        FrameWindowTest::SetUp();
        TZ_StartLoad_Init();
        frame->Init();
        frametest::testPluginHook<void (*)()>("TestPlugin_Reset")();
    }

    // Opens one more instance of the test module at each call, so calling it twice gives two
    // windows of one type. Null means that nothing was opened.
    QWidget* openModule()
    {
        void* widget = nullptr;
        bool isNew = false;
        TZ_ActivaQtWidget(0, 10000, 19001, frame->mainTab(), widget, isNew);
        return static_cast<QWidget*>(widget);
    }
    // The size goes along with the pointer because an answer may fill the buffer without a
    // terminator.
    void answerStates(const QByteArray& answer)
    {
        frametest::testPluginHook<void (*)(const char*, int)>("TestPlugin_SetStateAnswer")(answer.constData(),
                                                                                          answer.size());
    }
    int stateLists() { return frametest::testPluginHook<int (*)()>("TestPlugin_StateListCount")(); }
    // Reads back, entry by entry, the list that the frame last handed to the module.
    std::vector<std::string> lastStateList()
    {
        const int size = frametest::testPluginHook<int (*)()>("TestPlugin_StateListSize")();
        auto entry = frametest::testPluginHook<const char* (*)(int, int*)>("TestPlugin_StateListEntry");
        std::vector<std::string> list;
        for (int i = 0; i < size; ++i) {
            int length = 0;
            const char* text = entry(i, &length);
            // Built from the length and not up to a zero byte, so an entry without a terminator is
            // read correctly.
            list.emplace_back(text, size_t(length));
        }
        return list;
    }
};

// The frame asks each open window for its state text, gathers the answers by window type and hands
// the list over once. Two windows that answer alike therefore give one list with two equal
// entries.
TEST_F(FramePluginTest, CloseFromMenuCollectsStateTextsPerWindowType)
{
    ASSERT_NE(openModule(), nullptr);
    ASSERT_NE(openModule(), nullptr);
    answerStates(QByteArray("持仓3笔"));
    frame->show();
    frame->CloseFromMenu();
    EXPECT_FALSE(frame->isVisible());
    ASSERT_EQ(stateLists(), 1);   // one list, to the first instance of the type
    const std::vector<std::string> list = lastStateList();
    ASSERT_EQ(list.size(), 2u);
    // Both sides come from the same source literal, so the bytes match whatever encoding the
    // compiler uses.
    EXPECT_EQ(list[0], "持仓3笔");
}

// The frame has to stop at the size of its buffer, since a search for the terminator would run
// past the end.
TEST_F(FramePluginTest, StateAnswerFillingTheWholeBufferIsReadWithinIt)
{
    ASSERT_NE(openModule(), nullptr);
    answerStates(QByteArray(deskhost::kStateTextBytes, 'S'));   // no terminator anywhere
    frame->CloseFromMenu();
    const std::vector<std::string> list = lastStateList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], std::string(size_t(deskhost::kStateTextBytes), 'S'));
}

// An empty answer adds no entry, and a type without entries gets no list at all, not an empty one.
TEST_F(FramePluginTest, NoAnswerNoStateList)
{
    ASSERT_NE(openModule(), nullptr);
    answerStates(QByteArray());
    frame->CloseFromMenu();
    EXPECT_EQ(stateLists(), 0);
}

// Takes one module from the menu click to the closing of its tab: the first tab brings the frame
// up and the last one takes it away.
TEST_F(FramePluginTest, MenuPickOpensTheModuleAsATabAndTitleMessageRenamesIt)
{
    AppPluginInfo info;
    info.groupId = 10000;
    info.windowId = 19001;
    info.title = QStringLiteral("测试模块");
    info.qtWidget = true;
    // The pointer refers to a local object, which is enough because the tab already exists when
    // emit returns.
    emit menu->ItemClicked(&info);
    ASSERT_EQ(frame->mainTab()->count(), 1);
    EXPECT_EQ(frame->mainTab()->tabText(0), QStringLiteral("测试模块"));
    EXPECT_TRUE(frame->isVisible());   // the first tab shows the frame
    EXPECT_TRUE(frame->AvailableScreenRect().contains(frame->geometry()));
    emit menu->ItemClicked(&info);     // an open function is brought forward, not opened again
    EXPECT_EQ(frame->mainTab()->count(), 1);

    FunctionOpenRecord record{};
    // Together with the group and window ids this picks the tab to rename: the first instance of
    // the function.
    record.instance = 1;
    record.groupId = 10000;
    record.windowId = 19001;
    // The record holds the title in a fixed buffer of GBK bytes, so the copy is told the buffer's
    // size.
    win32::copyGbk(record.title, sizeof(record.title), QStringLiteral("测试模块二"));
    // Sent and not posted: the call returns only after the frame has handled it, so the local
    // record is still alive and the new title can be read at once.
    SendMessage(frameHandle(), WM_FRAME_SET_TITLE, WPARAM(&record), 0);
    EXPECT_EQ(frame->mainTab()->tabText(0), QStringLiteral("测试模块二"));

    emit frame->mainTab()->tabCloseRequested(0);
    EXPECT_FALSE(frame->isVisible());
}

// Checks the painted pixels and not only the status value, so a light whose style does not follow
// its state is noticed.
TEST_F(FrameWindowTest, LightsTakeTheColourOfTheirState)
{
    frame->Init();
    frame->resize(1400, 800);
    frame->show();
    links.market = {{7, 10211, 5, 0, "a", 1}, {8, 10212, 1, 0, "b", 2}};
    links.trade = {{3, 10111, 1, 0, "c", 3}};
    QTimerEvent tick(frame->refreshTimerId());
    QApplication::sendEvent(frame.get(), &tick);
    // Renders the widget into an image and takes the middle pixel, which keeps clear of the edges.
    auto colourOf = [](QWidget* light) {
        const QImage image = light->grab().toImage();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    EXPECT_EQ(colourOf(frame->frameStatusBar()->marketLight()), QColor(255, 174, 0));   // Warn
    EXPECT_EQ(colourOf(frame->frameStatusBar()->tradeLight()), QColor(0, 232, 71));     // Success
    // An empty trade list turns the light red, although the link before it was up.
    links.trade.clear();
    QApplication::sendEvent(frame.get(), &tick);
    EXPECT_EQ(colourOf(frame->frameStatusBar()->tradeLight()), QColor(254, 25, 0));     // Error
}

// Between the 5 s polls of the warnings the lights follow the links; the status bar says what
// happened to a link that was up: lost and reconnecting, then up again with its new site.
TEST_F(FrameWindowTest, LinkPollMovesTheLightsAndSaysWhatHappened)
{
    frame->Init();
    frame->resize(1400, 800);
    frame->show();
    ASSERT_NE(frame->linkTimerId(), 0);
    EXPECT_LE(deskhost::kLinkPollMs, 500);
    const QString welcome = frame->frameStatusBar()->linkText();
    // Samples the middle of the light as painted, since the steps below expect colours and not
    // status values.
    auto colourOf = [](QWidget* light) {
        const QImage image = light->grab().toImage();
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    struct Step
    {
        const char* what;
        int state;
        QByteArray host;
        int port;
        QColor colour;
        QString text;
    };
    const QColor green(0, 232, 71), yellow(255, 174, 0), red(254, 25, 0);
    // The steps build on each other: state 5 alone is red and state 6 yellow, but both show the
    // same text. The last step reports the link with port 7702 only because it was lost before;
    // the first connection changes nothing.
    const Step steps[] = {
        {"the first link is no news", 1, "127.0.0.1", 7701, green, welcome},
        {"lost", 5, "127.0.0.1", 7701, red, QStringLiteral("现货行情连接断开，正在重连")},
        {"reconnecting", 6, "127.0.0.1", 7702, yellow, QStringLiteral("现货行情连接断开，正在重连")},
        {"up on the next site", 1, "127.0.0.1", 7702, green, QStringLiteral("现货行情已连接:127.0.0.1:7702")},
    };
    links.trade = {{3, 10111, 1, 0, "c", 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Server id 7 stays the same while state and port change, so the frame sees one link
        // moving to another site and not a second link.
        links.market = {{7, 10211, step.state, 0, step.host, step.port}};
        QTimerEvent tick(frame->linkTimerId());
        QApplication::sendEvent(frame.get(), &tick);
        EXPECT_EQ(colourOf(frame->frameStatusBar()->marketLight()), step.colour);
        EXPECT_EQ(frame->frameStatusBar()->linkText(), step.text);
        // The light's own tip has to carry the same line as the frame's list of tips, so both must
        // be brought up to date in one poll.
        EXPECT_TRUE(frame->frameStatusBar()->marketLight()->tipText().contains(frame->marketTips()[0]));
    }
    EXPECT_EQ(DesktopTip::instance(), nullptr) << "the warnings keep their own 5 s poll";
}

// A chosen site that does not answer: the first link stays down, which the status bar tells
// once the start-up's moment has passed; then the site the feed moved on to.
TEST_F(FrameWindowTest, AFirstLinkThatDoesNotComeUpIsTold)
{
    win32::ManualClock clock{1000000};
    win32::ScopedClock scoped(&clock);
    frame->Init();
    const QString welcome = frame->frameStatusBar()->linkText();
    links.trade = {{3, 10111, 1, 0, "c", 3}};
    links.market = {{7, 10211, 6, 0, "127.0.0.1", 7704}};
    QTimerEvent tick(frame->linkTimerId());
    // Ticks first and advances afterwards. With 500 ms steps and a limit of 2000 ms the ticks fall
    // at 0, 500, 1000 and 1500, and the clock then stands at the limit with no tick made there
    // yet.
    for (int ms = 0; ms < deskhost::kFirstLinkMs; ms += deskhost::kLinkPollMs) {
        QApplication::sendEvent(frame.get(), &tick);
        clock.advance(deskhost::kLinkPollMs);
    }
    EXPECT_EQ(frame->frameStatusBar()->linkText(), welcome) << "connecting at the start is no news";
    // The first tick at the limit; the text changes here although the link's state has not.
    QApplication::sendEvent(frame.get(), &tick);
    EXPECT_EQ(frame->frameStatusBar()->linkText(), QStringLiteral("现货行情站点无应答，正在连接其他站点"));
    links.market = {{7, 10211, 1, 0, "127.0.0.1", 7705}};
    // After the report that the site does not answer, even a first connection is news and is shown
    // with its port.
    QApplication::sendEvent(frame.get(), &tick);
    EXPECT_EQ(frame->frameStatusBar()->linkText(), QStringLiteral("现货行情已连接:127.0.0.1:7705"));
    EXPECT_EQ(frame->frameStatusBar()->marketStatus(), StatusLabel::Success);
}
