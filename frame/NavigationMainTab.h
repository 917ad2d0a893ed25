#pragma once

#include <QWidget>

// The account bar of the menu window: the logged-in trading accounts to choose from.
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

private:
    int m_accountType = -1;
};
