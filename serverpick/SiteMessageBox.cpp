/*
 * Both boxes block the caller until they are answered; question gives true for Yes alone, so a
 * result other than Yes counts as No.
 */
#include "serverpick/SiteMessageBox.h"

#include <QMessageBox>

void SiteMessageBox::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QString::fromUtf8("提示"), text, QMessageBox::Ok);
}

bool SiteMessageBox::question(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8("提示"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    return box.exec() == QMessageBox::Yes;
}
