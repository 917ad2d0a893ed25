/*
 * Drives the login form by clicks, key presses and mouse events and checks what its widgets then
 * show. The form tests open a dialog through the shared fixture, find its widgets by object name
 * and read back texts, focus and the account type in use, while the remaining tests try the
 * removable combo box and the message boxes without a login dialog. Tests about remembered
 * accounts write the record file first and open the dialog afterwards, because its list and its
 * starting choice come from that file.
 */
#include "LoginTestSupport.h"

#include "platform/tradehub/CVirtualSafeKeyboard.h"
#include "signon/ComboItem.h"
#include "signon/ComboView.h"
#include "signon/LoginMessageBox.h"
#include "signon/RememberedAccountRecords.h"
#include "signon/RemovableComboBox.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace logintest;

namespace {

class LoginFormTest : public LoginTest
{
protected:
    // The keyboard is a window of its own, so it is looked for among the top-level widgets rather
    // than among the dialog's children. Hidden keyboards are skipped, which lets the tests read a
    // null result as "closed" even if the object still exists.
    static CVirtualSafeKeyboard* shownKeyboard()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* keyboard = qobject_cast<CVirtualSafeKeyboard*>(widget); keyboard && keyboard->isVisible())
                return keyboard;
        return nullptr;
    }

    static void press(CVirtualSafeKeyboard* keyboard, const char* key)
    {
        auto* button = keyboard->findChild<QPushButton*>(key);
        // A failed assertion leaves only this helper, not the test that called it; the return
        // still keeps the null button from being clicked.
        ASSERT_NE(button, nullptr) << key;
        button->click();
    }
};

// The record file with these remembered accounts, the one marked last used chosen at the start.
struct Remembered
{
    const char* account;
    int type;
    // '0' marks the last used account and '1' the others: of 880001 with '1' and 880002 with '0',
    // the dialog starts with 880002.
    char lastUsed;
};

// Writes the header and then the records back to back as raw memory, so the structs' layout is the
// file format. An empty list still gives a valid header with a count of 0. An existing file is
// truncated, so each call replaces the accounts of the one before.
void writeRemembered(const QString& path, const std::vector<Remembered>& accounts)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const RecordFileHeader header{20, 172, int(accounts.size()), 0, 20140124};
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    for (const Remembered& a : accounts) {
        RememberedAccountRecord r;
        // Zeroing first keeps unset fields and padding from reaching the file as garbage, and it
        // leaves the last byte of the account as terminator, since strncpy copies at most one byte
        // less than the field.
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.account, a.account, sizeof r.account - 1);
        r.removed = '0';
        r.verifyKind = 48;
        r.lastUsed = a.lastUsed;
        r.accountType = a.type;
        file.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
}

QStringList itemsOf(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

TEST(RemovableComboBoxTest, ItemsNeedKeysAndTextsOfEqualLength)
{
    RemovableComboBox combo;
    // Two keys against three texts: the whole call is refused, not cut down to the two pairs that
    // would match.
    combo.SetItems({"C_10111_1", "C_10111_2"}, {"1", "2", "3"});
    EXPECT_EQ(combo.count(), 0);
    combo.SetItems({}, {});
    EXPECT_EQ(combo.count(), 0);
    combo.SetItems({"C_10111_1", "C_10111_2"}, {"1", "2"});
    EXPECT_EQ(combo.count(), 2);
    EXPECT_TRUE(combo.isEditable());
}

TEST(RemovableComboBoxTest, RemovingTheMiddleRowLeavesTwoAndSignalsOnce)
{
    RemovableComboBox combo;
    combo.SetItems({"C_10111_1", "C_10111_2", "C_10111_3"}, {"1", "2", "3"});
    QSignalSpy removed(&combo, &RemovableComboBox::itemRemoved);
    ComboView* view = combo.listView();
    // Each row shows its own widget with a remove button; the cast fails, and the test stops, if
    // the row carries some other widget or none.
    auto* middle = qobject_cast<ComboItem*>(view->itemWidget(view->item(1)));
    ASSERT_NE(middle, nullptr);
    middle->removeButton()->click();
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(itemsOf(&combo), QStringList({"1", "3"}));
    ASSERT_EQ(removed.count(), 1);
    // The signal carries the key of the removed row, not the text it displayed, so a listener can
    // find the account behind it.
    EXPECT_EQ(removed.at(0).at(0).toString(), "C_10111_2");
    testkit::processEvents();   // the row's widget goes with the event loop
}

TEST_F(LoginFormTest, FormTextsAndStartingState)
{
    auto dialog = openDialog(LOGIN_ANY);
    EXPECT_EQ(dialog->windowTitle(), "KZ_QLoginDialog");
    EXPECT_EQ(child<QLabel>(*dialog, "label")->text(), QString::fromUtf8("已支持IPV6"));
    EXPECT_EQ(child<QLabel>(*dialog, "label_version")->text(), "V1.0");   // no version file beside the tests
    EXPECT_EQ(child<QPushButton>(*dialog, "pushButton_login")->text(), QString::fromUtf8("登录"));
    EXPECT_EQ(child<QPushButton>(*dialog, "pushButton_cancel")->text(), QString::fromUtf8("取消"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "lineEdit_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(itemsOf(child<QComboBox>(*dialog, "comboBox_safetyType")), QStringList(QString::fromUtf8("通讯密码")));
    EXPECT_FALSE(child<QCheckBox>(*dialog, "CheckBox_hide_account")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*dialog, "CheckBox_remember_account")->isChecked());
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog->maximumHeight(), 443);
}

TEST_F(LoginFormTest, AccountTypesFollowRightsAndLoggedInAccounts)
{
    // Position i in both strings stands for account type 10111 + i. A type is listed when its
    // right is '1' and it is not logged in yet: "1111" with "1100" leaves only the third and
    // fourth, futures and options.
    struct TypeCase { const char* rights; const char* loggedIn; QStringList items; };
    const TypeCase cases[] = {
        {"1111", "0000", {"普通账户", "信用账户", "期货账户", "期权账户"}},
        {"0101", "0000", {"信用账户", "期权账户"}},
        {"1010", "0000", {"普通账户", "期货账户"}},
        {"1111", "1100", {"期货账户", "期权账户"}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.rights);
        // Has to come before the rights and logins of the case are set, so that accounts marked by
        // an earlier case do not shorten this list.
        restartBackEnd();
        writeRights(c.rights);
        const char* accounts[] = {"880001", "880002", "880003", "880004"};
        for (int i = 0; i < 4; ++i)
            if (c.loggedIn[i] == '1')
                markLoggedIn(10111 + i, accounts[i]);
        auto dialog = openDialog(LOGIN_ANY);
        EXPECT_EQ(itemsOf(child<QComboBox>(*dialog, "accountTypeComboBox")), c.items);
    }
    // a fixed type lists that type alone
    auto dialog = openDialog(LOGIN_FUTURES);
    // The last case's logins still hold here, but they cover the first two types only, so futures
    // can still be offered.
    EXPECT_EQ(itemsOf(child<QComboBox>(*dialog, "accountTypeComboBox")), QStringList(QString::fromUtf8("期货账户")));
    EXPECT_EQ(dialog->accountTypeInUse(), 10113);
}

TEST_F(LoginFormTest, UnknownTypeTextFallsBackToNormalWithAMessage)
{
    auto dialog = openDialog(LOGIN_ANY);
    auto* types = child<QComboBox>(*dialog, "accountTypeComboBox");
    chooseType(*dialog, "期权账户");
    EXPECT_EQ(dialog->accountTypeInUse(), 10114);
    // A text the form does not know can only get into the list by force; selecting it drives the
    // fallback, and the message box it raises is answered and recorded by the fixture.
    types->addItem("其它账户");
    types->setCurrentIndex(types->count() - 1);
    EXPECT_EQ(dialog->accountTypeInUse(), 10111);
    EXPECT_EQ(boxes.texts(), QStringList(QString::fromUtf8("错误的账户类型，当前以普通账户登录！")));
}

TEST_F(LoginFormTest, HidingTheAccountMasksItAndBringsItBack)
{
    auto dialog = openDialog(LOGIN_ANY);
    auto* account = child<QComboBox>(*dialog, "accountComboBox");
    auto* hide = child<QCheckBox>(*dialog, "CheckBox_hide_account");
    account->setEditText("880001");
    hide->click();
    // The mask has eight characters for an account of six, so its length does not give the
    // account's length away.
    EXPECT_EQ(account->currentText(), "********");
    hide->click();
    EXPECT_EQ(account->currentText(), "880001");
}

TEST_F(LoginFormTest, KeysMoveThroughTheFieldsAndEscapeKeepsTheDialog)
{
    auto dialog = openDialog(LOGIN_ANY);
    auto* types = child<QComboBox>(*dialog, "accountTypeComboBox");
    auto* account = child<QComboBox>(*dialog, "accountComboBox");
    auto* password = child<QLineEdit>(*dialog, "lineEdit_password");
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    testkit::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    // -1 means that the login is still undecided; 0 stands for cancelled and 1 for logged in.
    EXPECT_EQ(dialog->loginResult(), -1);

    types->setFocus();
    // Keys go to whichever widget has the focus at that moment, so each step also depends on the
    // one before having moved it. Both Return and Enter, the keypad's key, are tried.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(account->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_TRUE(password->hasFocus());
    // Enter in the password starts the login: the trade server is not linked yet
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("网络未连接!"));
    EXPECT_EQ(types->count(), 4);   // Return added nothing to the lists
}

TEST_F(LoginFormTest, VirtualKeyboardTypesIntoThePassword)
{
    auto dialog = openDialog(LOGIN_ANY);
    auto* password = child<QLineEdit>(*dialog, "lineEdit_password");
    child<QPushButton>(*dialog, "pushButton_KeyBoard")->click();
    CVirtualSafeKeyboard* keyboard = shownKeyboard();
    ASSERT_NE(keyboard, nullptr);
    for (const char* key : {"key_1", "key_2", "key_backspace", "key_3"})
        press(keyboard, key);
    // The text goes through "1", "12" and "1" again after the backspace, and ends as "13".
    EXPECT_EQ(password->text(), "13");
    press(keyboard, "key_close");
    EXPECT_EQ(shownKeyboard(), nullptr);

    // the communication password's keys start from that field's own text, never the password's
    auto* communication = child<QLineEdit>(*dialog, "lineEdit_communication_password");
    // Text set directly, not by the keyboard, must be the base for the next key: "9" and then
    // key_7 give "97". A keyboard that kept its own buffer from the first field would give "137"
    // or just "7".
    communication->setText("9");
    child<QPushButton>(*dialog, "pushButton_KeyBoard2")->click();
    keyboard = shownKeyboard();
    ASSERT_NE(keyboard, nullptr);
    press(keyboard, "key_7");
    EXPECT_EQ(communication->text(), "97");
    EXPECT_EQ(password->text(), "13");
    // the button again closes it; cancel closes it as well
    child<QPushButton>(*dialog, "pushButton_KeyBoard2")->click();
    EXPECT_EQ(shownKeyboard(), nullptr);
    child<QPushButton>(*dialog, "pushButton_KeyBoard")->click();
    ASSERT_NE(shownKeyboard(), nullptr);
    child<QPushButton>(*dialog, "pushButton_cancel")->click();
    EXPECT_EQ(shownKeyboard(), nullptr);
    // Cancel ends the login with 0 as well as closing the keyboard, which as a separate window
    // would not vanish merely by the dialog being hidden.
    EXPECT_EQ(dialog->loginResult(), 0);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LoginFormTest, DraggingTheTitleRowMovesTheDialog)
{
    auto dialog = openDialog(LOGIN_ANY);
    auto* title = child<QFrame>(*dialog, "frame");
    const QPoint start = dialog->pos();
    // The events are sent straight to the dialog, so the middle of the title frame has to be
    // expressed in the dialog's coordinates. Its global position is needed too, as the dialog
    // moves under the pointer and local coordinates alone would shift with it.
    const QPoint grip = title->mapTo(dialog.get(), QPoint(title->width() / 2, title->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, grip, dialog->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &press);
    const QPoint to = grip + QPoint(40, 25);
    // A move event names no button of its own; the held left button appears only in the set of
    // pressed buttons, which is what tells a drag from plain hovering.
    QMouseEvent move(QEvent::MouseMove, to, dialog->mapToGlobal(grip) + QPoint(40, 25), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, dialog->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &release);
    EXPECT_EQ(dialog->pos(), start + QPoint(40, 25));
}

// What is typed at once goes where the dialog put the focus: never into the type, which is a choice.
TEST_F(LoginFormTest, TypingAtOnceFillsThePasswordOnceAnAccountIsThere)
{
    struct FocusCase
    {
        const char* what;
        std::vector<Remembered> accounts;
        // The object name of the widget that should have the focus; the next two fields are the
        // texts expected after the digits have been typed.
        const char* focused;
        const char* account;
        const char* password;
    };
    // With an account at hand the digits land in the password. With an empty list the focus is on
    // the account, so the same digits become the account and the password stays empty.
    const FocusCase cases[] = {
        {"a remembered account", {{"880003", 10113, '0'}}, "lineEdit_password", "880003", "111111"},
        {"two, the last used one", {{"880001", 10111, '1'}, {"880002", 10112, '0'}}, "lineEdit_password", "880002",
         "111111"},
        {"none", {}, "accountComboBox", "111111", ""},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeRemembered(accountFile(), c.accounts);
        auto dialog = openDialog(LOGIN_ANY);
        auto* types = child<QComboBox>(*dialog, "accountTypeComboBox");
        EXPECT_FALSE(types->isEditable());
        const QString typeBefore = types->currentText();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // An editable combo box contains an inner line edit, and either of the two may be reported
        // as focused; a parent that is the expected widget therefore counts as well.
        EXPECT_TRUE(focused == child<QWidget>(*dialog, c.focused) || focused->parentWidget() == child<QWidget>(*dialog, c.focused))
            << focused->objectName().toStdString();
        QTest::keyClicks(focused, "111111");
        // Letting a key press through to the type list could silently select another type, and the
        // login would then go out for the wrong kind of account.
        EXPECT_EQ(types->currentText(), typeBefore);
        EXPECT_EQ(child<QComboBox>(*dialog, "accountComboBox")->currentText(), QString::fromUtf8(c.account));
        EXPECT_EQ(child<QLineEdit>(*dialog, "lineEdit_password")->text(), QString::fromUtf8(c.password));
    }
}

TEST_F(LoginFormTest, AClickOnTheTypeOpensItsList)
{
    auto dialog = openDialog(LOGIN_ANY);
    auto* types = child<QComboBox>(*dialog, "accountTypeComboBox");
    // the middle of the box, not its arrow
    QTest::mouseClick(types, Qt::LeftButton, Qt::NoModifier, QPoint(types->width() / 3, types->height() / 2));
    // The popup may appear only after further events, so the check polls for up to five seconds
    // and returns as soon as the list is visible.
    EXPECT_TRUE(QTest::qWaitFor([types] { return types->view()->isVisible(); }, 5000));
    types->hidePopup();
}

TEST_F(LoginFormTest, ChoosingARememberedAccountTakesItsType)
{
    writeRemembered(accountFile(), {{"880001", 10111, '1'}, {"880003", 10113, '1'}, {"880002", 10112, '0'}});
    auto dialog = openDialog(LOGIN_ANY);
    auto* types = child<QComboBox>(*dialog, "accountTypeComboBox");
    auto* accounts = child<RemovableComboBox>(*dialog, "accountComboBox");
    // Only 880002 is marked '0', so the dialog starts with it and takes over its type 10112,
    // although it is the last record in the file.
    EXPECT_EQ(dialog->accountTypeInUse(), 10112);
    EXPECT_EQ(types->currentText(), QString::fromUtf8("信用账户"));
    struct ChoiceCase
    {
        const char* account;
        int type;
        const char* typeText;
    };
    // The order makes every step a real change: the dialog starts at 880002, goes to 880003 and
    // 880001 and comes back to 880002.
    const ChoiceCase cases[] = {
        {"880003", 10113, "期货账户"},
        {"880001", 10111, "普通账户"},
        {"880002", 10112, "信用账户"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.account);
        const int row = accounts->findText(c.account);
        ASSERT_GE(row, 0);
        accounts->showPopup();
        ComboView* view = accounts->listView();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 5000));
        // The rectangle is in the viewport's coordinates, hence the click on the viewport and not
        // on the view. It is taken after the popup is visible, when the rows have been laid out.
        const QRect item = view->visualRect(view->model()->index(row, 0));
        // the row's text, left of its remove button
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, item.center().y()));
        // Choosing a row closes the list; waiting for that makes sure the choice has been handled
        // before account, type and focus are read.
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }, 5000));
        EXPECT_EQ(accounts->currentText(), c.account);
        EXPECT_EQ(dialog->accountTypeInUse(), c.type);
        EXPECT_EQ(types->currentText(), QString::fromUtf8(c.typeText));
        EXPECT_TRUE(child<QLineEdit>(*dialog, "lineEdit_password")->hasFocus());
    }
}

// The remembered accounts' list opens at its box, below it or, with no room there, above it.
TEST_F(LoginFormTest, TheAccountListOpensAtItsBox)
{
    writeRemembered(accountFile(), {{"880001", 10111, '1'}, {"880003", 10113, '1'}, {"880002", 10112, '0'}});
    auto dialog = openDialog(LOGIN_ANY);
    auto* accounts = child<RemovableComboBox>(*dialog, "accountComboBox");
    accounts->showPopup();
    ComboView* view = accounts->listView();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 5000));
    // Box and popup belong to different windows, so both rectangles are brought to screen
    // coordinates before they are compared.
    const QRect box(accounts->mapToGlobal(QPoint(0, 0)), accounts->size());
    const QWidget* popup = view->window();
    const QRect list(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    // QRect::bottom() is the last row inside the rectangle, so even a flush list is one pixel
    // away: a box from 100 to 129 has its list starting at 130. The tolerance of 2 covers this and
    // a thin frame.
    EXPECT_TRUE(std::abs(list.top() - box.bottom()) <= 2 || std::abs(list.bottom() - box.top()) <= 2)
        << "box " << box.top() << ".." << box.bottom() << ", list " << list.top() << ".." << list.bottom();
    EXPECT_LE(std::abs(list.left() - box.left()), 2);
    accounts->hidePopup();
}

// The login's questions and notices open over the dialog that asks, whatever a window manager
// would choose by itself.
TEST(LoginMessageBoxTest, BoxesOpenOverTheirWindow)
{
    QWidget owner;
    owner.setGeometry(50, 60, 695, 443);   // inside the smallest screen the tests run on
    owner.show();
    struct BoxCase
    {
        const char* what;
        std::function<void()> open;
    };
    const BoxCase cases[] = {
        {"question", [&owner] { LoginMessageBox::question(&owner, QString::fromUtf8("是否将之前保存的账户信息清除？")); }},
        {"notice", [&owner] { LoginMessageBox::information(&owner, QString::fromUtf8("登录超时,请重新登录!")); }},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        QRect shown;
        QTimer watcher;
        // The box blocks the caller in its own event loop, so only a timer running inside that
        // loop can measure and close it. A first sighting or a changed position is just stored;
        // the button is clicked when two sightings in a row agree, which gives a window manager
        // time to move the box.
        QObject::connect(&watcher, &QTimer::timeout, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const QRect now = box->frameGeometry();
            if (now != shown) {
                shown = now;   // the place it settles on counts
                return;
            }
            // Clicking any button would end the modal run; without a click the call to open()
            // would not return.
            box->buttons().last()->click();
        });
        watcher.start(50);
        c.open();
        watcher.stop();
        // Still empty when no box was ever seen, in which case the distance below would mean
        // nothing.
        ASSERT_FALSE(shown.isEmpty());
        // The Manhattan length adds both offsets: 7 across and 5 down pass with 12, while 7 and 6
        // fail.
        EXPECT_LE((shown.center() - owner.frameGeometry().center()).manhattanLength(), 12)
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}
