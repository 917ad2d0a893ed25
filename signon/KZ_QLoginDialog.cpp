/*
 * Decides whether a trading login is needed, fills the login form, sends the request and finishes
 * when the matching answer arrives. CheckLoginMode has to run first: it loads the rights, the
 * accounts already logged in, the sites and the remembered accounts that the later steps read.
 * StartLogin sends directly or first probes the route through a timer; both paths meet in
 * SendLogin. Answers come back as window messages through nativeEvent and are accepted only for
 * the function and key of the last request. The members accountType, loginStep and loginSubMode
 * steer which sites, record and answer handling are used.
 */
#include "signon/KZ_QLoginDialog.h"

#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/portfoliostore/PortfolioStore.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/TradeHubLog.h"
#include "platform/tradehub/VirtualKeyboard.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "serverpick/TZSiteSetApi.h"
#include "signon/LoginLog.h"
#include "signon/LoginMessageBox.h"
#include "signon/LoginModeRefusal.h"
#include "signon/RemovableComboBox.h"
#include "signon/SubsystemNameTable.h"
#include "ui_KZ_QLoginDialog.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <cstring>
#include <future>
#include <mutex>


namespace {

// These intervals are milliseconds. routeMs paces both the wait before the route probe and the
// wait after switching to the account's site, so changing it affects routeTimer and switchTimer
// alike.
constexpr int tradeSpeedMs = 2000;
constexpr int progressMs = 3000;
constexpr int timeoutMs = 20000;
constexpr int routeMs = 300;
constexpr int marketStartMs = 500;
// enteredAccount compares the account field with exactly this text to know that the real account
// is in hiddenAccount, so setting a different mask anywhere else would let the mask through as an
// account.
constexpr const char* maskText = "********";

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct TypeText
{
    int type;
    const char* text;
};
// One table serves both directions, type to text and text to type, so a caption changed here stays
// consistent for the list and for the slot that reads it back.
const TypeText typeTexts[] = {
    {ACCOUNT_TYPE_NORMAL, "普通账户"},
    {ACCOUNT_TYPE_CREDIT, "信用账户"},
    {ACCOUNT_TYPE_FUTURES, "期货账户"},
    {ACCOUNT_TYPE_OPTION, "期权账户"},
    {ACCOUNT_TYPE_ASSET_MGMT, "资管账户"},
};

// Gives an empty string for an unknown type and also for the asset management type, although that
// one has a row in the table; typeOfText still recognises its caption.
QString typeText(int type)
{
    for (const TypeText& t : typeTexts)
        if (t.type == type && type != ACCOUNT_TYPE_ASSET_MGMT)
            return text(t.text);
    return QString();
}

// Returns 0 when no caption matches. The account type slot takes 0 as an unknown type and falls
// back to the normal account, so 0 must not become a real type.
int typeOfText(const QString& shown)
{
    for (const TypeText& t : typeTexts)
        if (shown == text(t.text))
            return t.type;
    return 0;
}

// A range test, so it depends on the numeric order of the constants: the four trade types must lie
// between normal and option, with asset management outside.
bool isTradeType(int type)
{
    return type >= ACCOUNT_TYPE_NORMAL && type <= ACCOUNT_TYPE_OPTION;
}

// The functions the trade connection refreshes by itself for a logged-in account.
std::vector<int> autoRefreshIds(int accountType)
{
    // OnLoginSuccess copies the returned list into an array of 10. The longest list here has 7
    // ids, so a list extended beyond 10 needs that array enlarged as well. Any other type gets an
    // empty list and thus a count of 0.
    switch (accountType) {
    case ACCOUNT_TYPE_NORMAL:
        return {110306, 110304, 110302, 110301, 110303, 110801, 110802};
    case ACCOUNT_TYPE_CREDIT:
        return {110306, 110304, 110302, 120302, 120301, 110303};
    case ACCOUNT_TYPE_FUTURES:
        return {130306, 130304, 130302, 130301, 130303};
    case ACCOUNT_TYPE_OPTION:
        return {140306, 140304, 140302, 140301, 140303, 140122};
    default:
        return {};
    }
}

// The placeholders are filled in order: %1 the normal arrow image, %2 the arrow for hover, pressed
// and open, %3 the font size of the drop-down list in pixels.
const char* comboStyle =
    "QComboBox{border-radius:4px;border:2px solid #D2D2D4;background:white;font:14px \"黑体\";"
    "padding-left:8px;color:#333333;}"
    "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:center right;width:26px;border:none;}"
    "QComboBox::down-arrow{image:url(%1);}"
    "QComboBox::down-arrow:hover,QComboBox::down-arrow:pressed,QComboBox::down-arrow:on{image:url(%2);}"
    "QComboBox QAbstractItemView{border:1px solid #D2D2D4;outline:0px;background:white;"
    "font:%3px \"微软雅黑\";selection-background-color:rgb(225,235,245);selection-color:#333333;}"
    "QComboBox QAbstractItemView::item{height:24px;padding-left:8px;color:#333333;}"
    "QComboBox QAbstractItemView::item:hover{background-color:rgb(233,245,255);}"
    "QComboBox QAbstractItemView::item:selected{background-color:rgb(225,235,245);}";

const char* removeButtonStyle =
    "QPushButton{min-width:30px;max-width:30px;border:none;background:white;image:url(%1);}"
    "QPushButton:hover{image:url(%2);}";

// The three placeholders are the normal, hover and pressed images, in the order in which
// SetButtonSkin passes them. Buttons without a pressed image of their own pass the hover image
// twice.
const char* buttonSkin =
    "QPushButton{border-radius:4px;color:white;border:2px solid #D2D2D4;background:transparent;"
    "border-image: url(%1);}QPushButton:hover{border-image: url(%2);}QPushButton:pressed{border-image: url(%3);}";

// Here the third placeholder is the checked state, not a pressed one, and a checked box has no
// separate hover image.
const char* checkBoxSkin =
    "QCheckBox{spacing:5px;width:69; height:22;}QCheckBox::indicator{width:28; height:18;}"
    "QCheckBox::indicator:enabled:unchecked {image: url(%1);}"
    "QCheckBox::indicator:enabled:unchecked:hover {image: url(%2);}"
    "QCheckBox::indicator:enabled:checked {image: url(%3);}";

const char* cancelStyle =
    "QPushButton{ background-color:#F5F5F7;border-radius: 4px;}QPushButton:hover{ background - color: #F7F7F8; }"
    "QPushButton:pressed{ background - color: #C4C4C5; }";

const char* linkStyle =
    "QPushButton{border-radius: 4px;color:#5E9DF0;}QPushButton:hover{color: #3685ED;}"
    "QPushButton:pressed{color: #5E9DF0;}";

const char* passwordEditStyle = "QLineEdit{border-radius:0px; border:0px solid #D2D2D4;background:transparent;}";

// An all-zero record stands for "no account" in login requests and in fetching their answers,
// since no account is known before the login succeeds. Clearing by memset requires CTZTradeAccount
// to stay a plain structure without constructors or virtual functions.
CTZTradeAccount zeroAccount()
{
    CTZTradeAccount account;
    std::memset(&account, 0, sizeof account);
    return account;
}

// One block of an answer: 0 with a block, else the call's result or -1 for no block.
struct AnswerBlock
{
    char* data = nullptr;
    int count = 0;
    int result = -1;
    // Callers must test this before reading data: a call that returned 0 may still have delivered
    // no pointer or no entries.
    bool present() const { return result == 0 && data && count > 0; }
    // The block owns the pointer filled in by fetchBlock and releases it at the end of its scope.
    // Copying an AnswerBlock would release the same pointer twice, and nothing may keep data
    // beyond the scope.
    ~AnswerBlock() { CTZ_TradeManager::TZ_ReleasePointer(data, true); }
};

// Fills the block in place with one part of the answer identified by function and key. Use a fresh
// block for each fetch: a second fetch into the same one would overwrite the pointer without
// releasing the first.
void fetchBlock(AnswerBlock& block, int serverId, const CTZTradeAccount& account, int functionId, int part,
                std::int64_t key)
{
    block.result = CTZ_TradeManager::GetTradeResponse(serverId, account, functionId, block.data, block.count, 0,
                                                      part, key, false);
}

} // namespace

KZ_QLoginDialog::KZ_QLoginDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::KZ_QLoginDialogClass)
{
    // Also connects the slots named on_widget_signal to their widgets by object name. Renaming a
    // widget in the form or one of those slots breaks the connection without a compile error.
    ui->setupUi(this);
    ApplySkins();
    ui->CheckBox_hide_account->setChecked(false);
    ui->CheckBox_remember_account->setChecked(true);
    // The area around the content has to be transparent for the drop shadow to show; the contents
    // margins of 6 set below leave the room in which it is drawn.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2, 3);
    shadow->setColor(QColor("#8D8D8D"));
    shadow->setBlurRadius(20);
    setGraphicsEffect(shadow);
    setContentsMargins(6, 6, 6, 6);
    setStyleSheet("QWidget{ background-color: #ffffff; }");
    // The filter is what draws the password frames, because the edits themselves are styled
    // without a border.
    ui->frameOperation->installEventFilter(this);
    ui->lineEdit_password->setTextMargins(8, 0, 0, 0);
    ui->lineEdit_communication_password->setTextMargins(8, 0, 0, 0);
    // With NoInsert, Enter in an editable combo box does not add the typed text to the list as a
    // new entry.
    ui->accountTypeComboBox->setInsertPolicy(QComboBox::NoInsert);
    ui->accountComboBox->setInsertPolicy(QComboBox::NoInsert);
    ui->comboBox_safetyType->setInsertPolicy(QComboBox::NoInsert);
    keyboardTarget = ui->lineEdit_password;
    // activated is emitted for a choice by the user only. The setEditText calls in this class
    // therefore do not come back into OnAccountChosen and reload a record.
    connect(ui->accountComboBox, QOverload<int>::of(&QComboBox::activated), this, &KZ_QLoginDialog::OnAccountChosen);
}

// Releases the keyboard object and overwrites the password copies before the members are
// destroyed. The form goes last because the earlier steps belong to a dialog that is still whole.
KZ_QLoginDialog::~KZ_QLoginDialog()
{
    for (int* id : {&tradeSpeedTimer, &progressTimer, &timeoutTimer, &routeTimer, &switchTimer, &marketStartTimer})
        stopTimer(*id);
    VirtualSafeKeyboardDeleteObject(keyboard);
    tradehub::wipe(loginPassword.data(), loginPassword.size());
    keyboardText.fill(QChar(0));   // the keys of the password
    delete ui;
}

HWND KZ_QLoginDialog::window() const
{
    // The const_cast is needed because handleOf takes a non-const widget, while this method is
    // used from code that only wants the handle as the receiver of answers.
    return win32::handleOf(const_cast<KZ_QLoginDialog*>(this));
}

QString KZ_QLoginDialog::AppPath(const QString& relative)
{
    return CLoginSettings::AppPath(relative);
}

int KZ_QLoginDialog::timerIdOf(LoginTimer timer) const
{
    switch (timer) {
    case LoginTimer::TradeSpeed:
        return tradeSpeedTimer;
    case LoginTimer::Progress:
        return progressTimer;
    case LoginTimer::Timeout:
        return timeoutTimer;
    case LoginTimer::Route:
        return routeTimer;
    case LoginTimer::Switch:
        return switchTimer;
    case LoginTimer::MarketStart:
        return marketStartTimer;
    }
    return 0;
}

// ---- mode check and set-up

int KZ_QLoginDialog::CheckLoginMode(int mode)
{
    // The order matters: ApplyLoginMode judges the rights from the configuration together with the
    // logged-in flags. A value other than 0 is returned before SetUpDialog, so the form is then
    // neither filled nor connected to any site.
    settings.ReadLoginConfig();
    ReadLoggedInAccounts();
    const int decided = ApplyLoginMode(mode);
    if (decided != 0)
        return decided;
    SetUpDialog();
    return 0;
}

// Sets the logged-in flags from all servers' records and never clears one. Only the first account
// of a record is looked at. For normal and credit accounts it is also copied, because the service
// and strategy logins refer to an account already logged in; futures and option accounts need just
// the flag.
void KZ_QLoginDialog::ReadLoggedInAccounts()
{
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr) == 0 && list) {
        for (int i = 0; i < count; ++i) {
            const CTZDCTradeServerAccountInfo& record = list[i];
            if (!record.accounts || record.accountCount < 1)
                continue;
            const auto* first = reinterpret_cast<const char*>(record.accounts);
            if (record.accountType == ACCOUNT_TYPE_NORMAL) {
                normalLoggedIn = true;
                std::memcpy(&normalAccount, first, sizeof normalAccount);
            } else if (record.accountType == ACCOUNT_TYPE_CREDIT) {
                creditLoggedIn = true;
                std::memcpy(&creditAccount, first, sizeof creditAccount);
            } else if (record.accountType == ACCOUNT_TYPE_FUTURES) {
                futuresLoggedIn = true;
            } else if (record.accountType == ACCOUNT_TYPE_OPTION) {
                optionLoggedIn = true;
            }
        }
    }
    // Reached on failure as well, so every path through this method hands the list back; the
    // account copies above must be complete by this point.
    TZ_DCTrade_ReleasePointer(list, true);
}

// Returns 0 to show the dialog, 1 when there is nothing left to log in, -2 when the right is
// missing, and LOGIN_MODE_REFUSED for asset management. For example LOGIN_CREDIT_STRATEGY sets
// fixedType to credit and loginSubMode to 2, skips the logged-in test because its row has a null
// pointer, and returns 0 if creditRight is set.
int KZ_QLoginDialog::ApplyLoginMode(int mode)
{
    struct ModeRow
    {
        int mode;
        int type;
        bool CLoginSettings::*right;
        bool KZ_QLoginDialog::*loggedIn;   // null: the dialog is shown anyway
        const char* missing;
        // 0 is the plain trade login, 1 the service login and 2 the strategy login;
        // SendLoginRequest picks the function and the record by it.
        int subMode;
    };
    static const ModeRow rows[] = {
        {LOGIN_NORMAL, ACCOUNT_TYPE_NORMAL, &CLoginSettings::stockRight, &KZ_QLoginDialog::normalLoggedIn,
         "您当前没有普通账户登录权限!", 0},
        {LOGIN_CREDIT, ACCOUNT_TYPE_CREDIT, &CLoginSettings::creditRight, &KZ_QLoginDialog::creditLoggedIn,
         "您当前没有信用账户登录权限!", 0},
        {LOGIN_FUTURES, ACCOUNT_TYPE_FUTURES, &CLoginSettings::futuresRight, &KZ_QLoginDialog::futuresLoggedIn,
         "您当前没有期货账户登录权限!", 0},
        {LOGIN_OPTION, ACCOUNT_TYPE_OPTION, &CLoginSettings::optionRight, &KZ_QLoginDialog::optionLoggedIn,
         "您当前没有期权账户登录权限!", 0},
        {LOGIN_ASSET_MGMT, ACCOUNT_TYPE_ASSET_MGMT, &CLoginSettings::assetRight, nullptr,
         "您当前没有资管账户登录权限!", 0},
        {LOGIN_NORMAL_SERVICE_A, ACCOUNT_TYPE_NORMAL, &CLoginSettings::stockRight, nullptr,
         "您当前没有普通账户登陆权限!", 1},
        {LOGIN_CREDIT_SERVICE_A, ACCOUNT_TYPE_CREDIT, &CLoginSettings::creditRight, nullptr,
         "您当前没有信用账户登陆权限!", 1},
        {LOGIN_NORMAL_STRATEGY, ACCOUNT_TYPE_NORMAL, &CLoginSettings::stockRight, nullptr,
         "您当前没有普通账户登陆权限!", 2},
        {LOGIN_CREDIT_STRATEGY, ACCOUNT_TYPE_CREDIT, &CLoginSettings::creditRight, nullptr,
         "您当前没有信用账户登陆权限!", 2},
    };
    // Reset on each call so that a value from an earlier mode does not survive when LOGIN_ANY or
    // an unlisted mode follows. fixedType 0 means the user may choose the type.
    fixedType = 0;
    loginSubMode = 0;
    if (mode == LOGIN_ANY) {
        if (normalLoggedIn && creditLoggedIn && futuresLoggedIn && optionLoggedIn) {
            LoginMessageBox::information(nullptr, text("所有类型账户均已登录!"));
            return 1;
        }
        if (!settings.stockRight && !settings.creditRight && !settings.futuresRight && !settings.optionRight) {
            LoginMessageBox::information(nullptr, text("您当前没有登录权限!"));
            return -2;
        }
        return 0;
    }
    for (const ModeRow& row : rows) {
        if (row.mode != mode)
            continue;
        fixedType = row.type;
        loginSubMode = row.subMode;
        // Tested before the right, so an account that is already logged in yields 1 without a
        // message even if the right is absent now.
        if (row.loggedIn && this->*row.loggedIn)
            return 1;
        if (!(settings.*row.right)) {
            LoginMessageBox::information(nullptr, text(row.missing));
            return -2;
        }
        if (mode == LOGIN_ASSET_MGMT) {
            // the back end has no login of its own for this kind: nothing could be sent
            LoginMessageBox::information(nullptr, text("暂不支持资管账户登录!"));
            return LOGIN_MODE_REFUSED;
        }
        return 0;
    }
    return 0;   // any other value: like mode 0 without its checks
}

void KZ_QLoginDialog::SetUpDialog()
{
    // Uses the rights and flags gathered by CheckLoginMode. Adding the first entry to the empty
    // list makes it current, which already runs the type slot and sets accountType.
    FillAccountTypes();
    // UniqueConnection keeps a second run of the set-up from connecting the signal twice, which
    // would handle each removal twice.
    connect(ui->accountComboBox, &RemovableComboBox::itemRemoved, this, &KZ_QLoginDialog::OnRemovedItemAcc,
            Qt::UniqueConnection);
    sites.LoadMarketSites(settings.siteFilePath);
    if (startupLogin) {
        sites.BuildMarketLists();
        // Without a preferred site the fastest one is still to be found, so only the speed test
        // runs and StartLogin makes the choice later. Otherwise the servers are created now,
        // provided the stock list has sites, and the timer watches the start site.
        if (sites.chooseFastestMarket && !sites.marketPreferredFound) {
            sites.SpeedTestMarketSites(window());
        } else if (!sites.stockList.servers.empty()) {
            sites.CreateMarketServers();
            // a start site that does not answer is left for the next one by the library
            startTimerOf(marketStartTimer, marketStartMs);
        }
    }
    sites.LoadTradeSites(settings.siteFilePath);
    // While this is set the type slot updates accountType but does not select sites. One
    // SelectTradeSites afterwards, with the final account type, replaces a selection and speed
    // test for each intermediate value.
    loadingAccounts = true;
    LoadRememberedAccounts();
    loadingAccounts = false;
    SelectTradeSites();
    // Started this early so that the hash is likely to be ready when the user has typed the
    // password; CheckAndFillLogin waits for it if it is not.
    ComputeClientDigest();
    FocusFirstEmptyField();
}

void KZ_QLoginDialog::FillAccountTypes()
{
    // in the order a trader knows them, not in the order of their characters
    const std::pair<int, bool> offered[] = {
        {ACCOUNT_TYPE_NORMAL, settings.stockRight && !normalLoggedIn},
        {ACCOUNT_TYPE_CREDIT, settings.creditRight && !creditLoggedIn},
        {ACCOUNT_TYPE_FUTURES, settings.futuresRight && !futuresLoggedIn},
        {ACCOUNT_TYPE_OPTION, settings.optionRight && !optionLoggedIn},
    };
    ui->accountTypeComboBox->clear();
    // With a fixed type the list holds that single entry and the rights are not consulted again,
    // as ApplyLoginMode has already checked them.
    if (fixedType != 0) {
        ui->accountTypeComboBox->addItem(typeText(fixedType));
        return;
    }
    for (const auto& type : offered) {
        if (type.second)
            ui->accountTypeComboBox->addItem(typeText(type.first));
    }
}

// Shows the type in the list without running the type slot, so that choosing the shown type
// from the list later still changes what is logged in.
void KZ_QLoginDialog::ShowTypeText(int type)
{
    // A type that is not in the list, for instance one already logged in, leaves the shown entry
    // as it is.
    QComboBox* combo = ui->accountTypeComboBox;
    const int index = combo->findText(typeText(type));
    if (index >= 0 && index != combo->currentIndex()) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
}

// The password is what is left to type once an account is filled in.
void KZ_QLoginDialog::FocusFirstEmptyField()
{
    if (ui->accountComboBox->currentText().isEmpty())
        ui->accountComboBox->setFocus(Qt::OtherFocusReason);
    else
        ui->lineEdit_password->setFocus(Qt::OtherFocusReason);
}

// A remembered account picked from the list brings its type, branch and verification along.
void KZ_QLoginDialog::OnAccountChosen(int index)
{
    // The key is built from type and account number together, so the same number remembered as a
    // normal and as a credit account leads to two different records. Comparing the displayed text
    // would not tell them apart.
    const QString key = ui->accountComboBox->keyAt(index);
    for (int i = 0; i < remembered.count(); ++i) {
        const RememberedAccountRecord& record = remembered.record(i);
        if (record.removed == '1'
            || CRememberedAccounts::keyOf(record.accountType, win32::fromGbk(record.account, sizeof record.account))
                != key)
            continue;
        ApplyChosenRecord(record);
        // The record may have changed accountType with the type signal blocked, so the sites have
        // to be selected here explicitly.
        SelectTradeSites();
        break;
    }
    FocusFirstEmptyField();
}

// ---- form and skins

void KZ_QLoginDialog::ApplySkins()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    resize(280, 441);
    const QString arrowNormal = AppPath("config/Skin/arrow_normal.png");
    const QString arrowHover = AppPath("config/Skin/arrow_hover.png");
    for (QComboBox* combo : {ui->accountTypeComboBox, ui->comboBox_safetyType}) {
        // The default delegate of a combo box ignores the item rules of a style sheet; this one
        // honours the height, hover and selected colours. The combo box does not take ownership of
        // a delegate, so it is made its parent.
        combo->setItemDelegate(new QStyledItemDelegate(combo));
        combo->setStyleSheet(QString(comboStyle).arg(arrowNormal, arrowHover, "12"));
    }
    ui->accountComboBox->setStyleSheet(QString(comboStyle).arg(arrowNormal, arrowHover, "12"));
    ui->accountComboBox->SetRemoveButtonStyle(
        QString(removeButtonStyle).arg(AppPath("config/Skin/close_normal.png"), AppPath("config/Skin/close_hover.png")));
    ui->lineEdit_password->setStyleSheet(passwordEditStyle);
    ui->lineEdit_communication_password->setStyleSheet(passwordEditStyle);
    SetButtonSkin(ui->pushButton_login, "config/Skin/btn_normal.png", "config/Skin/btn_hover.png",
                  "config/Skin/btn_click.png");
    for (QPushButton* keyboardButton : {ui->pushButton_KeyBoard, ui->pushButton_KeyBoard2})
        SetButtonSkin(keyboardButton, "config/Skin/keyboard_normal.png", "config/Skin/keyboard_hover.png",
                      "config/Skin/keyboard_hover.png");
    SetButtonSkin(ui->pushButton_minimize, "config/Skin/narrow_normal.png", "config/Skin/narrow_hover.png",
                  "config/Skin/narrow_hover.png");
    SetButtonSkin(ui->pushButton_close, "config/Skin/close_normal.png", "config/Skin/close_hover.png",
                  "config/Skin/close_hover.png");
    ui->pushButton_cancel->setStyleSheet(cancelStyle);
    QString versionPath;
    ui->label_version->setText(
        "V" + CLoginSettings::ReadIniValue(versionPath, "VerConfig", "SYSTEMVERSION", "SysVer", "1.0"));
    SetCheckBoxSkin(ui->CheckBox_hide_account, "config/Skin/checkbox_normal.png", "config/Skin/checkbox_hover.png",
                    "config/Skin/checkbox_selected.png");
    SetCheckBoxSkin(ui->CheckBox_remember_account, "config/Skin/checkbox_normal.png",
                    "config/Skin/checkbox_hover.png", "config/Skin/checkbox_selected.png");
    ui->labelErrorTip->setStyleSheet("color: red");
    ui->pushButton_communication_settings->setStyleSheet(linkStyle);
    ui->pushButton_online_service->setStyleSheet(linkStyle);
    ui->advertiseLabel->setPixmap(QPixmap(AppPath("config/Skin/advertise.png")));
    ui->icoLabel->setPixmap(QPixmap(AppPath("config/Skin/logo.png")));
}

void KZ_QLoginDialog::SetButtonSkin(QWidget* widget, const QString& normal, const QString& hover,
                                    const QString& pressed)
{
    widget->setStyleSheet(QString(buttonSkin).arg(AppPath(normal), AppPath(hover), AppPath(pressed)));
}

void KZ_QLoginDialog::SetCheckBoxSkin(QWidget* widget, const QString& normal, const QString& hover,
                                      const QString& selected)
{
    widget->setStyleSheet(QString(checkBoxSkin).arg(AppPath(normal), AppPath(hover), AppPath(selected)));
}

// Qt allows painting on a widget only during its paint event, which is why the frames are drawn
// from here. The event is then passed on, so the frame widget still does its own painting
// afterwards.
bool KZ_QLoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->frameOperation && event->type() == QEvent::Paint)
        paintFieldFrames();
    return QDialog::eventFilter(watched, event);
}

// The password edits have no border of their own: their rounded frames take in the
// keyboard buttons, as wide as the fields above them.
void KZ_QLoginDialog::paintFieldFrames()
{
    QPainter painter(ui->frameOperation);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor("#D2D2D4"), 2));
    painter.setBrush(Qt::NoBrush);
    const QLineEdit* password = ui->lineEdit_password;
    // The pen is 2 wide and half of it falls outside the outline, so the rectangle is pulled in by
    // 1 on each side to stay within the 30 high row.
    painter.drawRoundedRect(QRectF(password->x(), password->y(), ui->accountComboBox->width(), 30).adjusted(1, 1, -1, -1),
                            4, 4);
    const QLineEdit* communication = ui->lineEdit_communication_password;
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1 below.
    // With the field at x = 10 and a row ending at right = 209, the width is 209 - 10 + 1 = 200.
    const int rowRight = ui->horizontalLayout_communication->geometry().right();
    painter.drawRoundedRect(
        QRectF(communication->x(), communication->y(), rowRight - communication->x() + 1, 30).adjusted(1, 1, -1, -1),
        4, 4);
}

// Enter walks from type to account to password and starts the login from the password field only;
// from elsewhere it moves to the password. Keys are not passed to QDialog, whose own handling
// would close the dialog on Escape.
void KZ_QLoginDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;   // Escape included: the dialog stays open
    if (ui->accountTypeComboBox->hasFocus())
        ui->accountComboBox->setFocus();
    else if (ui->accountComboBox->hasFocus())
        ui->lineEdit_password->setFocus();
    else if (ui->lineEdit_password->hasFocus())
        StartLogin();
    else
        ui->lineEdit_password->setFocus();
}

// The window has no title bar, so the frame, the advertisement and the logo serve as handles to
// drag it. The click position is mapped into each handle because the handles can be nested at any
// depth.
void KZ_QLoginDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (QWidget* handle : {static_cast<QWidget*>(ui->frame), static_cast<QWidget*>(ui->advertiseLabel),
                            static_cast<QWidget*>(ui->icoLabel)}) {
        if (handle->rect().contains(handle->mapFrom(this, event->pos()))) {
            dragging = true;
            // Keeps the grabbed point under the cursor. Pressed at (500, 300) with the window at
            // (400, 250), the offset is (100, 50); moving the cursor to (520, 310) puts the window
            // at (420, 260).
            dragOffset = event->globalPos() - pos();
            return;
        }
    }
}

void KZ_QLoginDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging)
        move(event->globalPos() - dragOffset);
}

void KZ_QLoginDialog::mouseReleaseEvent(QMouseEvent* event)
{
    (void)event;
    dragging = false;
}

// Receives the answers posted to the window handle passed with each speed test and login request.
// What is not meant for this dialog goes on to QDialog.
bool KZ_QLoginDialog::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG" || !message)
        return QDialog::nativeEvent(eventType, message, result);
    const auto* msg = static_cast<const MSG*>(message);
    // wParam is a pointer only for the three answer messages. For the keyboard message it is a key
    // code, so head must not be dereferenced there.
    const auto* head = reinterpret_cast<const AnswerHead*>(msg->wParam);
    switch (msg->message) {
    case WM_TRADE_SPEED_RESULT:
        if (head)
            sites.OnTradeSpeedAnswer(*head);
        break;
    case WM_MARKET_SPEED_RESULT:
        if (head)
            sites.OnMarketSpeedAnswer(*head);
        break;
    case WM_LOGIN_ANSWER: {
        const bool handled = OnLoginAnswer(head);
        if (result)
            *result = handled ? 1 : 0;
        // False for an answer that belongs to another request, which leaves the message to the
        // normal processing.
        return handled;
    }
    case WM_SAFE_KEYBOARD:
        OnKeyboardMessage(msg->wParam, msg->lParam);
        return true;
    default:
        break;
    }
    return QDialog::nativeEvent(eventType, message, result);
}

// ---- slots

void KZ_QLoginDialog::on_pushButton_minimize_clicked()
{
    showMinimized();
}

void KZ_QLoginDialog::on_pushButton_close_clicked()
{
    // Set before reject so that a caller reading it after the dialog has ended sees the cancel;
    // OnLoginSuccess sets 1.
    result = 0;
    if (keyboardShown)
        closeKeyboard();
    reject();
}

void KZ_QLoginDialog::on_pushButton_cancel_clicked()
{
    on_pushButton_close_clicked();
}

// Turns the shown caption into accountType, which decides the sites and the login record.
// ShowTypeText blocks this slot and leaves accountType to its caller.
void KZ_QLoginDialog::on_accountTypeComboBox_currentIndexChanged(int index)
{
    if (index < 0)
        return;   // the list was cleared
    const int type = typeOfText(ui->accountTypeComboBox->itemText(index));
    if (type == 0) {
        LoginMessageBox::information(isVisible() ? this : nullptr, text("错误的账户类型，当前以普通账户登录！"));
        accountType = ACCOUNT_TYPE_NORMAL;
    } else {
        accountType = type;
    }
    if (!loadingAccounts)
        SelectTradeSites();
}

void KZ_QLoginDialog::on_CheckBox_hide_account_clicked(bool checked)
{
    // The typed account is saved before the mask overwrites the field, since the mask says nothing
    // about it; unchecking writes the saved text back.
    if (checked) {
        hiddenAccount = ui->accountComboBox->currentText();
        ui->accountComboBox->setEditText(maskText);
    } else {
        ui->accountComboBox->setEditText(hiddenAccount);
    }
}

void KZ_QLoginDialog::on_pushButton_login_clicked()
{
    StartLogin();
}

void KZ_QLoginDialog::on_pushButton_communication_settings_clicked()
{
    // The settings window may change the very sites these timers work on, so no probe, wait or
    // timeout may fire while it is open.
    for (int* id : {&tradeSpeedTimer, &routeTimer, &switchTimer, &timeoutTimer, &progressTimer, &marketStartTimer})
        stopTimer(*id);
    bool tradeChanged = false;
    bool marketChanged = false;
    bool reserved = false;
    // Any value other than 0 means nothing is to be applied. Otherwise the flags tell which site
    // lists changed, and only those are read again from the file.
    if (DoModalSetSiteWnd(accountType, fixedType, tradeChanged, marketChanged, reserved, this, startupLogin) != 0)
        return;
    if (tradeChanged) {
        sites.LoadTradeSites(settings.siteFilePath);
        SelectTradeSites();
    }
    if (marketChanged) {
        sites.LoadMarketSites(settings.siteFilePath);
        sites.BuildMarketLists();
        if (sites.chooseFastestMarket && !sites.marketPreferredFound)
            sites.SpeedTestMarketSites(window());
    }
}

void KZ_QLoginDialog::on_comboBoxcommunication_password_currentTextChanged(QString)
{
}

void KZ_QLoginDialog::on_CheckBox_remember_account_clicked(bool)
{
}

void KZ_QLoginDialog::on_pushButton_forgot_password_clicked()
{
}

void KZ_QLoginDialog::on_pushButton_online_service_clicked()
{
}

// ---- remembered accounts

void KZ_QLoginDialog::LoadRememberedAccounts()
{
    remembered.setPath(settings.accountFilePath);
    const int read = remembered.load();
    const QString damaged = remembered.takeDamageNotice();
    if (!damaged.isEmpty())
        LoginMessageBox::information(this, damaged);
    // Stays -1 when the file could not be read, is empty or has no path, and also when no record
    // suits. ApplyTypeDefault then supplies the type and the verification instead.
    int chosen = -1;
    if (read == 0 && remembered.count() >= 1 && !settings.accountFilePath.isEmpty()) {
        // A type is offered if the user has the right to it and is not yet logged in with it, the
        // same rule FillAccountTypes applies. The two must agree, or a record could be suggested
        // whose type is missing from the list.
        auto offered = [this](int type) {
            return (type == ACCOUNT_TYPE_NORMAL && settings.stockRight && !normalLoggedIn)
                || (type == ACCOUNT_TYPE_CREDIT && settings.creditRight && !creditLoggedIn)
                || (type == ACCOUNT_TYPE_FUTURES && settings.futuresRight && !futuresLoggedIn)
                || (type == ACCOUNT_TYPE_OPTION && settings.optionRight && !optionLoggedIn);
        };
        const CRememberedAccounts::Choice choice = remembered.choose(fixedType, offered);
        // The drop-down list is filled only when the type is free to choose; with a fixed type
        // just the chosen record is shown. Keys and displays are parallel lists, so entry i of one
        // belongs to entry i of the other.
        if (fixedType == 0) {
            QStringList keys;
            QStringList displays;
            for (const CRememberedAccounts::Entry& entry : choice.entries) {
                keys << entry.key;
                displays << entry.display;
            }
            ui->accountComboBox->SetItems(keys, displays);
        }
        chosen = choice.chosen;
    }
    if (chosen >= 0)
        ApplyChosenRecord(remembered.record(chosen));
    else
        ApplyTypeDefault();
}

void KZ_QLoginDialog::ApplyChosenRecord(const RememberedAccountRecord& record)
{
    ui->accountComboBox->setEditText(win32::fromGbk(record.account, sizeof record.account));
    verifyKind = record.verifyKind;
    branchText = win32::fromGbk(record.branch, sizeof record.branch);
    if (branchText.isEmpty())
        branchText = text("营业部号");
    // The kind 48 leads to the plain login step, 1 and 2 to the remembered step; any other value
    // leaves loginStep unchanged. SelectTradeSites, which the callers run afterwards, can still
    // set the step back to the plain login.
    if (verifyKind == 48)
        loginStep = LOGIN_STEP_LOGIN;
    else if (verifyKind == 1 || verifyKind == 2)
        loginStep = LOGIN_STEP_REMEMBERED;
    if (isTradeType(record.accountType))
        accountType = record.accountType;
    ShowTypeText(accountType);
    // The service and strategy logins work on an account that is already logged in, so its number
    // replaces the remembered one. OnServiceLoginAnswer looks the requested account up among these
    // same two copies.
    if (loginSubMode == 1 || loginSubMode == 2) {
        const CTZTradeAccount& loggedIn = fixedType == ACCOUNT_TYPE_NORMAL ? normalAccount : creditAccount;
        ui->accountComboBox->setEditText(win32::fromGbk(loggedIn.account, sizeof loggedIn.account));
    }
}

// Used when no remembered record applies. A fixed trade type wins; otherwise the first type with a
// right and no login is taken, so with normal already logged in and rights to credit and futures
// it becomes credit. If none qualifies, accountType keeps its value.
void KZ_QLoginDialog::ApplyTypeDefault()
{
    verifyKind = 48;
    loginStep = LOGIN_STEP_LOGIN;
    if (isTradeType(fixedType)) {
        accountType = fixedType;
    } else if (fixedType == 0) {
        const std::pair<int, bool> candidates[] = {
            {ACCOUNT_TYPE_NORMAL, settings.stockRight && !normalLoggedIn},
            {ACCOUNT_TYPE_CREDIT, settings.creditRight && !creditLoggedIn},
            {ACCOUNT_TYPE_FUTURES, settings.futuresRight && !futuresLoggedIn},
            {ACCOUNT_TYPE_OPTION, settings.optionRight && !optionLoggedIn},
        };
        for (const auto& candidate : candidates) {
            if (candidate.second) {
                accountType = candidate.first;
                break;
            }
        }
    }
    ShowTypeText(accountType);
}

void KZ_QLoginDialog::OnRemovedItemAcc(QString strItemText)
{
    // An entry that matches no record changes nothing, so the file is not written.
    if (!remembered.markRemoved(strItemText)) {
        login::log(3, "删除的账户[%s]不在账户记录中", strItemText.toUtf8().constData());
        return;
    }
    SaveRememberedAccounts(true);
}

void KZ_QLoginDialog::SaveRememberedAccounts(bool removal)
{
    // The file as it was is kept by a failed write; the user learns that this change of it is not.
    if (removal) {
        if (remembered.saveRemoval() != 0)
            LoginMessageBox::information(this, QString::fromUtf8(CRememberedAccounts::removalFailedText()));
        return;
    }
    // Uses requestAccount, the account the login was sent for, rather than the field. The callback
    // lets the saving code put a question to the user, so this call can wait for an answer.
    const int result = remembered.saveAfterLogin(
        requestAccount, accountType, ui->CheckBox_remember_account->isChecked(), branchText, verifyKind,
        [this](const QString& question) { return LoginMessageBox::question(this, question); });
    if (result != 0)
        LoginMessageBox::information(this, QString::fromUtf8(CRememberedAccounts::saveFailedText()));
}

// ---- site choice

void KZ_QLoginDialog::SelectTradeSites()
{
    // The old timer belongs to the previous selection. It is started again only if a speed test
    // was begun for the new one, and then repeats the test every 2000 ms.
    stopTimer(tradeSpeedTimer);
    if (sites.SelectTradeSites(accountType))
        loginStep = LOGIN_STEP_LOGIN;
    if (sites.SpeedTestTradeSites(window()))
        startTimerOf(tradeSpeedTimer, tradeSpeedMs);
}

// ---- timers

void KZ_QLoginDialog::stopTimer(int& id)
{
    if (id != 0)
        killTimer(id);
    // An id of 0 means "not running" throughout this class. Clearing it makes a second stop
    // harmless and keeps the killed id from matching in timerEvent.
    id = 0;
}

void KZ_QLoginDialog::startTimerOf(int& id, int ms)
{
    // Without stopping first, a restart would overwrite the id of a running timer, which could
    // then no longer be stopped or recognised.
    stopTimer(id);
    id = startTimer(ms, Qt::CoarseTimer);
}

void KZ_QLoginDialog::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    // Stopped timers hold 0, so an id of 0 would match the first stopped one in the chain below.
    if (id == 0)
        return;
    if (id == tradeSpeedTimer) {
        sites.SpeedTestTradeSites(window());
    } else if (id == routeTimer) {
        onRouteTick(routeTimer, true);
    } else if (id == switchTimer) {
        onRouteTick(switchTimer, false);
    } else if (id == timeoutTimer) {
        // The request itself is not withdrawn: sentKey stays as it is, so an answer that arrives
        // later still passes the check in OnLoginAnswer.
        stopTimer(timeoutTimer);
        stopTimer(progressTimer);
        showError(text("登录超时,请重新登录!"));
    } else if (id == progressTimer) {
        // Alternates between three and six dots on each tick, so the user can see that the wait
        // goes on.
        showError(text(progressCount % 2 == 0 ? "登录中..." : "登录中......"));
        ++progressCount;
    } else if (id == marketStartTimer) {
        QString told;
        // True means the check is finished and needs no further tick, with or without a text to
        // show; until then it is repeated every 500 ms.
        if (sites.CheckMarketStartSite(told)) {
            stopTimer(marketStartTimer);
            if (!told.isEmpty())
                showError(told);
        }
    }
}

// The routing and switching waits: the request goes out once the trade server is linked.
// After the routing probe no progress text and no time limit run.
void KZ_QLoginDialog::onRouteTick(int& id, bool stopAll)
{
    // Routing can be switched off by a new site choice while a wait is running; the pending
    // request is then dropped.
    if (!sites.autoRouting) {
        stopTimer(id);
        return;
    }
    int state = 0;
    // Not linked yet, or the state is unknown: the timer keeps running and asks again at the next
    // tick.
    if (TZ_DCTradeGetServerState(sites.tradeServerId, state) != 0 || state != TZDCTRADE_STATE_CONNECTED)
        return;
    SendLogin();
    stopTimer(id);
    // This has to follow SendLogin, which starts both timers. Stopped before it, they would run
    // again at once.
    if (stopAll) {
        stopTimer(progressTimer);
        stopTimer(timeoutTimer);
    }
}

// ---- the login

QString KZ_QLoginDialog::enteredAccount() const
{
    // While the mask is shown the saved account is returned. If the user has typed something else
    // over the mask, the typed text counts, even with the box still checked.
    const QString shown = ui->accountComboBox->currentText();
    if (ui->CheckBox_hide_account->isChecked() && shown == maskText)
        return hiddenAccount;   // the mask is never sent
    return shown;
}

void KZ_QLoginDialog::showError(const QString& error)
{
    ui->labelErrorTip->setText(error);
}

void KZ_QLoginDialog::showAnswerError(const char* gbkText, int maxBytes)
{
    // The text may fill its field without a terminating zero, so the search stops at maxBytes. The
    // length is in bytes: a Chinese character takes two in GBK, so a message of 30 such characters
    // has 60, exceeds 52 and is shown on two lines.
    const int length = static_cast<int>(strnlen(gbkText, static_cast<std::size_t>(maxBytes)));
    const bool wrap = length > 52;
    ui->labelErrorTip->setWordWrap(wrap);
    ui->labelErrorTip->setMaximumHeight(wrap ? 26 : 14);
    showError(win32::fromGbk(gbkText, length));
}

// Entry point for the button and the Enter key. With automatic routing the login takes two
// requests: a probe on a subsystem site asks where the account belongs, then the real login goes
// to that site. Service and strategy logins skip all this and are sent directly.
void KZ_QLoginDialog::StartLogin()
{
    if (loginSubMode == 0) {
        // the market lists exist only for the start-up login, which created the servers
        if (startupLogin && sites.chooseFastestMarket && !sites.marketPreferredFound
            && !sites.ChooseFastestMarketSite())
            LoginMessageBox::information(this, text("切换到最快行情站点失败！"));
        if (sites.autoRouting) {
            const bool credit = accountType == ACCOUNT_TYPE_CREDIT;
            const char* code = credit ? SubsystemNameTable::creditCode : SubsystemNameTable::defaultCode;
            if (!sites.SwitchToSubsystemSite(QString::fromLatin1(code), false)) {
                LoginMessageBox::information(
                    this, text(credit ? "切换到子系统两融站点失败！" : "切换到子系统1站点失败！"));
                return;
            }
            // Set before the timer starts, because it is copied into the request and later makes
            // OnTradeLoginAnswer read the answer as a route. routeTimer sends the probe once the
            // site is linked.
            loginStep = LOGIN_STEP_ROUTE_PROBE;
            startTimerOf(routeTimer, routeMs);
            return;
        }
    }
    SendLogin();
}

void KZ_QLoginDialog::SendLogin()
{
    if (keyboardShown)
        closeKeyboard();
    if (accountType == ACCOUNT_TYPE_ASSET_MGMT) {
        showError(text("暂不支持资管账户登录!"));
        return;
    }
    if (!CheckAndFillLogin())
        return;
    // The time limit and the progress text start only after the request is out. A failed check
    // returns before this point, so its error text is not replaced by progress started here.
    SendLoginRequest();
    startTimerOf(progressTimer, progressMs);
    startTimerOf(timeoutTimer, timeoutMs);
}

// Fills the request and returns true, or shows why it cannot and returns false with nothing to
// send. It needs a linked trade server and at least one account record from it, because the
// account kind in the request comes from the first record.
bool KZ_QLoginDialog::CheckAndFillLogin()
{
    const int serverId = sites.tradeServerId;
    int state = 0;
    if (serverId == -1 || TZ_DCTradeGetServerState(serverId, state) == -1 || state != TZDCTRADE_STATE_CONNECTED) {
        showError(text("网络未连接!"));
        return false;
    }
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, serverId, nullptr) == -1 || !list || count < 1) {
        TZ_DCTrade_ReleasePointer(list, true);
        showError(text("GetServerAccout失败!"));
        return false;
    }
    // Read before the list is released on the next line; list must not be used after that.
    const std::int64_t accountKind = CLoginRequest::accountKindOf(list[0].accountType);
    TZ_DCTrade_ReleasePointer(list, true);

    const QString account = enteredAccount();
    QString password = ui->lineEdit_password->text();
    const CLoginRequest::Check check = CLoginRequest::check(account, password);
    if (check != CLoginRequest::Check::Ok) {
        showError(CLoginRequest::checkText(check));
        return false;
    }
    // Overwritten before the new value is assigned, since a longer password may move the string to
    // new memory and leave the old characters in the freed block.
    tradehub::wipe(loginPassword.data(), loginPassword.size());
    QByteArray utf8 = password.toUtf8();
    loginPassword.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    tradehub::wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // Waits here until the background hash is finished, which can hold up the dialog if the login
    // comes very soon after the start.
    clientDigest = digest();
    request.fill(sites.futuresLogin, loginStep, verifyKind, accountKind, account, password, clientDigest);
    password.fill(QChar(0));
    // Kept apart from the field, which the user can edit while the answer is pending. The log, the
    // service answer, the saved records and the final notification all use this copy.
    requestAccount = account;
    return true;
}

void KZ_QLoginDialog::SendLoginRequest()
{
    if (accountType == ACCOUNT_TYPE_FUTURES) {
        char clientInfo[512] = {};
        TZ_DCTradeSetClientInfo(ACCOUNT_TYPE_FUTURES, clientInfo, 0);
    }
    int function = TRADE_FUNC_LOGIN;
    // The record pointer and size must describe the same structure as the function number, so the
    // three are always changed together. A futures site takes precedence over the service and
    // strategy modes.
    char* record = reinterpret_cast<char*>(&request.tradeRequest());
    int size = sizeof(TradeLoginRecord);
    ServiceLoginRecord service = request.serviceRecord();
    if (sites.futuresLogin) {
        function = TRADE_FUNC_FUTURES_LOGIN;
        record = reinterpret_cast<char*>(&request.futuresRequest());
        size = sizeof(FuturesLoginRecord);
    } else if (loginSubMode == 1 || loginSubMode == 2) {
        function = loginSubMode == 1 ? TRADE_FUNC_SERVICE_LOGIN : TRADE_FUNC_STRATEGY_LOGIN;
        record = reinterpret_cast<char*>(&service);
        size = sizeof service;
    }
    // Only the first of the five slots is used: one record of the given size. The remaining slots
    // stay zero.
    int counts[5] = {1, 0, 0, 0, 0};
    int sizes[5] = {size, 0, 0, 0, 0};
    const CTZTradeAccount account = zeroAccount();
    sentFunction = function;
    // The returned key and sentFunction together identify the answer. A new request replaces both,
    // so answers to an earlier one are ignored from then on.
    sentKey = CTZ_TradeManager::SendTradeRequest(sites.tradeServerId, window(), account, function, record, 1, 1,
                                                 WM_LOGIN_ANSWER, counts, 5, sizes, 5);
    login::log(2, "发送登录请求, 功能号[%d], 账号[%s], 请求号[%lld]", function, requestAccount.toUtf8().constData(),
               static_cast<long long>(sentKey));
    // The records hold the password, so they are cleared as soon as they have been sent. Sending
    // again therefore requires a new CheckAndFillLogin to fill them.
    request.wipe();
    tradehub::wipe(&service, sizeof service);
}

// Returns whether the answer was for this dialog. It must carry the function and the key of the
// last request, and a key of 0 or less matches nothing. A refusal ends the timers and shows the
// server's text; a success goes on by kind of login.
bool KZ_QLoginDialog::OnLoginAnswer(const AnswerHead* answer)
{
    if (!answer)
        return false;
    AnswerHead head;
    std::memcpy(&head, answer, sizeof head);
    if (head.id != sentFunction || head.requestKey != sentKey || sentKey <= 0) {
        login::log(3, "忽略非本次请求的登录应答, 功能号[%d], 请求号[%lld]", static_cast<int>(head.id),
                   static_cast<long long>(head.requestKey));
        return false;
    }
    if (head.result != 0) {
        showAnswerError(head.failText, sizeof head.failText);
        stopTimer(timeoutTimer);
        stopTimer(progressTimer);
        return true;
    }
    if (head.id == TRADE_FUNC_LOGIN || head.id == TRADE_FUNC_FUTURES_LOGIN)
        return OnTradeLoginAnswer(head);
    return OnServiceLoginAnswer(head);
}

// The same function number answers both the probe and the real login, and loginStep tells them
// apart. After a probe the site is switched and switchTimer sends the login; after a login the
// account is read, compared with the entered one and passed to OnLoginSuccess.
bool KZ_QLoginDialog::OnTradeLoginAnswer(const AnswerHead& head)
{
    const int serverId = sites.tradeServerId;
    const CTZTradeAccount none = zeroAccount();
    {
        AnswerBlock route;
        fetchBlock(route, serverId, none, head.id, LOGIN_PART_ROUTE, head.requestKey);
        if (loginStep == LOGIN_STEP_ROUTE_PROBE) {
            // The code may fill its field without a terminating zero, so its length is limited to
            // the size of the field. Without a route block it stays empty and the user is asked to
            // choose a site.
            const QString code = route.present()
                ? QString::fromLatin1(route.data + offsetof(LoginRouteAnswer, subsystem),
                                      static_cast<int>(strnlen(route.data + offsetof(LoginRouteAnswer, subsystem),
                                                               sizeof(LoginRouteAnswer::subsystem))))
                : QString();
            if (code.isEmpty() || !SubsystemNameTable::instance().contains(code)) {
                showError(text("获取账户所属交易中心信息异常，请手动选择站点登录！！"));
                return true;
            }
            if (!sites.SwitchToSubsystemSite(code, sites.chooseFastestTrade)) {
                showError(text("切换到账户所属交易中心站点失败！"));
                return true;
            }
            // Must change before the second request is sent. Left at the probe step, the next
            // answer would be read as a route again and the login would never finish.
            loginStep = LOGIN_STEP_LOGIN;
            startTimerOf(switchTimer, routeMs);
            return true;
        }
    }
    // Built from two answers: the branch part supplies branch and fund account, then the account
    // part, if present, overwrites the whole record. The branch part is thus the fallback when no
    // account record comes back.
    CTZTradeAccount account = zeroAccount();
    {
        AnswerBlock branch;
        fetchBlock(branch, serverId, none, head.id, LOGIN_PART_BRANCH, head.requestKey);
        if (branch.present()) {
            std::memcpy(account.branchNo, branch.data, 7);
            std::memcpy(account.fundAccount, branch.data + 24, 15);
        }
    }
    {
        AnswerBlock logged;
        fetchBlock(logged, serverId, none, head.id, LOGIN_PART_ACCOUNT, head.requestKey);
        if (logged.present())
            std::memcpy(&account, logged.data, sizeof account);
    }
    const QString fundAccount = win32::fromGbk(account.fundAccount, sizeof account.fundAccount);
    // Guards against finishing with another account, for example when the field was edited while
    // the answer was on its way. enteredAccount looks behind the mask, so a hidden account
    // compares correctly.
    if (enteredAccount() != fundAccount) {
        login::log(3, "登录应答的资金账号[%s]与输入的账号不符, 忽略", fundAccount.toUtf8().constData());
        return true;
    }
    OnLoginSuccess(account);
    return true;
}

// Finishes a service or strategy login. Its answer is fetched for the account already logged in,
// not for the empty one, so the requested number is first looked up among the copies made by
// ReadLoggedInAccounts.
bool KZ_QLoginDialog::OnServiceLoginAnswer(const AnswerHead& head)
{
    const CTZTradeAccount* account = nullptr;
    for (const CTZTradeAccount* candidate : {&normalAccount, &creditAccount}) {
        if (win32::fromGbk(candidate->account, sizeof candidate->account) == requestAccount) {
            account = candidate;
            break;
        }
    }
    // Returns true because the answer did belong to this dialog, even though the login failed.
    auto fail = [this](const char* error) {
        showError(text(error));
        stopTimer(timeoutTimer);
        stopTimer(progressTimer);
        return true;
    };
    if (!account)
        return fail("该账户尚未登录交易，请先登录交易账户!");
    AnswerBlock block;
    fetchBlock(block, sites.tradeServerId, *account, head.id, LOGIN_PART_ACCOUNT, head.requestKey);
    if (!block.present())
        return fail("登录策略服务失败，未收到登录应答!");
    // A zero byte means refused, with the reason in the same block. The text is shown while block
    // still owns the memory.
    if (block.data[offsetof(ServiceLoginAnswer, accepted)] == 0) {
        showAnswerError(block.data + offsetof(ServiceLoginAnswer, refusal), sizeof(ServiceLoginAnswer::refusal));
        stopTimer(timeoutTimer);
        stopTimer(progressTimer);
        return true;
    }
    hide();
    OnLoginSuccess(*account);
    return true;
}

// Common end of all logins: passes on the logged-in accounts, starts the automatic refresh, saves
// the remembered account and closes the dialog. The account comes by value because the refresh
// call takes a non-const pointer to it.
void KZ_QLoginDialog::OnLoginSuccess(CTZTradeAccount account)
{
    // The remember question below waits for the user: no time limit runs out meanwhile.
    stopTimer(timeoutTimer);
    stopTimer(progressTimer);
    CTZDCTradeServerAccountInfo* list = nullptr;
    int count = 0;
    if (TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr) == 0 && list) {
        for (int i = 0; i < count; ++i) {
            if (!list[i].accounts || list[i].accountCount < 1)
                continue;
            TZ_COMPOS_SetLoginAcount(&list[i]);
        }
    }
    TZ_DCTrade_ReleasePointer(list, true);
    std::vector<int> ids = autoRefreshIds(accountType);
    // Unused places stay 0, and the count passed below covers just the ids copied.
    int refresh[10] = {};
    std::copy(ids.begin(), ids.end(), refresh);
    TZ_DCTradeSetAutoMaintian(reinterpret_cast<char*>(&account), static_cast<TZDCTRADE_TYPE>(accountType), refresh,
                              static_cast<int>(ids.size()));
    if (fixedType == 0)
        TZ_OnSetLoginAccInfo(win32::toGbk(requestAccount).constData());
    SaveRememberedAccounts(false);
    result = 1;
    login::log(2, "账号[%s]登录成功", requestAccount.toUtf8().constData());
    if (accountType == ACCOUNT_TYPE_OPTION && settings.optionRiskTip == 1)
        hide();
    accept();
}

// Reading and hashing the whole program takes long enough to stall the dialog, and the
// program does not change while it runs: once per run, on a thread of its own.
void KZ_QLoginDialog::ComputeClientDigest()
{
    // Both the flag and the future are static, so several dialogs in one run share a single
    // calculation.
    static std::once_flag started;
    std::call_once(started, [] {
        // Taken on the calling thread and captured by value, so the background work uses no dialog
        // member and does not depend on the dialog still existing.
        const QString programPath = QCoreApplication::applicationFilePath();
        runDigest() = std::async(std::launch::async, [programPath] {
            QFile program(programPath);
            if (!program.open(QIODevice::ReadOnly)) {
                login::log(4, "读取程序文件失败, 客户端信息为空");
                return QString();
            }
            QByteArray bytes = program.readAll();
            // Carriage returns are removed before hashing, so the result differs from a plain MD5
            // of the file. An unreadable file gives an empty text and the login goes on with that.
            bytes.replace('\r', QByteArray());
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        }).share();
    });
}

std::shared_future<QString>& KZ_QLoginDialog::runDigest()
{
    static std::shared_future<QString> digest;
    return digest;
}

QString KZ_QLoginDialog::digest() const
{
    const std::shared_future<QString> digest = runDigest();
    // get() blocks until the background thread is done. A future that was never started is not
    // valid and yields an empty text, since get() must not be called on it.
    return digest.valid() ? digest.get() : QString();
}

// ---- the virtual keyboard

void KZ_QLoginDialog::on_pushButton_KeyBoard_clicked()
{
    toggleKeyboard(ui->lineEdit_password, true);
}

void KZ_QLoginDialog::on_pushButton_KeyBoard2_clicked()
{
    toggleKeyboard(ui->lineEdit_communication_password, false);
}

// The keys build on what the target shows, so that typed characters and another field's
// keys never mix into it.
void KZ_QLoginDialog::toggleKeyboard(QLineEdit* edit, bool clearText)
{
    // Either keyboard button flips the same state, so with the keyboard open a click on the other
    // field's button closes it.
    keyboardShown = !keyboardShown;
    ShowOrCloseKeyboard(keyboard, window(), keyboardShown);
    // The target changes only if the field did not have the focus. The password field is also
    // emptied then, but only when the keyboard is opening; the communication password keeps its
    // text.
    if (!edit->hasFocus()) {
        edit->setFocus();
        keyboardTarget = edit;
        if (clearText && keyboardShown) {
            keyboardText.clear();
            edit->clear();
        }
    }
    if (keyboardShown && keyboardTarget)
        keyboardText = keyboardTarget->text();
}

void KZ_QLoginDialog::closeKeyboard()
{
    keyboardShown = false;
    ShowOrCloseKeyboard(keyboard, 0, false);
}

// With lParam 1, the values 1 and 2 close the keyboard. With lParam 0, wParam is a character: 8
// deletes the last one, others are appended. From "12", the value 51 gives "123" and a following 8
// gives "12" again.
void KZ_QLoginDialog::OnKeyboardMessage(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 1 && (wParam == 1 || wParam == 2)) {
        closeKeyboard();
        return;
    }
    if (lParam != 0 || wParam == 0 || !keyboardTarget)
        return;
    keyboardTarget->setFocus();
    if (wParam == 8) {
        if (!keyboardText.isEmpty())
            keyboardText.chop(1);
    } else {
        keyboardText.append(QChar(static_cast<ushort>(wParam)));
    }
    // Replaces the whole field by the collected text, which is why toggleKeyboard has to load the
    // field's content into keyboardText when the keyboard opens.
    keyboardTarget->setText(keyboardText);
}
