/*
 * Drives the TZ_ calls against two test modules loaded from the plugins folder, one handing out Qt
 * widgets and one registering a runtime class. The registry is a process-wide singleton, so the
 * fixture opens it before each test and closes it afterwards, while registrations carry over from
 * test to test. Helpers copy the returned buffers into vectors and release them at once. Switches
 * exported by the Qt module make it refuse a creation or reuse one widget. Widgets created without
 * a parent belong to the test, not to the registry.
 */
#include "platform/panelhub/PanelHub.h"

#include "platform/panelhub/CPanelRegistry.h"

#include "platform/idleguard/CTZ_LockScreenHook.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QLibrary>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// For "qt" this gives plugins/libpanelhub_test_qt.so, in the folder that TZ_StartLoad_Init loads
// from.
QString pluginPath(const char* kind)
{
    return QCoreApplication::applicationDirPath() + QString("/plugins/libpanelhub_test_%1.so").arg(kind);
}

// QLibrary shares a module already loaded from the same path, so the function found here acts on
// the very module the registry uses. The cast is unchecked: Proc must match the exported
// signature.
template <typename Proc>
Proc testHook(const char* name)
{
    QLibrary library(pluginPath("qt"));
    return reinterpret_cast<Proc>(library.resolve(name));
}

std::vector<PluginRegistration> registrations()
{
    void* records = nullptr;
    int count = 0;
    TZ_GetRegitWnd(records, count);
    std::vector<PluginRegistration> list(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(list.data(), records, size_t(count) * PLUGIN_REGISTRATION_SIZE);
    TZ_RegistWnd_ReleasePointer(records, true);
    // Each use of this helper also checks that a release nulls the pointer, for an empty list as
    // well.
    EXPECT_EQ(records, nullptr);
    return list;
}

// With active set, the instance argument is ignored, as TZ_GetActiveWnd takes none.
std::vector<OpenWindowRecord> openWindows(std::int64_t instance, int group, int windowId, bool active = false)
{
    void* records = nullptr;
    int count = 0;
    if (active)
        TZ_GetActiveWnd(group, windowId, records, count);
    else
        TZ_GetWnd(instance, group, windowId, records, count);
    std::vector<OpenWindowRecord> list(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(list.data(), records, size_t(count) * OPEN_WINDOW_RECORD_SIZE);
    TZ_RegistWnd_ReleasePointer(records, true);
    return list;
}

// Runs QCoreApplication::exec once: it clears the quit request that an exit inside a nested
// loop leaves behind, so that later modal loops of the tests run normally.
void settleQuitRequest()
{
    // Queued before exec, since exec blocks and nothing else here would end it.
    QTimer::singleShot(0, []() { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Keeps the order each test relies on: modules loaded, registry reopened after the previous test's
// exit, module switches reset. A test that deletes a widget itself must first take it out of
// created, or TearDown deletes it a second time.
class PanelHubTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZ_StartLoad_Init();
        TZ_Init();
        testHook<void (*)()>("TestPlugin_Reset")();
    }
    void TearDown() override
    {
        for (QWidget* widget : created)
            delete widget;
        created.clear();
        TZ_ExitSystem();
    }

    QWidget* activateQt(std::int64_t instance, bool& isNew)
    {
        void* widget = nullptr;
        // Cleared so that a true left from an earlier call can't put a reused widget into created
        // twice.
        isNew = false;
        TZ_ActivaQtWidget(instance, 10000, 19001, nullptr, widget, isNew);
        auto* page = static_cast<QWidget*>(widget);
        if (page && isNew)
            created.push_back(page);
        return page;
    }

    std::vector<QWidget*> created;
};

} // namespace

TEST_F(PanelHubTest, LoadsPluginsAndKeepsTheirRegistrations)
{
    const size_t before = registrations().size();
    TZ_StartLoad_Init();   // loading again registers nothing twice
    const std::vector<PluginRegistration> list = registrations();
    ASSERT_EQ(list.size(), before);
    // At least two rather than exactly two, because LongTextsAreCutInsideTheirFields adds a type
    // of its own to the shared registry.
    ASSERT_GE(list.size(), 2u);
    // modules load in file-name order: native, then qt
    const PluginRegistration& native = list[0];
    const PluginRegistration& qt = list[1];
    // The unary plus makes a copy: gtest takes its arguments by reference, and a reference can't
    // bind to a field of a packed struct.
    EXPECT_EQ(+native.groupId, 50000);
    EXPECT_EQ(+native.windowId, 59001);
    EXPECT_NE(+native.runtimeClassRef, 0u);
    EXPECT_NE(+native.moduleInstanceRef, 0u);
    EXPECT_STREQ(native.text, "free text");
    EXPECT_EQ(+native.embed, 1);
    EXPECT_EQ(+native.collectState, 0);

    EXPECT_EQ(+qt.groupId, 10000);
    EXPECT_EQ(+qt.windowId, 19001);
    EXPECT_EQ(+qt.runtimeClassRef, 0u);
    EXPECT_EQ(win32::fromGbk(qt.title), QStringLiteral("测试模块"));
    EXPECT_STREQ(qt.maxSizeKey, "TestMax");
    EXPECT_STREQ(qt.minSizeKey, "TestMin");
    EXPECT_EQ(+qt.collectState, 1);
}

TEST_F(PanelHubTest, RefusesBadAndDuplicateRegistrations)
{
    const size_t before = registrations().size();
    // This pair belongs to the Qt module already; the next two calls fail on a group id of 0 and a
    // window id of 0.
    EXPECT_EQ(TZ_RegistWndInfo(10000, 19001, 1, "x", "x", nullptr, nullptr, "", "", 1, nullptr, 0), -1);
    EXPECT_EQ(TZ_RegistWndInfo(0, 5, 1, "x", "x", nullptr, nullptr, "", "", 1, nullptr, 0), -1);
    EXPECT_EQ(TZ_RegistWndInfo(20000, 0, 1, "x", "x", nullptr, nullptr, "", "", 1, nullptr, 0), -1);
    EXPECT_EQ(registrations().size(), before);
}

TEST_F(PanelHubTest, LongTextsAreCutInsideTheirFields)
{
    const std::string longTitle(400, 'T');
    // The null keys and text are accepted and become empty fields.
    ASSERT_EQ(TZ_RegistWndInfo(30000, 39001, 1, longTitle.c_str(), longTitle.c_str(), nullptr, nullptr, nullptr,
                               nullptr, 0, nullptr, 0), 0);
    const std::vector<PluginRegistration> list = registrations();
    // Registrations come in the order of registering, so the new one is last. Its 400 characters
    // are cut to 255 in name and 127 in title.
    const PluginRegistration& added = list.back();
    EXPECT_EQ(strnlen(added.name, sizeof(added.name)), sizeof(added.name) - 1);
    EXPECT_EQ(strnlen(added.title, sizeof(added.title)), sizeof(added.title) - 1);
}

TEST_F(PanelHubTest, QtWidgetsAreCreatedNumberedAndFound)
{
    bool isNew = false;
    QWidget* first = activateQt(0, isNew);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(isNew);
    QWidget* second = activateQt(0, isNew);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(isNew);
    EXPECT_NE(first, second);

    // the number of an open instance hands that one out again
    EXPECT_EQ(activateQt(1, isNew), first);
    EXPECT_FALSE(isNew);

    // Instance -1 with both ids 0 matches every open window.
    const auto all = openWindows(-1, 0, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(+all[0].hwnd, win32::handleOf(second));   // newest first
    EXPECT_EQ(+all[0].instance, 2);
    EXPECT_EQ(+all[1].instance, 1);
    EXPECT_EQ(+all[0].registration.windowId, 19001);
    EXPECT_EQ(+all[0].registration.collectState, 1);

    const auto active = openWindows(0, 10000, 19001, true);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(+active[0].hwnd, win32::handleOf(first));  // oldest first
    // Instance 2 alone matches here; the next line filters by a group that has no open window.
    EXPECT_EQ(openWindows(2, 10000, 19001).size(), 1u);
    EXPECT_TRUE(openWindows(-1, 20000, 0).empty());
}

TEST_F(PanelHubTest, ClosedAndDestroyedWindowsAreForgotten)
{
    bool isNew = false;
    QWidget* first = activateQt(0, isNew);
    QWidget* second = activateQt(0, isNew);
    ASSERT_TRUE(first && second);

    // The notice removes the window from the registry but doesn't delete the widget, so the second
    // notice fails while the widget still lives.
    EXPECT_EQ(TZ_OnExitWindow(win32::handleOf(first)), 0);
    EXPECT_EQ(TZ_OnExitWindow(win32::handleOf(first)), -1);
    created.erase(created.begin());
    delete first;
    // No notice was sent for this one; its destruction alone must take it off the list.
    delete second;
    created.clear();
    EXPECT_TRUE(openWindows(-1, 0, 0).empty());
}

TEST_F(PanelHubTest, AWidgetHandedOutAgainIsNoNewInstance)
{
    testHook<void (*)(bool)>("TestPlugin_SetSingleWidget")(true);
    bool isNew = false;
    QWidget* first = activateQt(0, isNew);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(isNew);
    // Instance 0 asks for a new widget, but the module returns the open one. The registry has to
    // recognise it, or the list would hold the same widget as instances 1 and 2.
    EXPECT_EQ(activateQt(0, isNew), first);
    EXPECT_FALSE(isNew);
    const auto open = openWindows(-1, 10000, 19001);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(+open[0].instance, 1);
}

TEST_F(PanelHubTest, ExitNoticesReachTheListenerAndForgetTheWindow)
{
    bool isNew = false;
    QWidget* told = activateQt(0, isNew);
    QWidget* destroyed = activateQt(0, isNew);
    ASSERT_TRUE(told && destroyed);
    const HWND toldHandle = win32::handleOf(told);
    const HWND destroyedHandle = win32::handleOf(destroyed);
    std::map<HWND, int> notices;
    CPanelRegistry& registry = CPanelRegistry::Instance();
    // The listener refers to a local map, so it has to be removed before the test returns; the
    // registry outlives both.
    registry.SetExitNoticeListener([&notices](HWND hwnd) { ++notices[hwnd]; });

    EXPECT_EQ(TZ_OnExitWindow(toldHandle), 0);
    EXPECT_EQ(TZ_OnExitWindow(toldHandle), -1);   // a second notice finds the window gone
    // Two notices counted although the second returned -1: the listener hears of unknown windows
    // too.
    EXPECT_EQ(notices[toldHandle], 2);

    // a window that goes away by itself is forgotten without a notice
    created.pop_back();
    // It was created last, so the pop_back above took this widget out of TearDown's reach.
    delete destroyed;
    EXPECT_EQ(notices.count(destroyedHandle), 0u);
    registry.SetExitNoticeListener(nullptr);
    EXPECT_TRUE(openWindows(-1, 10000, 19001).empty());
}

TEST_F(PanelHubTest, RefusedCreationShowsNothing)
{
    testHook<void (*)(bool)>("TestPlugin_SetRefuse")(true);
    bool isNew = true;
    EXPECT_EQ(activateQt(0, isNew), nullptr);
    EXPECT_FALSE(isNew);
    EXPECT_TRUE(openWindows(-1, 0, 0).empty());

    void* widget = nullptr;
    // No module registered window id 99999, so there is nothing to create.
    EXPECT_EQ(TZ_ActivaQtWidget(0, 10000, 99999, nullptr, widget, isNew), -1);
    EXPECT_EQ(widget, nullptr);
    // the runtime-class module has no Qt widget to hand out
    EXPECT_EQ(TZ_ActivaQtWidget(0, 50000, 59001, nullptr, widget, isNew), -1);
    EXPECT_EQ(widget, nullptr);
}

TEST_F(PanelHubTest, RuntimeClassWindowsComeAsHandles)
{
    HWND hwnd = 0;
    ASSERT_EQ(TZ_ActivaWnd(0, 50000, 59001, RECT{0, 0, 0, 0}, hwnd), 0);
    ASSERT_NE(hwnd, 0u);
    // The window has no parent and isn't in created, so the test owns it. It is destroyed at the
    // end of the body, before TearDown closes the registry.
    std::unique_ptr<QWidget> window(qobject_cast<QWidget*>(win32::objectOf(hwnd)));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), "nativeTestWindow");

    HWND again = 0;
    // Number 1 is the instance just opened, so the same handle comes back and the list below still
    // has one entry.
    EXPECT_EQ(TZ_ActivaWnd(1, 50000, 59001, RECT{0, 0, 0, 0}, again), 0);
    EXPECT_EQ(again, hwnd);
    const auto open = openWindows(-1, 50000, 59001);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(+open[0].qtWidget, 0);

    HWND none = 0;
    // The reverse case: the Qt module registered no runtime class, so no native window can be made
    // from it.
    EXPECT_EQ(TZ_ActivaWnd(0, 10000, 19001, RECT{0, 0, 0, 0}, none), -1);
    EXPECT_EQ(none, 0u);
}

TEST_F(PanelHubTest, FoldersMainWindowAndAccount)
{
    char* path = nullptr;
    ASSERT_EQ(TZ_OnGetConfigPath(path), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(win32::fromGbk(path), QCoreApplication::applicationDirPath() + "/config");
    TZ_RegistWnd_ReleasePointer(path, true);
    EXPECT_EQ(path, nullptr);
    ASSERT_EQ(TZ_OnGetDataFilePath(path), 0);
    EXPECT_EQ(win32::fromGbk(path), QCoreApplication::applicationDirPath() + "/Data");
    TZ_RegistWnd_ReleasePointer(path, true);
    TZ_RegistWnd_ReleasePointer(path, true);   // null is accepted

    QWidget frame;
    TZ_OnSetActiveHwnd(win32::handleOf(&frame));
    EXPECT_EQ(TZ_GetMainHwnd(), win32::handleOf(&frame));
    EXPECT_EQ(TZ_OnSetLoginAccInfo(nullptr), -1);
    EXPECT_EQ(TZ_OnSetLoginAccInfo("8000123"), 0);
}

TEST_F(PanelHubTest, HookIsStoppedAndStartedUntilTheExit)
{
    EXPECT_EQ(TZ_RegistWnd_StartOrStopHook(true), -1);   // no hook yet
    CTZ_LockScreenHook hook;
    // Reading 77 back from the hook below shows that the registry passes on the thread id stored
    // here.
    TZ_RegistWnd_SetHookHandle(&hook, 77);
    EXPECT_EQ(TZ_RegistWnd_StartOrStopHook(true), 0);
    EXPECT_TRUE(hook.IsHookStarted());
    EXPECT_EQ(hook.HookThreadId(), 77u);
    EXPECT_EQ(TZ_RegistWnd_StartOrStopHook(false), 0);
    EXPECT_FALSE(hook.IsHookStarted());

    // the frame owning the hook goes with the exit, so the registry lets go of it
    TZ_ExitSystem();
    EXPECT_EQ(TZ_RegistWnd_StartOrStopHook(true), -1);
    // The hook is a local that is gone when TearDown runs; the exit above has already made the
    // registry drop its pointer.
    EXPECT_FALSE(hook.IsHookStarted());
}

TEST_F(PanelHubTest, ExitEndsTheRunningLoopAndIsHarmlessAgain)
{
    bool isNew = false;
    ASSERT_NE(activateQt(0, isNew), nullptr);

    QEventLoop loop;
    QTimer::singleShot(0, []() { TZ_ExitSystem(); });
    // Guards against a hang: if the exit failed to end the loop, exec would return 99 after five
    // seconds instead of the expected 0.
    QTimer::singleShot(5000, &loop, [&loop]() { loop.exit(99); });
    EXPECT_EQ(loop.exec(), 0);
    settleQuitRequest();
    EXPECT_TRUE(openWindows(-1, 0, 0).empty());

    // outside a loop the exit changes nothing: the next loop runs until it is told to end
    EXPECT_EQ(TZ_ExitSystem(), 0);
    QEventLoop next;
    QTimer::singleShot(10, &next, [&next]() { next.exit(7); });
    // A 7 proves that the loop waited for its own timer; a quit request left by the exit would
    // have ended it at once with another code.
    EXPECT_EQ(next.exec(), 7);
}
