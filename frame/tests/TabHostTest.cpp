/*
 * Drives the frame's tab host by menu picks, window messages, tab close requests, mouse events on
 * the tab bar and direct calls. The fixture puts a menu window and a frame over the process-wide
 * registry, while hooks into the test plug-in decide what the module hands out. Tests compare two
 * views that must agree: the host's tabs and detached windows, and the registry's open records and
 * exit notices. Pages and detached windows are deleted through the event loop, so checks that they
 * are gone come after processEvents.
 */
#include "frame/window/MainWindowTab.h"

#include "frame/startup/AppPluginManager.h"
#include "frame/window/CTabBar.h"
#include "frame/window/CWidget.h"
#include "frame/window/DesktopTip.h"
#include "frame/menu/MenuWindow.h"
#include "frame/startup/StartupSequence.h"
#include "frame/window/deskhost.h"
#include "frame/tests/FakeLinkStateSource.h"
#include "frame/tests/FrameTestSupport.h"
#include "frame/tests/TestRegistrations.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/CPanelRegistry.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// A window that keeps the messages it receives.
class MessageCatcher : public QWidget
{
public:
    // Holds copies, because the message pointer given to nativeEvent is valid only during that
    // call.
    std::vector<MSG> received;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        if (eventType == "windows_generic_MSG" && message)
            received.push_back(*static_cast<const MSG*>(message));
        // The base class still decides the result, so recording a message does not swallow it.
        return QWidget::nativeEvent(eventType, message, result);
    }
};

// Builds the record a module sends to open or rename a function. The default group and window id
// are those of the test module, so most callers vary only the instance and the title.
FunctionOpenRecord openRecord(std::int64_t instance, const QString& title, int group = 10000, int windowId = 19001)
{
    FunctionOpenRecord record{};
    record.instance = instance;
    record.groupId = group;
    record.windowId = windowId;
    win32::copyGbk(record.title, int(sizeof(record.title)), title);
    return record;
}

// The frame and the menu window over the registry with the test plug-ins, as the program
// runs them after the login.
class TabHostTest : public ::testing::Test
{
protected:
    // The registry is loaded and the test plug-ins registered before the menu window and the frame
    // are built over them. Tests leave switches such as SetRefuse on, so the plug-in reset here is
    // what gives the next test a known start.
    void SetUp() override
    {
        restartRequested = false;
        TZ_StartLoad_Init();
        frametest::TestRegistrations::ensure();
        menu = std::make_unique<MenuWindow>();
        frame = std::make_unique<deskhost>(links);
        frame->Init();
        menu->init();
        frametest::testPluginHook<void (*)()>("TestPlugin_Reset")();
        // The listener captures the fixture and must be removed before the fixture dies. A
        // handle's count starts at 0 on its first notice.
        CPanelRegistry::Instance().SetExitNoticeListener([this](HWND hwnd) { ++notices[hwnd]; });
    }
    void TearDown() override
    {
        // Goes first, so that windows closing along with the frame no longer reach the notice map.
        CPanelRegistry::Instance().SetExitNoticeListener(nullptr);
        frame.reset();
        menu.reset();
        frametest::dismissDesktopTip();
        testkit::processEvents();
        // A second pass handles what the first one has posted.
        testkit::processEvents();
    }

    MainWindowTab* tabs() { return frame->mainTab(); }
    HWND frameHandle() { return win32::handleOf(frame.get()); }
    // The user picks the test module from the fast-trading menu.
    void pickTestModule()
    {
        // The signal is emitted by hand because QComboBox sends activated for a user's choice, not
        // for an index set by code. A failed assertion leaves just this helper, so the tests check
        // the tab count themselves.
        QComboBox* fast = menu->menu(0);
        const int index = fast->findText(QStringLiteral("测试模块"));
        ASSERT_GE(index, 0);
        emit fast->activated(index);
    }
    // A module asks for a further instance of the test module.
    void openFurther(std::int64_t instance, const QString& title, LPARAM lParam = 0)
    {
        FunctionOpenRecord record = openRecord(instance, title);
        // The record is a local passed by address. That works because SendMessage returns after
        // the frame has handled it; a posted message would point at a dead record.
        SendMessage(frameHandle(), WM_FRAME_OPEN_FUNCTION, WPARAM(&record), lParam);
    }
    // the exit notices the frame sent for a window
    int exitNotices(HWND hwnd) { return notices.count(hwnd) ? notices[hwnd] : 0; }
    // Counts the registry's records for the test module. With -1 as the instance, two open
    // instances give 2.
    int openInstances()
    {
        void* records = nullptr;
        int count = 0;
        TZ_GetWnd(-1, 10000, 19001, records, count);
        // The record array belongs to the registry's interface and has to be given back through
        // it, even when just the count is wanted.
        TZ_RegistWnd_ReleasePointer(records, true);
        return count;
    }
    int createdCount() { return frametest::testPluginHook<int (*)()>("TestPlugin_CreatedCount")(); }
    // The left button is the one that caused the event, while held is the state after it: left for
    // a press, none for a release.
    void tabBarMouse(QEvent::Type type, QPoint pos, Qt::MouseButtons held)
    {
        QMouseEvent event(type, pos, tabs()->tabBar()->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(tabs()->tabBar(), &event);
    }
    // Drags the tab at index out of the tab bar: press on it, release well below the bar.
    CWidget* dragOut(int index)
    {
        // The rectangle is read before the press, and the release 300 pixels below its centre is
        // far outside the bar. The result is the last detached window, so nullptr proves a refused
        // drag only while no other window is detached.
        const QRect rect = tabs()->tabBar()->tabRect(index);
        tabBarMouse(QEvent::MouseButtonPress, rect.center(), Qt::LeftButton);
        tabBarMouse(QEvent::MouseButtonRelease, rect.center() + QPoint(0, 300), Qt::NoButton);
        const QList<CWidget*> windows = tabs()->detachedWindows();
        return windows.isEmpty() ? nullptr : windows.last();
    }

    // Declared before the frame, which is built with it, so it is destroyed after the frame.
    FakeLinkStateSource links;
    std::unique_ptr<MenuWindow> menu;
    std::unique_ptr<deskhost> frame;
    std::map<HWND, int> notices;         // exit notices per window, from the registry's listener
};

} // namespace

TEST_F(TabHostTest, MenuPickOpensTheModuleAsTheFirstTab)
{
    pickTestModule();
    ASSERT_EQ(tabs()->count(), 1);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("测试模块"));
    EXPECT_EQ(tabs()->currentIndex(), 0);
    QWidget* page = tabs()->widget(0);
    EXPECT_TRUE(tabs()->hasPage(page));
    // Closing the page is enough to free it.
    EXPECT_TRUE(page->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(frame->isVisible());   // the first tab shows the frame
    EXPECT_TRUE(frame->AvailableScreenRect().contains(frame->geometry()));
    EXPECT_EQ(openInstances(), 1);
    EXPECT_EQ(tabs()->CurrentNativeWindow(), 0u);   // a Qt page has no native window

    // the open function is brought forward, nothing is opened again
    const int created = createdCount();
    // The created count is compared too, since an unchanged tab count would not reveal a widget
    // that was made and thrown away.
    pickTestModule();
    EXPECT_EQ(tabs()->count(), 1);
    EXPECT_EQ(createdCount(), created);
}

TEST_F(TabHostTest, OpenMessageOpensAFurtherInstanceAndTitleMessageRenames)
{
    pickTestModule();
    // The value 77 is arbitrary and has to arrive unchanged at the module.
    openFurther(2, QStringLiteral("测试模块(2)"), 77);
    ASSERT_EQ(tabs()->count(), 2);
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("测试模块(2)"));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("测试模块"));
    EXPECT_EQ(openInstances(), 2);

    // the new instance's window heard of the opening, with the record and the second parameter
    ASSERT_EQ(frametest::testPluginHook<int (*)()>("TestPlugin_OpenedCount")(), 1);
    // The opened count above is 1 although two tabs are open, so the menu pick sent the module no
    // such message.
    FunctionOpenRecord seen{};
    LPARAM lParam = 0;
    HWND window = 0;
    frametest::testPluginHook<void (*)(FunctionOpenRecord*, LPARAM*, HWND*)>("TestPlugin_LastOpened")(&seen, &lParam,
                                                                                                     &window);
    EXPECT_EQ(win32::fromGbk(seen.title), QStringLiteral("测试模块(2)"));
    EXPECT_EQ(lParam, 77);
    EXPECT_EQ(window, win32::handleOf(tabs()->widget(1)));

    FunctionOpenRecord rename = openRecord(1, QStringLiteral("沪深交易一"));
    // The tab is found by the instance in the record, not by position or by being current:
    // instance 1 is tab 0 while tab 1 is current.
    SendMessage(frameHandle(), WM_FRAME_SET_TITLE, WPARAM(&rename), 0);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("沪深交易一"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("测试模块(2)"));
    // an instance the registry does not know renames nothing
    FunctionOpenRecord unknown = openRecord(9, QStringLiteral("无"));
    // True means the message was handled, not that a title changed; the null record below gives
    // false.
    EXPECT_TRUE(tabs()->SetFunctionTitle(&unknown, true));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("沪深交易一"));
    EXPECT_FALSE(tabs()->SetFunctionTitle(nullptr, true));
}

TEST_F(TabHostTest, ClosingATabTellsTheRegistryOnce)
{
    pickTestModule();
    openFurther(2, QStringLiteral("测试模块(2)"));
    QPointer<QWidget> second = tabs()->widget(1);
    QPointer<QWidget> first = tabs()->widget(0);
    // The handles are taken now, because after the close there is no widget left to ask. The
    // QPointers turn null on deletion.
    const HWND secondHandle = win32::handleOf(second);
    const HWND firstHandle = win32::handleOf(first);
    QSignalSpy adjust(tabs(), &MainWindowTab::MainWindowAdjust);

    emit tabs()->tabCloseRequested(1);
    EXPECT_EQ(adjust.count(), 0);   // another tab stays
    // Deletion is deferred, so the page's end and its exit notice are checked after this.
    testkit::processEvents();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(tabs()->count(), 1);
    EXPECT_EQ(exitNotices(secondHandle), 1);
    EXPECT_EQ(openInstances(), 1);

    emit tabs()->tabCloseRequested(0);
    ASSERT_EQ(adjust.count(), 1);
    // False goes with an empty tab host and hides the frame; the case with a loose native module
    // sends true while a tab remains.
    EXPECT_FALSE(adjust.at(0).at(0).toBool());
    EXPECT_FALSE(frame->isVisible());   // the last tab going closes the frame
    testkit::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(exitNotices(firstHandle), 1);
    EXPECT_EQ(openInstances(), 0);
}

TEST_F(TabHostTest, OpeningThatAddsNoPageKeepsTheCurrentTitle)
{
    pickTestModule();
    // The module now hands out no widget, so there is no new page for the record's title. It must
    // not land on tab 0, which is current.
    frametest::testPluginHook<void (*)(bool)>("TestPlugin_SetRefuse")(true);
    FunctionOpenRecord record = openRecord(2, QStringLiteral("不应改名"));
    EXPECT_TRUE(tabs()->OpenFunction(&record, 0));   // a listed function: the message is handled
    EXPECT_EQ(tabs()->count(), 1);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("测试模块"));
}

TEST_F(TabHostTest, UnlistedFunctionOrNullRecordIsPassedOn)
{
    EXPECT_FALSE(tabs()->OpenFunction(nullptr, 0));
    // The group exists but this window id is not a listed function; the next record differs in its
    // group as well. False tells the caller that the message is still unhandled.
    FunctionOpenRecord unlisted = openRecord(1, "x", 10000, 10101);
    EXPECT_FALSE(tabs()->OpenFunction(&unlisted, 0));
    FunctionOpenRecord settings = openRecord(1, "x", 60000, 50002);
    EXPECT_FALSE(tabs()->OpenFunction(&settings, 0));
    EXPECT_EQ(tabs()->count(), 0);
    tabs()->ActivatePluginWindow(nullptr, 0, false);
    EXPECT_EQ(tabs()->count(), 0);
}

TEST_F(TabHostTest, WidgetHandedOutAgainTellsTheRegistryOnce)
{
    // another opener holds the module's one widget; the tab host gets it as not new
    frametest::testPluginHook<void (*)(bool)>("TestPlugin_SetSingleWidget")(true);
    // The first request makes the widget and sets isNew. Later requests get the same widget as not
    // new, which is why the host shows it on its own instead of adding a tab.
    void* created = nullptr;
    bool isNew = false;
    TZ_ActivaQtWidget(0, 10000, 19001, nullptr, created, isNew);
    ASSERT_TRUE(created && isNew);
    auto* widget = static_cast<QWidget*>(created);
    const HWND hwnd = win32::handleOf(widget);

    AppPluginInfo* info = AppPluginManager::Instance()->FindPlugin(10000, 19001);
    tabs()->ActivatePluginWindow(info, 0, false);
    // Activating twice must not make the widget report its end twice; the single notice after the
    // delete checks this.
    tabs()->ActivatePluginWindow(info, 0, false);
    EXPECT_EQ(tabs()->count(), 0);   // shown on its own, not as a tab
    EXPECT_TRUE(widget->isVisible());
    // No tab owns the widget, so the test deletes it.
    delete widget;
    EXPECT_EQ(exitNotices(hwnd), 1);
}

TEST_F(TabHostTest, PageHandedOutAgainIsClosedWithItsTabOnly)
{
    frametest::testPluginHook<void (*)(bool)>("TestPlugin_SetSingleWidget")(true);
    pickTestModule();
    ASSERT_EQ(tabs()->count(), 1);
    QPointer<QWidget> page = tabs()->widget(0);
    const HWND hwnd = win32::handleOf(page);
    // Instance 2 is asked for, but the module returns the widget that is already tab 0. The host
    // has to recognise its own page: no second tab, no new title, and later one exit notice
    // instead of two.
    openFurther(2, QStringLiteral("不应改名"));   // the module hands its page out again
    EXPECT_EQ(tabs()->count(), 1);
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("测试模块"));
    emit tabs()->tabCloseRequested(0);
    testkit::processEvents();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(exitNotices(hwnd), 1);
}

TEST_F(TabHostTest, NativeWindowModulesAreEmbeddedOnlyWithTheirFlag)
{
    QComboBox* grid = menu->menu(4);
    emit grid->activated(grid->findText("native"));
    ASSERT_EQ(tabs()->count(), 1);
    EXPECT_EQ(tabs()->tabText(0), "native");
    QWidget* container = tabs()->widget(0);
    EXPECT_EQ(container->objectName(), "nativeTestWindow");
    // Unlike a Qt page, which gives 0, an embedded native page reports its own handle.
    EXPECT_EQ(tabs()->CurrentNativeWindow(), win32::handleOf(container));

    // a window-handle module without the embed flag stands on its own
    QSignalSpy adjust(tabs(), &MainWindowTab::MainWindowAdjust);
    AppPluginInfo* loose = AppPluginManager::Instance()->FindPlugin(frametest::TestRegistrations::kLooseGroup,
                                                                    frametest::TestRegistrations::kLooseWindow);
    ASSERT_NE(loose, nullptr);
    tabs()->ActivatePluginWindow(loose, 0, false);
    EXPECT_EQ(tabs()->count(), 1);
    // The signal is sent although no tab was added, and its true argument reflects the tab that is
    // still there.
    ASSERT_EQ(adjust.count(), 1);   // still exactly one tab afterwards
    EXPECT_TRUE(adjust.at(0).at(0).toBool());
    void* records = nullptr;
    int count = 0;
    TZ_GetWnd(-1, frametest::TestRegistrations::kLooseGroup, frametest::TestRegistrations::kLooseWindow, records,
              count);
    ASSERT_EQ(count, 1);
    OpenWindowRecord record;
    // Copied out because the array is released on the next line and the handle is needed
    // afterwards.
    std::memcpy(&record, records, sizeof(record));
    TZ_RegistWnd_ReleasePointer(records, true);
    // The loose window has no tab to close it, so the test turns the handle back into its object
    // and deletes it.
    delete qobject_cast<QWidget*>(win32::objectOf(record.hwnd));
}

TEST_F(TabHostTest, TitleOfSixtyFourBytesWithoutTerminator)
{
    pickTestModule();
    FunctionOpenRecord record = openRecord(1, "");
    // Fills the title field to its last byte, leaving no terminator. Reading has to stop at the
    // field's size, which gives exactly 64 letters; the ids around it stay valid so that the tab
    // is still found.
    std::memset(record.title, 'A', sizeof(record.title));
    EXPECT_TRUE(tabs()->SetFunctionTitle(&record, false));
    EXPECT_EQ(tabs()->tabText(0), QString(64, 'A'));
}

TEST_F(TabHostTest, ModuleRenamesItsTabByItsWindowTitle)
{
    pickTestModule();
    // No message is sent here: the tab text follows the page's own window title.
    tabs()->widget(0)->setWindowTitle(QStringLiteral("自改标题"));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("自改标题"));
}

TEST_F(TabHostTest, DraggedOutTabGoesBackAsTheLastTab)
{
    pickTestModule();
    openFurther(2, QStringLiteral("测试模块(2)"));
    openFurther(3, QStringLiteral("测试模块(3)"));
    // Kept as a plain pointer because the page survives the whole trip out and back; only its
    // parent changes.
    QWidget* page = tabs()->widget(1);
    QPointer<CWidget> window = dragOut(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(tabs()->count(), 2);
    EXPECT_TRUE(tabs()->hasPage(page));   // it keeps its page-table entry
    EXPECT_EQ(window->contentWidget(), page);
    EXPECT_EQ(page->parentWidget(), window.data());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("测试模块(2)"));
    EXPECT_EQ(window->titleLabel()->text(), QStringLiteral("测试模块(2)"));
    EXPECT_EQ(window->size(), QSize(1200, 900));
    EXPECT_TRUE(window->isVisible());

    // the title message reaches the window that holds the page
    FunctionOpenRecord rename = openRecord(2, QStringLiteral("拖出窗口"));
    SendMessage(frameHandle(), WM_FRAME_SET_TITLE, WPARAM(&rename), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("拖出窗口"));
    EXPECT_EQ(window->titleLabel()->text(), QStringLiteral("拖出窗口"));
    // The tab that moved up to index 1 must not receive the title meant for the detached page.
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("测试模块"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("测试模块(3)"));

    // Tab 0 is made current first, so that a returning page which took over the selection would be
    // noticed.
    tabs()->setCurrentIndex(0);
    window->backButton()->click();   // the window is deleted after its own signal
    ASSERT_EQ(tabs()->count(), 3);
    // The page returns at the end, index 2, not at its old index 1, and carries the title it was
    // given while detached.
    EXPECT_EQ(tabs()->widget(2), page);
    EXPECT_EQ(tabs()->tabText(2), QStringLiteral("拖出窗口"));
    EXPECT_EQ(tabs()->currentIndex(), 0);   // the page does not become current
    EXPECT_TRUE(tabs()->detachedWindows().isEmpty());
    testkit::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(tabs()->hasPage(page));
    // Being dragged out and put back is no exit, so the registry hears nothing.
    EXPECT_EQ(exitNotices(win32::handleOf(page)), 0);
}

TEST_F(TabHostTest, ReleaseInsideTheCurrentTabOrWithOneTabDragsNothing)
{
    pickTestModule();
    // The release point is the same as in a successful drag; having one tab is what prevents it.
    EXPECT_EQ(dragOut(0), nullptr);   // a single tab stays
    EXPECT_EQ(tabs()->count(), 1);

    openFurther(2, QStringLiteral("测试模块(2)"));
    const QRect rect = tabs()->tabBar()->tabRect(0);
    tabBarMouse(QEvent::MouseButtonPress, rect.center(), Qt::LeftButton);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    // Two pixels to the right is still inside the pressed tab, so this is a click. It also ends
    // the press, leaving the next release without one.
    tabBarMouse(QEvent::MouseButtonRelease, rect.center() + QPoint(2, 0), Qt::NoButton);
    EXPECT_TRUE(tabs()->detachedWindows().isEmpty());
    // a release without a press before it does nothing either
    tabBarMouse(QEvent::MouseButtonRelease, rect.center() + QPoint(0, 300), Qt::NoButton);
    EXPECT_TRUE(tabs()->detachedWindows().isEmpty());
    EXPECT_EQ(tabs()->count(), 2);
}

TEST_F(TabHostTest, LastTabStaysWhileAPageIsDraggedOut)
{
    pickTestModule();
    openFurther(2, QStringLiteral("测试模块(2)"));
    QPointer<QWidget> kept = tabs()->widget(0);
    QPointer<QWidget> detachedPage = tabs()->widget(1);
    const HWND detachedHandle = win32::handleOf(detachedPage);
    QPointer<CWidget> window = dragOut(1);
    ASSERT_NE(window, nullptr);
    {
        // Has to exist before the close request, since a modal box would otherwise hold up the
        // test.
        frametest::BoxAnswerer boxes;
        emit tabs()->tabCloseRequested(0);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("提示"));
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("还有拖拽窗口未关闭或未合并到主窗口，无法关闭主窗口！"));
        EXPECT_EQ(boxes.boxes[0].buttons, QMessageBox::Ok);
    }
    testkit::processEvents();
    EXPECT_FALSE(kept.isNull());
    EXPECT_EQ(tabs()->count(), 1);
    // The refused close must leave no trace: the page lives, its tab stays and no notice was sent.
    EXPECT_EQ(exitNotices(win32::handleOf(kept)), 0);

    // closing the detached window ends its page
    window->close();
    EXPECT_TRUE(tabs()->detachedWindows().isEmpty());
    // The page leaves the table at once, before the deferred deletion, so the pointer is still
    // valid here.
    EXPECT_FALSE(tabs()->hasPage(detachedPage));
    testkit::processEvents();
    EXPECT_TRUE(detachedPage.isNull());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(exitNotices(detachedHandle), 1);

    // With no page detached any more, the same request that was refused above goes through and
    // hides the frame.
    emit tabs()->tabCloseRequested(0);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(TabHostTest, ClosingFromTheMenuClosesTheDetachedWindows)
{
    pickTestModule();
    openFurther(2, QStringLiteral("测试模块(2)"));
    QPointer<QWidget> detachedPage = tabs()->widget(1);
    const HWND detachedHandle = win32::handleOf(detachedPage);
    QPointer<CWidget> window = dragOut(1);
    ASSERT_NE(window, nullptr);
    // Closing by the menu differs from closing the last tab: detached windows do not block it but
    // are closed along with their pages.
    frame->CloseFromMenu();
    EXPECT_TRUE(tabs()->detachedWindows().isEmpty());
    testkit::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(detachedPage.isNull());
    EXPECT_EQ(exitNotices(detachedHandle), 1);
}

TEST_F(TabHostTest, ForwardReachesTheNativePageOfADetachedWindow)
{
    frame->show();
    auto* native = new MessageCatcher;
    native->setAttribute(Qt::WA_DeleteOnClose);
    // Pages are added directly, without a module. The last argument marks this one as a native
    // page; the one below is added as a Qt page.
    tabs()->AddPage(native, "native", win32::handleOf(native), 2, true);
    auto* qtPage = new MessageCatcher;
    qtPage->setAttribute(Qt::WA_DeleteOnClose);
    tabs()->AddPage(qtPage, "qt", win32::handleOf(qtPage), 3, false);

    // Possible because there are two tabs; a single tab cannot be dragged out.
    CWidget* nativeWindow = dragOut(0);
    ASSERT_NE(nativeWindow, nullptr);
    EXPECT_EQ(tabs()->DetachedNativeWindow(win32::handleOf(nativeWindow)), win32::handleOf(native));
    // The frame is not a detached window, so it maps to no page.
    EXPECT_EQ(tabs()->DetachedNativeWindow(win32::handleOf(frame.get())), 0u);
    // The forward goes to the page of the active window, so activation has to succeed before the
    // message is posted.
    QApplication::setActiveWindow(nativeWindow);
    ASSERT_EQ(QApplication::activeWindow(), nativeWindow);
    PostMessage(frameHandle(), WM_FRAME_FORWARD, 3, 4);
    // PostMessage returns before delivery, so the test waits for the arrival instead of checking
    // at once.
    ASSERT_TRUE(testkit::processEventsUntil([native]() { return !native->received.empty(); }));
    EXPECT_EQ(native->received[0].message, WM_FRAME_FORWARD);
    EXPECT_EQ(native->received[0].wParam, 3u);

    // a detached Qt page has no native window: the detached window itself is the target
    nativeWindow->backButton()->click();
    // The native page has just gone back to the bar, which makes two tabs again and allows the
    // next drag. It went to the end, so the Qt page's index is looked up afresh.
    tabs()->setCurrentWidget(qtPage);
    tabs()->tabBar()->setCurrentIndex(tabs()->indexOf(qtPage));
    CWidget* qtWindow = dragOut(tabs()->indexOf(qtPage));
    ASSERT_NE(qtWindow, nullptr);
    EXPECT_EQ(tabs()->DetachedNativeWindow(win32::handleOf(qtWindow)), 0u);
}

TEST_F(TabHostTest, AFunctionNoModuleServesSaysSoAndARefusingModuleStaysQuiet)
{
    // the Qt road and the window-handle road, each for a function nothing registered
    for (const bool qtWidget : {true, false}) {
        SCOPED_TRACE(qtWidget);
        // Built by hand rather than found through the plug-in manager, because no module is
        // registered for either id. The qtWidget flag selects the road: 59998 for Qt, 59999 for a
        // window handle.
        AppPluginInfo unserved;
        unserved.groupId = 50000;
        unserved.windowId = qtWidget ? 59998 : 59999;
        unserved.title = QStringLiteral("算法交易");
        unserved.qtWidget = qtWidget;
        // A new one for each road, so the count of one box is not mixed with the previous round's.
        frametest::BoxAnswerer boxes;
        tabs()->ActivatePluginWindow(&unserved, 0, false);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        // The box carries the function's own title, which tells the user which entry is
        // unavailable.
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("算法交易"));
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("该功能暂未开通"));
        EXPECT_EQ(tabs()->count(), 0);
    }

    // a registered module that declines (its login cancelled, say) has spoken for itself
    frametest::testPluginHook<void (*)(bool)>("TestPlugin_SetRefuse")(true);
    frametest::BoxAnswerer boxes;
    pickTestModule();
    testkit::processEvents();
    // Both situations end without a tab; what separates them is whether a module is registered,
    // and only the unregistered one brings up a box.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(tabs()->count(), 0);
}
