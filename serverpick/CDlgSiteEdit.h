#pragma once

#include "serverpick/CSiteDialogFrame.h"
#include <QString>

namespace Ui {
class CDlgSiteEdit;
}

// The small dialog in which the user enters one site: name, IP address or domain name,
// and port. The caller does the duplicate tests and the storing.
class CDlgSiteEdit : public CSiteDialogFrame
{
    Q_OBJECT

public:
    explicit CDlgSiteEdit(QWidget* parent = nullptr);
    // mode 0 adds a site, 1 modifies one (the name cannot be edited then).
    CDlgSiteEdit(int mode, QWidget* parent = nullptr);
    ~CDlgSiteEdit() override;

    void SetSiteInfo(const QString& name, bool domain, const QString& address, int port);
    // port is 0 when its text is not a number.
    void GetSiteInfo(QString& name, bool& domain, QString& address, int& port) const;

private slots:
    void on_rBtn_IP_clicked();
    void on_rBtn_Domain_clicked();
    void on_btn_OK_clicked();
    void on_btn_Cancel_clicked();

private:
    void build();
    bool EntriesComplete() const;

    Ui::CDlgSiteEdit* ui;
    int mode = 0;
};
