#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;
class TabCommonSetting;
class TabFunctionSetting;

// "ETF设置": the function page and the three common-ETF pages over the module's settings store.
// "重置" resets the page shown, "确认" stores all four pages, "取消" and the title bar's close
// store nothing. A new dialog is built for every opening.
class EtfSettingDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EtfSettingDialog(QWidget* parent = nullptr);
    ~EtfSettingDialog() override;

    void resetCurrentPage();
    void confirmAll();

    QTabWidget* tabWidget() const { return m_pTabWidget; }
    TabFunctionSetting* functionPage() const { return m_pTabFunction; }
    // 0, 1 or 2: the page of common list 1, 2 or 3.
    TabCommonSetting* commonPage(int commonType) const;

private:
    void initConnections();

    QTabWidget* m_pTabWidget;
    TabFunctionSetting* m_pTabFunction;
    TabCommonSetting* m_pTabCommon[3];
    QPushButton* m_pBtnReset;
    QPushButton* m_pBtnOk;
    QPushButton* m_pBtnCancel;
};
