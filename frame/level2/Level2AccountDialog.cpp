/*
 * Asks for a phone number of exactly 11 digits and hands it on by signal. The validator keeps
 * other characters out while typing, the text length switches the login button, and onLogin checks
 * the length once more before it closes the dialog and emits loginRequested. The dialog neither
 * saves nor sends the number itself, and reset() prepares it for another login.
 */
#include "frame/level2/Level2AccountDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const char* kDialogStyle =
    "QDialog{background-color: white;}"
    "QLabel{font: 14px \"微软雅黑\"; color: #333333;}"
    "QLabel#labelHint{font-size: 12px; color: #8e99ac;}"
    "QLineEdit{font: 14px \"微软雅黑\"; border: 1px solid #d6dce6; border-radius: 2px; padding: 4px 6px;}"
    "QPushButton{font: 14px \"微软雅黑\"; border: 0; border-radius: 2px; min-width: 80px; min-height: 28px;}"
    "QPushButton#pushButtonLogin{background-color: #3685ed; color: white;}"
    "QPushButton#pushButtonLogin:disabled{background-color: #a9c8f5;}"
    "QPushButton#pushButtonCancel{background-color: #eef1f5; color: #333333;}";

} // namespace

Level2AccountDialog::Level2AccountDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("Level2AccountDialog");
    setWindowTitle(QStringLiteral("Level2会员登录"));
    setStyleSheet(kDialogStyle);

    auto* title = new QLabel(QStringLiteral("手机号："), this);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName("lineEditPhone");
    m_phone->setPlaceholderText(QStringLiteral("请输入会员手机号"));
    // Zero to 11 digits are allowed so that the field can be cleared and typed into; the length
    // checks demand the full number.
    m_phone->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,11}"), m_phone));
    auto* hint = new QLabel(QStringLiteral("登录后以该手机号进行Level2鉴权"), this);
    hint->setObjectName("labelHint");
    m_login = new QPushButton(QStringLiteral("登录"), this);
    m_login->setObjectName("pushButtonLogin");
    // textChanged has not fired yet for the empty field, so the button must start disabled.
    m_login->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName("pushButtonCancel");

    auto* row = new QHBoxLayout;
    row->addWidget(title);
    row->addWidget(m_phone, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addLayout(row);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    resize(360, 150);

    connect(m_phone, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_login->setEnabled(text.length() == 11); });
    connect(m_login, &QPushButton::clicked, this, &Level2AccountDialog::onLogin);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Level2AccountDialog::reset()
{
    // Clearing a filled field fires textChanged, which disables the login button again.
    m_phone->clear();
}

void Level2AccountDialog::onLogin()
{
    const QString phone = m_phone->text();
    if (phone.length() != 11)
        return;
    // Closed before the signal, so that a message box opened by the receiver does not meet a
    // dialog still open. The number was copied above, so the receiver may call reset().
    accept();
    emit loginRequested(phone);
}
