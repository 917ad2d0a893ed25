#include "fundbasket/common/promptbox.h"

#include <QPushButton>
#include <QMessageBox>

int PromptBox::exec(QWidget* parent, const QString& text, int buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("提示"));
    box.setText(text);
    if (buttons & QMessageBox::Ok) {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        ok->setText(QStringLiteral("确认"));
        ok->setFixedSize(90, 23);
    }
    if (buttons & QMessageBox::Cancel) {
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("取消"));
        cancel->setFixedSize(90, 23);
    }
    return box.exec();
}
