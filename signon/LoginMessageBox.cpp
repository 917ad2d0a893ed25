/*
 * Both kinds of box go through one helper, which blocks in exec() until the user answers.
 */
#include "signon/LoginMessageBox.h"

#include "viewkit/dialogs/OwnerPlacement.h"
#include <QMessageBox>

namespace {

int runBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8("提示"), text, buttons, parent);
    OwnerPlacement::CentreWhenShown(box, parent);
    return box.exec();
}

} // namespace

void LoginMessageBox::information(QWidget* parent, const QString& text)
{
    runBox(parent, text, QMessageBox::Ok);
}

bool LoginMessageBox::question(QWidget* parent, const QString& text)
{
    // Escape counts as No here, so only an explicit Yes gives true.
    return runBox(parent, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
