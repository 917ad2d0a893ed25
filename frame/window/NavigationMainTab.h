#pragma once

#include "platform/tradehub/TradeHubRecords.h"
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QStyledItemDelegate;
class TZ_QTabHoldCredit;
class TZ_QTabHoldFuture;
class TZ_QTabHoldOption;
class TZ_QTabHoldStock;

// The account bar of the menu window: a button that logs in a further account, the list of
// the logged-in trading accounts and the money figures of the selected one, which its four
// holdings tabs fill.
class NavigationMainTab : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationMainTab(QWidget* parent = nullptr);
    ~NavigationMainTab() override;

    // The account bar while it exists and nobody cleared the pointer, else null.
    static NavigationMainTab* instance();
    // Cut the account bar off before the frame goes, so that nothing reaches it afterwards.
    static void ClearInstance();

    void start();
    // The selected account's type (10111 ...), -1 before an account is chosen.
    int accountType() const { return m_accountType; }
    void selectAccount();

    QComboBox* accountList() const { return m_accountList; }
    QPushButton* addAccountButton() const { return m_addAccount; }
    QString currentAccountText() const { return m_currentAccount; }
    TZ_QTabHoldStock* stockTab() const { return m_stock; }
    TZ_QTabHoldCredit* creditTab() const { return m_credit; }
    TZ_QTabHoldFuture* futureTab() const { return m_future; }
    TZ_QTabHoldOption* optionTab() const { return m_option; }

private:
    void BuildForm();
    QLabel* AddLabel(const char* name, const QString& text);
    void OnAddAccount();
    void OnSelectionChanged(int index);

    TZ_QTabHoldStock* m_stock = nullptr;
    TZ_QTabHoldCredit* m_credit = nullptr;
    TZ_QTabHoldFuture* m_future = nullptr;
    TZ_QTabHoldOption* m_option = nullptr;
    CTZTradeAccount m_workAccount{};
    QString m_currentAccount;
    QStyledItemDelegate* m_delegate = nullptr;
    int m_accountType = -1;

    QWidget* m_row = nullptr;
    QPushButton* m_addAccount = nullptr;
    QComboBox* m_accountList = nullptr;
};
