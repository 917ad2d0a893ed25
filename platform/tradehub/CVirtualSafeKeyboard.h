#pragma once

#include "platform/win32/Win32Types.h"
#include <QWidget>
#include <vector>

class QPushButton;

// The virtual safe keyboard: an on-screen keyboard that sends each key to its owner window
// as WM_SAFE_KEYBOARD (key code as the first parameter, 0 as the second; 8 is backspace)
// and its closing as WM_SAFE_KEYBOARD with 1 (closed) or 2 (confirmed) and 1. The digits
// change places every time it is shown, so that where a key was clicked tells nothing.
class CVirtualSafeKeyboard : public QWidget
{
    Q_OBJECT

public:
    CVirtualSafeKeyboard();

    // Shows the keyboard for the owner, below the owner's window where the screen allows.
    void showFor(HWND owner);
    HWND owner() const { return m_owner; }

private:
    QPushButton* addKey(const QString& text, const QString& name, int code);
    void buildKeys();
    void shuffleDigits();
    void placeBelowOwner();
    void sendKey(int code);
    void sendClose(int how);
    void toggleShift();

    HWND m_owner = 0;
    bool m_shift = false;
    std::vector<QPushButton*> m_digitKeys;
    std::vector<QPushButton*> m_letterKeys;
};
