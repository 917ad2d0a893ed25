/*
 * Checks that a modal login returns 1 or 0 according to the button pressed, and that the
 * lock-screen hook is stopped while the dialog is open and restarted afterwards unless the caller
 * asked to keep it stopped. Each case starts the hook, queues a button press and then makes the
 * blocking login call, which the queued press ends.
 */
#include "signon/LoginEntry.h"

#include "platform/idleguard/CTZ_LockScreenHook.h"
#include "platform/panelhub/PanelHub.h"
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses a button of the login dialog once it runs, after noting whether the hook ran then.
void answerLogin(const char* button, CTZ_LockScreenHook& hook, bool& hookRanDuringDialog)
{
    // This is called before the dialog exists: a zero timer fires only once an event loop runs,
    // here the modal one inside DoModalLoginWnd.
    QTimer::singleShot(0, [button, &hook, &hookRanDuringDialog]() {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), "LoginDialog");
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        hookRanDuringDialog = hook.IsHookStarted();
        dialog->findChild<QLineEdit*>("lineEditAccount")->setText("8000123");
        dialog->findChild<QPushButton*>(button)->click();
    });
}

class LoginEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZ_Init();
        hook.StartHook(nullptr, 1);
        TZ_RegistWnd_SetHookHandle(&hook, 1);
    }
    void TearDown() override { TZ_ExitSystem(); }

    CTZ_LockScreenHook hook;
};

struct LoginCase
{
    const char* button;
    bool keepHookStopped;
    int result;
    bool hookRunsAfterwards;
};

const LoginCase loginCases[] = {
    {"pushButtonLogin", true, 1, false},
    {"pushButtonCancel", true, 0, false},
    {"pushButtonLogin", false, 1, true},
    {"pushButtonCancel", false, 0, true},
};

} // namespace

TEST_F(LoginEntryTest, ResultAndLockScreenHook)
{
    for (const LoginCase& c : loginCases) {
        SCOPED_TRACE(std::string(c.button) + (c.keepHookStopped ? " keep stopped" : " restart hook"));
        // A case that keeps the hook stopped leaves it so for the next one.
        hook.StartHook(nullptr, 1);
        // Starts as true, so a press that never reached the dialog fails the check below.
        bool hookRanDuringDialog = true;
        answerLogin(c.button, hook, hookRanDuringDialog);
        EXPECT_EQ(DoModalLoginWnd(nullptr, LOGIN_ANY, c.keepHookStopped), c.result);
        EXPECT_FALSE(hookRanDuringDialog);
        EXPECT_EQ(hook.IsHookStarted(), c.hookRunsAfterwards);
    }
}
