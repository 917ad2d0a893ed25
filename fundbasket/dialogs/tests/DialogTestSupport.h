#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace dialogtest {

// Runs exec and does action once the dialog is up.
inline int execAnd(QDialog& dialog, const std::function<void()>& action)
{
    QTimer::singleShot(0, &dialog, action);
    return dialog.exec();
}

inline QPushButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The result buttons of the dialog's button row, in order.
inline QStringList resultButtonTexts(QWidget* dialog)
{
    QStringList texts;
    QWidget* row = dialog->findChild<QWidget*>("buttonArea");
    if (!row)
        return texts;
    for (QPushButton* button : row->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        texts << button->text();
    return texts;
}

} // namespace dialogtest
