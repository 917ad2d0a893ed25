#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The module's modal prompt: titled "提示", with "确认" for QMessageBox::Ok and "取消" for
// QMessageBox::Cancel in buttons, each 90 x 23. Callers keep their own one-at-a-time rule.
class PromptBox
{
public:
    // Returns the button the user chose (QMessageBox::Ok or Cancel).
    static int exec(QWidget* parent, const QString& text, int buttons);
    // The same box, not shown yet, for a caller that must outlive a parent deleted meanwhile.
    static QMessageBox* create(QWidget* parent, const QString& text, int buttons);
    // The box under a one-at-a-time rule: Cancel at once, without a box, while open is set;
    // open is set while the box runs.
    static int execOnce(bool& open, QWidget* parent, const QString& text, int buttons);
};
