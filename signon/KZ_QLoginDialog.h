#pragma once

#include "include/AccountTypes.h"
#include "include/AnswerHead.h"
#include "platform/tradehub/TradeHubRecords.h"
#include "platform/win32/Win32Types.h"
#include "signon/CLoginRequest.h"
#include "signon/CLoginSettings.h"
#include "signon/CLoginSiteChoice.h"
#include "signon/CRememberedAccounts.h"
#include <QDialog>
#include <QPoint>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace Ui { class KZ_QLoginDialogClass; }
class QCheckBox;
class QLineEdit;

// The modal login dialog through which every deliverable logs a trading account in: it
// knows which account types are logged in and allowed, chooses and links the sites, sends
// the login request and, on the back end's answer, registers the logged-in account.
class KZ_QLoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KZ_QLoginDialog(QWidget* parent = nullptr);
    ~KZ_QLoginDialog() override;

    // Reads the settings and the logged-in accounts and applies the login mode: 1 when the
    // mode's account is logged in already, -2 without the right (after its box), 0 when
    // the dialog is set up and to be shown.
    int CheckLoginMode(int mode);

    void setStartupLogin(bool startup) { startupLogin = startup; }
    int loginResult() const { return result; }

    // Results kept for the exports after an accepted run.
    const std::vector<std::string>& menuAuthorities() const { return menuAuthority; }
    const std::string& password() const { return loginPassword; }

    // The site choice, for the tests of its rules.
    CLoginSiteChoice& siteChoice() { return sites; }
    // Timer ids (0 when stopped), so that a test can deliver a tick without waiting.
    enum class LoginTimer { TradeSpeed, Progress, Timeout, Route, Switch, MarketStart };
    int timerIdOf(LoginTimer timer) const;
    int accountTypeInUse() const { return accountType; }
    char loginStepInUse() const { return loginStep; }
    // The client digest of this run (waits for it when it is still being computed).
    QString digest() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private slots:
    void on_pushButton_minimize_clicked();
    void on_pushButton_close_clicked();
    void on_pushButton_cancel_clicked();
    void OnRemovedItemAcc(QString strItemText);
    void on_pushButton_KeyBoard_clicked();
    void on_pushButton_KeyBoard2_clicked();
    void on_accountTypeComboBox_currentIndexChanged(int index);
    void on_CheckBox_hide_account_clicked(bool checked);
    void on_pushButton_login_clicked();
    void on_pushButton_communication_settings_clicked();
    void on_CheckBox_remember_account_clicked(bool chedked);
    void on_pushButton_forgot_password_clicked();
    void on_pushButton_online_service_clicked();

private:
    // No widget of the form carries this name, so it is no slot: auto-connection would only warn.
    void on_comboBoxcommunication_password_currentTextChanged(QString text);
    // set-up and mode check
    void ReadLoggedInAccounts();
    int ApplyLoginMode(int mode);
    void SetUpDialog();
    void FillAccountTypes();
    void ShowTypeText(int type);
    void FocusFirstEmptyField();
    void OnAccountChosen(int index);
    // form and skins
    void ApplySkins();
    void SetButtonSkin(QWidget* widget, const QString& normal, const QString& hover, const QString& pressed);
    void SetCheckBoxSkin(QWidget* widget, const QString& normal, const QString& hover, const QString& selected);
    static QString AppPath(const QString& relative);
    void paintFieldFrames();
    // remembered accounts
    void LoadRememberedAccounts();
    void ApplyChosenRecord(const RememberedAccountRecord& record);
    void ApplyTypeDefault();
    void SaveRememberedAccounts(bool removal);
    // site choice
    void SelectTradeSites();
    // the login
    void StartLogin();
    void SendLogin();
    bool CheckAndFillLogin();
    void SendLoginRequest();
    bool OnLoginAnswer(const AnswerHead* head);
    bool OnTradeLoginAnswer(const AnswerHead& head);
    bool OnServiceLoginAnswer(const AnswerHead& head);
    void OnLoginSuccess(CTZTradeAccount account);
    void ComputeClientDigest();
    static std::shared_future<QString>& runDigest();
    QString enteredAccount() const;
    void showError(const QString& text);
    void showAnswerError(const char* gbkText, int maxBytes);
    void stopTimer(int& id);
    void startTimerOf(int& id, int ms);
    void onRouteTick(int& id, bool stopAll);
    // the virtual keyboard
    void toggleKeyboard(QLineEdit* edit, bool clearText);
    void OnKeyboardMessage(WPARAM wParam, LPARAM lParam);
    void closeKeyboard();
    HWND window() const;

    std::vector<std::string> menuAuthority;
    std::string loginPassword;                 // UTF-8, the password of the last request
    QString keyboardText;
    Ui::KZ_QLoginDialogClass* ui;
    bool dragging = false;
    QPoint dragOffset;
    CTZTradeAccount normalAccount{};
    CTZTradeAccount creditAccount{};
    CLoginSiteChoice sites;                    // market and trade sites
    int loginSubMode = 0;
    QString hiddenAccount;
    QString clientDigest;
    QString requestAccount;
    CLoginSettings settings;                   // paths, rights, option risk tip
    bool startupLogin = true;
    bool loadingAccounts = false;
    int result = -1;
    int fixedType = 0;
    int accountType = ACCOUNT_TYPE_NORMAL;
    bool normalLoggedIn = false;
    bool creditLoggedIn = false;
    bool futuresLoggedIn = false;
    bool optionLoggedIn = false;
    int tradeSpeedTimer = 0;
    int progressTimer = 0;
    int timeoutTimer = 0;
    int progressCount = 0;
    int routeTimer = 0;
    int switchTimer = 0;
    int marketStartTimer = 0;   // watches where the start-up's stock market-data link comes up
    int verifyKind = 48;
    char loginStep = LOGIN_STEP_LOGIN;
    QString branchText;
    CRememberedAccounts remembered;
    CLoginRequest request;                     // tradeRequest and futuresRequest
    int sentFunction = 0;                      // the request whose answer is awaited
    std::int64_t sentKey = 0;
    void* keyboard = nullptr;
    bool keyboardShown = false;
    QLineEdit* keyboardTarget = nullptr;
};
