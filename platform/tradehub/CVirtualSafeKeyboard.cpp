/*
 * Shows an on-screen keyboard that reports to its owner window through WM_SAFE_KEYBOARD and does
 * not take the focus. With lParam 0 the message carries a key code in wParam; with lParam 1 it
 * says that the keyboard closed, and how. Each key keeps its code in a property read at the click,
 * so shuffling the digits or switching case only rewrites properties and labels. showFor sets the
 * owner that receives these messages and reshuffles the digits each time.
 */
#include "platform/tradehub/CVirtualSafeKeyboard.h"

#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <QApplication>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <random>

namespace {

// The ASCII backspace, sent like any character code with lParam 0.
constexpr int backspaceCode = 8;
// This and the next value travel in wParam with lParam 1, which keeps them apart from key codes.
constexpr int closedByUser = 1;
constexpr int closedByConfirm = 2;

// The # selectors match object names given in buildKeys, so renaming a key there loses its style.
const char* keyboardStyle =
    "CVirtualSafeKeyboard{background-color:#2B3645;border:1px solid #1B2430;}"
    "QLabel#keyboardTitle{color:#C9D3E0;font:12px \"微软雅黑\";}"
    "QPushButton{min-width:34px;min-height:30px;border:1px solid #46556A;border-radius:3px;"
    "background-color:#3A495D;color:#FFFFFF;font:14px \"微软雅黑\";}"
    "QPushButton:hover{background-color:#4C6180;}"
    "QPushButton:pressed{background-color:#2F7DE1;}"
    "QPushButton#key_close{min-width:22px;min-height:20px;border:none;background:transparent;"
    "color:#C9D3E0;font:16px;}"
    "QPushButton#key_close:hover{color:#FFFFFF;background-color:#D9534F;}"
    "QPushButton#key_enter{background-color:#2F7DE1;border-color:#2F7DE1;}"
    "QPushButton#key_enter:hover{background-color:#4A93F0;}";

const char* letterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};

} // namespace

CVirtualSafeKeyboard::CVirtualSafeKeyboard()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("CVirtualSafeKeyboard");
    // Together with the window flag and the NoFocus policy on the buttons, this leaves the owner
    // active and its input field focused while keys are clicked.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(keyboardStyle);
    setWindowTitle(QStringLiteral("安全键盘"));
    buildKeys();
}

QPushButton* CVirtualSafeKeyboard::addKey(const QString& text, const QString& name, int code)
{
    auto* key = new QPushButton(text, this);
    key->setObjectName(name);
    key->setFocusPolicy(Qt::NoFocus);
    key->setProperty("keyCode", code);
    // The code is read at the click and not captured, since shuffleDigits and toggleShift change
    // it after the connection is made.
    connect(key, &QPushButton::clicked, this, [this, key] { sendKey(key->property("keyCode").toInt()); });
    return key;
}

void CVirtualSafeKeyboard::buildKeys()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("安全键盘"), this);
    title->setObjectName("keyboardTitle");
    auto* close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName("key_close");
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QPushButton::clicked, this, [this] { sendClose(closedByUser); });
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    auto* digits = new QHBoxLayout;
    digits->setSpacing(4);
    for (int i = 0; i < 10; ++i) {
        // Created blank with code 0, which sendKey ignores. shuffleDigits fills in label, name and
        // code, so it has to run after this loop.
        m_digitKeys.push_back(addKey(QString(), QString(), 0));
        digits->addWidget(m_digitKeys.back());
    }
    QPushButton* backspace = addKey(QStringLiteral("←"), "key_backspace", backspaceCode);
    backspace->setMinimumWidth(56);
    digits->addWidget(backspace);
    layout->addLayout(digits);
    shuffleDigits();

    for (int row = 0; row < 3; ++row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addStretch(1);
        if (row == 2) {
            auto* shift = new QPushButton(QStringLiteral("⇧"), this);
            shift->setObjectName("key_shift");
            shift->setFocusPolicy(Qt::NoFocus);
            // The button flips its own checked look on each click, in step with m_shift in
            // toggleShift.
            shift->setCheckable(true);
            connect(shift, &QPushButton::clicked, this, [this] { toggleShift(); });
            line->addWidget(shift);
        }
        for (const char* c = letterRows[row]; *c; ++c) {
            // The code is the character itself, so q sends 113 until shift changes it.
            m_letterKeys.push_back(addKey(QString(QChar(*c)), QString("key_%1").arg(QChar(*c)), *c));
            line->addWidget(m_letterKeys.back());
        }
        if (row == 2) {
            auto* enter = new QPushButton(QStringLiteral("确定"), this);
            enter->setObjectName("key_enter");
            enter->setFocusPolicy(Qt::NoFocus);
            enter->setMinimumWidth(64);
            connect(enter, &QPushButton::clicked, this, [this] { sendClose(closedByConfirm); });
            line->addWidget(enter);
        }
        line->addStretch(1);
        layout->addLayout(line);
    }
}

void CVirtualSafeKeyboard::shuffleDigits()
{
    // Must hold as many digits as buildKeys makes digit keys, because the loop below indexes it by
    // key.
    std::vector<char> order = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    std::random_device seed;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed()));
    for (std::size_t i = 0; i < m_digitKeys.size(); ++i) {
        m_digitKeys[i]->setText(QString(QChar(order[i])));
        m_digitKeys[i]->setObjectName(QString("key_%1").arg(QChar(order[i])));
        // Label, name and code change together: if 7 is drawn first, the first key shows 7, is
        // named key_7 and sends 55.
        m_digitKeys[i]->setProperty("keyCode", static_cast<int>(order[i]));
    }
}

void CVirtualSafeKeyboard::toggleShift()
{
    m_shift = !m_shift;
    for (QPushButton* key : m_letterKeys) {
        const QChar c = key->text().at(0);
        const QChar shown = m_shift ? c.toUpper() : c.toLower();
        key->setText(QString(shown));
        // Switching q to upper case changes its code from 113 to 81. The object name stays key_q
        // in both cases.
        key->setProperty("keyCode", static_cast<int>(shown.unicode()));
    }
}

void CVirtualSafeKeyboard::showFor(HWND owner)
{
    m_owner = owner;
    shuffleDigits();
    // The size has to be settled before placeBelowOwner, which computes the position from width
    // and height.
    adjustSize();
    placeBelowOwner();
    show();
    raise();
}

void CVirtualSafeKeyboard::placeBelowOwner()
{
    auto* ownerWidget = qobject_cast<QWidget*>(win32::objectOf(m_owner));
    // An owner that is not a Qt widget leaves the keyboard where it was; showFor still shows it.
    if (!ownerWidget)
        return;
    const QRect ownerRect = ownerWidget->window()->frameGeometry();
    QScreen* screen = ownerWidget->window()->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    int x = ownerRect.center().x() - width() / 2;
    int y = ownerRect.bottom() + 2;
    // With an owner from 600 to 1000, a height of 200 and a screen bottom of 1079, y starts at
    // 1002 and would reach 1202, so the keyboard goes above, to 398. It is not moved higher than
    // the top of the available area.
    if (y + height() > available.bottom())
        y = std::max(available.top(), ownerRect.top() - height() - 2);
    // std::clamp needs its upper bound not to be below the lower one. The inner max ensures that
    // when the keyboard is wider than the screen, and x is then the left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() - width()));
    move(x, y);
}

void CVirtualSafeKeyboard::sendKey(int code)
{
    if (code > 0)
        SendMessage(m_owner, WM_SAFE_KEYBOARD, static_cast<WPARAM>(code), 0);
}

void CVirtualSafeKeyboard::sendClose(int how)
{
    // Hidden first, because SendMessage returns only after the owner has handled the message.
    // Hiding afterwards would also undo a showFor called from that handler.
    hide();
    SendMessage(m_owner, WM_SAFE_KEYBOARD, static_cast<WPARAM>(how), 1);
}
