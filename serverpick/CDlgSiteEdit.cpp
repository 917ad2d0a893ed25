/*
 * Lets the user enter one site and hands the values back. The caller may preload the form through
 * SetSiteInfo, runs the dialog, and reads the result with GetSiteInfo after acceptance. The
 * widgets themselves hold the values, so the object must outlive exec() until they are read. The
 * radio slots keep one address field editable at a time, and OK closes the dialog only when
 * EntriesComplete agrees.
 */
#include "serverpick/CDlgSiteEdit.h"
#include "ui_CDlgSiteEdit.h"

#include "serverpick/SiteMessageBox.h"

CDlgSiteEdit::CDlgSiteEdit(QWidget* parent)
    : CDlgSiteEdit(0, parent)
{
}

CDlgSiteEdit::CDlgSiteEdit(int mode, QWidget* parent)
    : CSiteDialogFrame(parent)
    , ui(new Ui::CDlgSiteEdit)
    , mode(mode)
{
    build();
}

CDlgSiteEdit::~CDlgSiteEdit()
{
    delete ui;
}

void CDlgSiteEdit::build()
{
    ui->setupUi(body());
    QMetaObject::connectSlotsByName(this);
    adoptForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->edit_Name->setEnabled(mode != 1);
}

void CDlgSiteEdit::SetSiteInfo(const QString& name, bool domain, const QString& address, int port)
{
    ui->edit_Name->setText(name);
    if (domain) {
        ui->rBtn_Domain->setChecked(true);
        ui->edit_Domain->setText(address);
        // setChecked does not emit clicked, so the slot is called by hand; otherwise the wrong
        // address field could stay editable.
        on_rBtn_Domain_clicked();
    } else {
        ui->rBtn_IP->setChecked(true);
        ui->edit_IP->setText(address);
        on_rBtn_IP_clicked();
    }
    ui->edit_Port->setText(QString::number(port));
}

void CDlgSiteEdit::GetSiteInfo(QString& name, bool& domain, QString& address, int& port) const
{
    name = ui->edit_Name->text();
    domain = ui->rBtn_Domain->isChecked();
    address = domain ? ui->edit_Domain->text() : ui->edit_IP->text();
    port = ui->edit_Port->text().trimmed().toInt();
}

void CDlgSiteEdit::on_rBtn_IP_clicked()
{
    ui->edit_IP->setEnabled(true);
    ui->edit_Domain->setEnabled(false);
}

void CDlgSiteEdit::on_rBtn_Domain_clicked()
{
    ui->edit_IP->setEnabled(false);
    ui->edit_Domain->setEnabled(true);
}

// A port outside 1 to 65535 cannot be connected to, so it counts as not entered.
bool CDlgSiteEdit::EntriesComplete() const
{
    if (ui->edit_Name->text().isEmpty())
        return false;
    if (ui->rBtn_Domain->isChecked() && ui->edit_Domain->text().isEmpty())
        return false;
    if (ui->rBtn_IP->isChecked() && ui->edit_IP->text().isEmpty())
        return false;
    bool isNumber = false;
    // " 80 " passes after trimming, "abc" leaves isNumber false, and "70000" is a number but fails
    // the range test.
    const int port = ui->edit_Port->text().trimmed().toInt(&isNumber);
    return isNumber && port >= 1 && port <= 65535;
}

void CDlgSiteEdit::on_btn_OK_clicked()
{
    if (!EntriesComplete()) {
        SiteMessageBox::information(this, QString::fromUtf8("请输入完整有效的站点信息!"));
        return;
    }
    accept();
}

void CDlgSiteEdit::on_btn_Cancel_clicked()
{
    reject();
}
