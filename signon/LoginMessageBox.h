#pragma once

#include <QString>

class QWidget;

// The login dialog's message boxes: modal information boxes titled "提示", over the middle of
// their parent's window.
class LoginMessageBox
{
public:
    static void information(QWidget* parent, const QString& text);
    // Buttons Yes and No; true for Yes.
    static bool question(QWidget* parent, const QString& text);
};
