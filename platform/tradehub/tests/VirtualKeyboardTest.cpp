/*
 * Tests the on-screen keyboard from the side of the window that owns it. KeyboardOwner records the
 * native messages it receives while the tests click buttons found by object name, so the click
 * path is checked from button to message. The first test also follows the keyboard through
 * showing, closing, showing again and deletion; the second checks the shuffled digits.
 */
#include "include/WindowMessageIds.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CVirtualSafeKeyboard.h"
#include "platform/tradehub/VirtualKeyboard.h"
#include "platform/win32/WindowMessages.h"
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// A window that keeps every keyboard message it is sent.
class KeyboardOwner : public QWidget
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> messages;

protected:
    // Returning true marks the message as handled and *result becomes the sender's answer. Other
    // messages must go on to Qt, or the window would stop working normally.
    bool nativeEvent(const QByteArray& type, void* message, long* result) override
    {
        auto* msg = static_cast<MSG*>(message);
        if (type != "windows_generic_MSG" || msg->message != WM_SAFE_KEYBOARD)
            return false;
        messages.emplace_back(msg->wParam, msg->lParam);
        *result = 1;
        return true;
    }
};

// Finds a button by name, not by place, because the digits move between showings. The result is
// null if no such button exists.
QPushButton* key(void* keyboard, const char* name)
{
    return static_cast<QWidget*>(keyboard)->findChild<QPushButton*>(name);
}

} // namespace

TEST(VirtualKeyboard, KeysAndClosingReachTheOwner)
{
    KeyboardOwner owner;
    void* keyboard = nullptr;
    ShowOrCloseKeyboard(keyboard, win32::handleOf(&owner), true);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(static_cast<QWidget*>(keyboard)->isVisible());

    for (const char* name : {"key_1", "key_2", "key_backspace", "key_3", "key_a"}) {
        ASSERT_NE(key(keyboard, name), nullptr) << name;
        QTest::mouseClick(key(keyboard, name), Qt::LeftButton);
    }
    QTest::mouseClick(key(keyboard, "key_shift"), Qt::LeftButton);
    QTest::mouseClick(key(keyboard, "key_a"), Qt::LeftButton);
    QTest::mouseClick(key(keyboard, "key_close"), Qt::LeftButton);

    // Eight clicks give seven messages, since shift only changes the next letter from 'a' to 'A'.
    // A key arrives as its character code with 0, backspace as 8, and closing as the pair 1, 1.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        {'1', 0}, {'2', 0}, {8, 0}, {'3', 0}, {'a', 0}, {'A', 0}, {1, 1}};
    EXPECT_EQ(owner.messages, expected);
    EXPECT_FALSE(static_cast<QWidget*>(keyboard)->isVisible());

    // the same object is shown again, and closed by its user
    ShowOrCloseKeyboard(keyboard, win32::handleOf(&owner), true);
    EXPECT_TRUE(static_cast<QWidget*>(keyboard)->isVisible());
    ShowOrCloseKeyboard(keyboard, 0, false);
    EXPECT_FALSE(static_cast<QWidget*>(keyboard)->isVisible());
    VirtualSafeKeyboardDeleteObject(keyboard);
    EXPECT_EQ(keyboard, nullptr);
    // The pointer is already null here, so deleting twice must do no harm.
    VirtualSafeKeyboardDeleteObject(keyboard);
}

TEST(VirtualKeyboard, DigitsChangePlacesButStayComplete)
{
    KeyboardOwner owner;
    CVirtualSafeKeyboard keyboard;
    QSet<QString> layouts;
    for (int i = 0; i < 8; ++i) {
        keyboard.showFor(win32::handleOf(&owner));
        QString layout;
        QSet<QString> digits;
        for (QPushButton* button : keyboard.findChildren<QPushButton*>()) {
            const QString text = button->text();
            if (text.size() == 1 && text.at(0).isDigit()) {
                layout += text;
                digits.insert(text);
                // The name has to follow the digit when it moves, or key() would click the wrong
                // button.
                EXPECT_EQ(button->objectName(), "key_" + text);
            }
        }
        // The set drops duplicates, so ten entries mean that each digit appears.
        EXPECT_EQ(digits.size(), 10);
        layouts.insert(layout);
    }
    // eight shuffles of ten digits that all came out alike would mean no shuffling at all
    EXPECT_GT(layouts.size(), 1);
}
