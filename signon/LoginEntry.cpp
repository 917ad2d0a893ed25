#include "signon/LoginEntry.h"

#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* kLoginStyle =
    "QDialog#LoginDialog{background-color:rgb(8,55,96);}"
    "QLabel{color:rgb(156,208,255);font:14px \"微软雅黑\";}"
    "QLabel#loginTitle{color:white;font:bold 18px \"微软雅黑\";}"
    "QLineEdit{min-height:28px;padding-left:6px;border:1px solid rgb(34,112,173);"
    "background-color:rgb(14,45,78);color:white;font:14px \"微软雅黑\";}"
    "QPushButton{min-width:96px;min-height:30px;border:0;border-radius:2px;color:white;"
    "font:14px \"微软雅黑\";background-color:rgb(1,101,178);}"
    "QPushButton:hover{background-color:rgb(30,130,210);}"
    "QPushButton#pushButtonCancel{background-color:rgb(60,84,110);}";

// The dialog of an account login: account and password, login and cancel.
QDialog* buildLoginDialog(QLineEdit*& account)
{
    auto* dialog = new QDialog(nullptr);
    dialog->setObjectName("LoginDialog");
    dialog->setWindowTitle(QStringLiteral("用户登录"));
    dialog->setStyleSheet(kLoginStyle);
    dialog->setFixedSize(420, 260);

    auto* title = new QLabel(QStringLiteral("Sorvane 交易终端"), dialog);
    title->setObjectName("loginTitle");
    account = new QLineEdit(dialog);
    account->setObjectName("lineEditAccount");
    account->setPlaceholderText(QStringLiteral("请输入资金账号"));
    auto* password = new QLineEdit(dialog);
    password->setObjectName("lineEditPassword");
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("请输入交易密码"));

    auto* form = new QFormLayout;
    form->setSpacing(12);
    form->addRow(QStringLiteral("账号："), account);
    form->addRow(QStringLiteral("密码："), password);

    auto* login = new QPushButton(QStringLiteral("登录"), dialog);
    login->setObjectName("pushButtonLogin");
    login->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName("pushButtonCancel");
    QObject::connect(login, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(login);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(40, 24, 40, 24);
    layout->setSpacing(16);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return dialog;
}

} // namespace

int DoModalLoginWnd(void* parent, LoginMode mode, bool keepHookStopped)
{
    (void)parent;   // the dialog always runs without a parent
    TZ_RegistWnd_StartOrStopHook(false);
    QLineEdit* account = nullptr;
    QDialog* dialog = buildLoginDialog(account);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted && mode == LOGIN_ANY)
        TZ_OnSetLoginAccInfo(win32::toGbk(account->text()).constData());
    delete dialog;
    // an accepted dialog starts the hook with its result (1), any other end starts it anyway
    if (!keepHookStopped)
        TZ_RegistWnd_StartOrStopHook(true);
    return accepted ? 1 : 0;
}
