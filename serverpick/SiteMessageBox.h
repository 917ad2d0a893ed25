#pragma once

#include <QString>

class QWidget;

// The site dialogs' message boxes: modal information boxes titled "提示".
class SiteMessageBox
{
public:
    static void information(QWidget* parent, const QString& text);
    // Buttons Yes and No, no default button; true for Yes.
    static bool question(QWidget* parent, const QString& text);
};
