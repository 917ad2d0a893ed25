/*
 * Checks what DoModalLoginWnd returns for each login mode, which message boxes it raises, whether
 * it shows a dialog at all and what state it leaves the lock-screen hook in. As the call blocks, a
 * timer-driven helper created beforehand acts from inside it, moving the simulation along and
 * pressing the dialog's buttons. A table covers rights, existing logins and start-up, and the
 * later tests follow a refused mode and a complete login whose results outlast the dialog.
 */
#include "LoginTestSupport.h"

#include "platform/idleguard/CTZ_LockScreenHook.h"
#include "platform/panelhub/CPanelRegistry.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradelink/TradeLink.h"
#include "signon/CRememberedAccounts.h"
#include "signon/LoginEntry.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace logintest;

namespace {

// Drives DoModalLoginWnd from inside its modal run: moves the simulation and cancels the
// login dialog or logs in with an account (the fixture answers the message boxes).
class ModalDriver
{
public:
    enum class Action { Cancel, Login };

    ModalDriver(Action action, QString account = QString(), QString password = QString())
        : m_action(action)
        , m_account(std::move(account))
        , m_password(std::move(password))
    {
        // The timer starts at construction but ticks only while an event loop runs, so the driver
        // must exist before DoModalLoginWnd is called and stay alive until it returns. Destroying
        // it stops the ticks.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(2);
    }

    bool dialogShown = false;
    bool hookRanDuringDialog = false;
    // Optional: while it is null, hookRanDuringDialog keeps its false and says nothing about the
    // hook.
    CTZ_LockScreenHook* hook = nullptr;

private:
    void turn()
    {
        // The simulation moves on at every tick, even before a dialog is visible, because nothing
        // else advances it while the test is blocked in the modal call.
        sim::SimExchange::instance().step(5);
        auto* dialog = qobject_cast<KZ_QLoginDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The hook is sampled once, at the first sight of the dialog and before any button is
        // pressed, since closing the dialog may start it again.
        if (!dialogShown && hook)
            hookRanDuringDialog = hook->IsHookStarted();
        dialogShown = true;
        if (m_action == Action::Cancel) {
            dialog->findChild<QPushButton*>("pushButton_cancel")->click();
            return;
        }
        int state = 0;
        // The login waits for a linked trade server, state 1, as the form refuses it earlier.
        // m_sent keeps later ticks from clicking again while the answer is on its way.
        if (m_sent || TZ_DCTradeGetServerState(dialog->siteChoice().tradeServerId, state) != 0 || state != 1)
            return;
        m_sent = true;
        dialog->findChild<QComboBox*>("accountComboBox")->setEditText(m_account);
        dialog->findChild<QLineEdit*>("lineEdit_password")->setText(m_password);
        dialog->findChild<QPushButton*>("pushButton_login")->click();
    }

    QTimer m_timer;
    Action m_action;
    QString m_account;
    QString m_password;
    bool m_sent = false;
};

class LoginModeTest : public LoginTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the panel hub lives entirely
        // within it.
        LoginTest::SetUp();
        TZ_Init();
        TZ_RegistWnd_SetHookHandle(&hook, 1);
    }
    void TearDown() override
    {
        TZ_ExitSystem();
        LoginTest::TearDown();
    }

    // Each position pairs a type with its demo account: "0100" marks 880002 as logged in for type
    // 10112.
    void logInTypes(const char* types)
    {
        const char* accounts[] = {"880001", "880002", "880003", "880004"};
        for (int i = 0; i < 4; ++i)
            if (types[i] == '1')
                markLoggedIn(10111 + i, accounts[i]);
    }

    CTZ_LockScreenHook hook;
};

struct ModeCase
{
    const char* name;
    LoginMode mode;
    const char* rights;       // normal, credit, futures, options
    const char* loggedIn;     // the same order
    bool startup;
    // 1 means logged in, 0 that the run ended without a login, and -2 that the right is missing.
    int result;
    bool dialogShown;
    const char* box;          // the box shown before any dialog, or ""
};

// A fifth digit in the rights, as in "11110", is the one for asset management. Two rows combine a
// missing right with an existing login and expect -2, so for those modes the right is checked
// before the login is looked at.
const ModeCase modeCases[] = {
    {"normal logged in already", LOGIN_NORMAL, "1111", "1000", false, 1, false, ""},
    {"credit logged in already", LOGIN_CREDIT, "1111", "0100", false, 1, false, ""},
    {"futures logged in already", LOGIN_FUTURES, "1111", "0010", false, 1, false, ""},
    {"option logged in already", LOGIN_OPTION, "1111", "0001", false, 1, false, ""},
    {"every type logged in", LOGIN_ANY, "1111", "1111", false, 1, false, "所有类型账户均已登录!"},
    {"no right at all", LOGIN_ANY, "0000", "0000", true, -2, false, "您当前没有登录权限!"},
    {"no normal right", LOGIN_NORMAL, "0111", "0000", false, -2, false, "您当前没有普通账户登录权限!"},
    {"no credit right", LOGIN_CREDIT, "1011", "0000", false, -2, false, "您当前没有信用账户登录权限!"},
    {"no futures right", LOGIN_FUTURES, "1101", "0000", false, -2, false, "您当前没有期货账户登录权限!"},
    {"no option right", LOGIN_OPTION, "1110", "0000", false, -2, false, "您当前没有期权账户登录权限!"},
    {"no asset right", LOGIN_ASSET_MGMT, "11110", "0000", false, -2, false, "您当前没有资管账户登录权限!"},
    {"no right for service A", LOGIN_NORMAL_SERVICE_A, "0111", "1000", false, -2, false, "您当前没有普通账户登陆权限!"},
    {"no right for the credit strategy", LOGIN_CREDIT_STRATEGY, "1011", "0100", false, -2, false,
     "您当前没有信用账户登陆权限!"},
    {"cancelled", LOGIN_ANY, "1111", "0000", false, 0, true, ""},
    {"cancelled at start-up", LOGIN_ANY, "1111", "0000", true, 0, true, ""},
    {"fixed type cancelled", LOGIN_OPTION, "1111", "1000", false, 0, true, ""},
    {"strategy login shows the dialog when logged in", LOGIN_NORMAL_STRATEGY, "1111", "1000", false, 0, true, ""},
    {"service login shows the dialog when logged in", LOGIN_CREDIT_SERVICE_A, "1111", "0100", false, 0, true, ""},
    {"unknown mode opens like mode 0 without checks", static_cast<LoginMode>(12), "0000", "1111", false, 0, true,
     ""},
};

} // namespace

TEST_F(LoginModeTest, ModesRightsAndResults)
{
    for (const ModeCase& c : modeCases) {
        SCOPED_TRACE(c.name);
        restartBackEnd();
        writeRights(c.rights);
        logInTypes(c.loggedIn);
        // Started anew for each case, because a start-up case leaves the hook stopped.
        hook.StartHook(nullptr, 1);
        boxes.clear();
        ModalDriver driver(ModalDriver::Action::Cancel);
        driver.hook = &hook;
        EXPECT_EQ(DoModalLoginWnd(nullptr, c.mode, c.startup), c.result);
        EXPECT_EQ(driver.dialogShown, c.dialogShown);
        if (c.dialogShown) {
            // Asked only if a dialog appeared; otherwise the flag still has its initial false and
            // the check would pass without proving anything.
            EXPECT_FALSE(driver.hookRanDuringDialog);
        }
        const QStringList expectedBoxes = *c.box ? QStringList(QString::fromUtf8(c.box)) : QStringList();
        EXPECT_EQ(boxes.texts(), expectedBoxes) << boxes.texts().join("|").toStdString();
        // the start-up login leaves the hook to the frame
        EXPECT_EQ(hook.IsHookStarted(), !c.startup);
    }
}

TEST_F(LoginModeTest, AssetManagementModeIsRefusedWithAMessage)
{
    // All five rights are granted, so the refusal comes from the mode itself; that is why the
    // result is 0 and not -2.
    writeRights("11111");
    ModalDriver driver(ModalDriver::Action::Cancel);
    EXPECT_EQ(DoModalLoginWnd(nullptr, LOGIN_ASSET_MGMT, false), 0);
    EXPECT_FALSE(driver.dialogShown);
    EXPECT_EQ(boxes.texts(), QStringList(QString::fromUtf8("暂不支持资管账户登录!")));
}

TEST_F(LoginModeTest, SuccessfulRunKeepsItsResults)
{
    EXPECT_TRUE(GetMenuAuth().empty());
    const std::string before = GetMgrPassword();
    {
        // The inner scope ends this driver before the next run; its timer would otherwise cancel
        // the dialog that the second driver wants to log in with.
        ModalDriver driver(ModalDriver::Action::Cancel);
        EXPECT_EQ(DoModalLoginWnd(nullptr, LOGIN_ANY, false), 0);
    }
    EXPECT_EQ(GetMgrPassword(), before);   // a cancelled run changes nothing

    ModalDriver driver(ModalDriver::Action::Login, "880001", "111111");
    EXPECT_EQ(DoModalLoginWnd(nullptr, LOGIN_ANY, true), 1);
    EXPECT_EQ(GetMgrPassword(), "111111");
    EXPECT_TRUE(GetMenuAuth().empty());
    EXPECT_TRUE(loggedIn(10111, "880001"));
    EXPECT_EQ(CPanelRegistry::Instance().LoginAccount(), "880001");
    // the remember box asked whether to keep the new account, and it was kept
    EXPECT_EQ(boxes.texts(), QStringList(QString::fromUtf8(CRememberedAccounts::saveQuestion())));
    // a normal login afterwards finds the account and returns at once
    ModalDriver again(ModalDriver::Action::Cancel);
    EXPECT_EQ(DoModalLoginWnd(nullptr, LOGIN_NORMAL, false), 1);
    // A dialog would have been cancelled by the driver and given 0, so the 1 above and this flag
    // together show the early return.
    EXPECT_FALSE(again.dialogShown);
}
