#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The member-account login of the Level2 switch: the member's phone number, under which the
// entitlement is asked for.
class Level2AccountDialog : public QDialog
{
    Q_OBJECT

public:
    explicit Level2AccountDialog(QWidget* parent = nullptr);

    // Empties the phone number for a new login.
    void reset();
    QLineEdit* phoneEdit() const { return m_phone; }
    QPushButton* loginButton() const { return m_login; }

signals:
    void loginRequested(const QString& phone);

private:
    void onLogin();

    QLineEdit* m_phone = nullptr;
    QPushButton* m_login = nullptr;
};
