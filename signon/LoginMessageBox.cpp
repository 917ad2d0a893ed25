#include "signon/LoginMessageBox.h"

#include <QMessageBox>

void LoginMessageBox::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QString::fromUtf8("提示"), text, QMessageBox::Ok);
}

bool LoginMessageBox::question(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8("提示"), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    return box.exec() == QMessageBox::Yes;
}
