#include "deskwidgets/TZQBiz_MessageBoxDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* kBoxStyle =
    "TZQBiz_MessageBoxDlg{background-color:#f0f0f0;border:1px solid #0c3d66;}"
    "#titleArea{background-color:rgb(8,55,96);}"
    "#titleLabel{color:white;font:14px \"微软雅黑\";padding-left:10px;}"
    "#labelShow{font:14px \"微软雅黑\";color:#333333;}"
    "QPushButton{min-width:72px;min-height:26px;font:13px \"微软雅黑\";color:white;"
    "background-color:rgb(1,101,178);border:0;border-radius:2px;}"
    "QPushButton:hover{background-color:rgb(30,130,210);}"
    "QPushButton#pushButtonCancel{background-color:#a0a8b4;}"
    "QPushButton#pushButtonCancel:hover{background-color:#b8c0cc;}";

} // namespace

TZQBiz_MessageBoxDlg::TZQBiz_MessageBoxDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("TZQBiz_MessageBoxDlg");
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Dialog);
    setAttribute(Qt::WA_StyledBackground);

    m_titleArea = new QWidget(this);
    m_titleArea->setObjectName("titleArea");
    m_titleArea->setFixedHeight(30);
    m_titleArea->setAttribute(Qt::WA_StyledBackground);
    m_titleLabel = new QLabel(m_titleArea);
    m_titleLabel->setObjectName("titleLabel");
    auto* titleLayout = new QHBoxLayout(m_titleArea);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(m_titleLabel);

    m_labelShow = new QLabel(this);
    m_labelShow->setObjectName("labelShow");
    m_labelShow->setWordWrap(true);
    m_labelShow->setAlignment(Qt::AlignCenter);

    m_pushButtonOk = new QPushButton(QStringLiteral("确定"), this);
    m_pushButtonOk->setObjectName("pushButtonOk");
    m_pushButtonOk->setDefault(true);
    m_pushButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    m_pushButtonCancel->setObjectName("pushButtonCancel");
    connect(m_pushButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 6, 10, 10);
    buttons->setSpacing(16);
    buttons->addStretch(1);
    buttons->addWidget(m_pushButtonOk);
    buttons->addWidget(m_pushButtonCancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_titleArea);
    layout->addWidget(m_labelShow, 1);
    layout->addLayout(buttons);

    setStyleSheet(kBoxStyle);
    setFixedSize(320, 220);
    SetShowLabelPadding(0, 0, 0, 65);
}

TZQBiz_MessageBoxDlg::~TZQBiz_MessageBoxDlg() = default;

void TZQBiz_MessageBoxDlg::SetWndSize(int width, int height)
{
    setFixedSize(width, height);
}

void TZQBiz_MessageBoxDlg::SetShowLabelPadding(int top, int right, int bottom, int left)
{
    m_padding = QString("padding:%1px %2px %3px %4px").arg(top).arg(right).arg(bottom).arg(left);
    ApplyLabelStyle();
}

void TZQBiz_MessageBoxDlg::SetShowLabelBkColor(QColor colour)
{
    m_colour = colour;
    m_customColour = true;
    ApplyLabelStyle();
}

void TZQBiz_MessageBoxDlg::SetShowButtonText(QString okText, QString cancelText)
{
    m_pushButtonOk->setText(okText.isEmpty() ? QStringLiteral("确定") : okText);
    m_pushButtonCancel->setText(cancelText);
    m_pushButtonCancel->setVisible(!cancelText.isEmpty());
}

int TZQBiz_MessageBoxDlg::ShowMessage(QString text, QString title, int kind, int mode)
{
    (void)mode;   // the price-limit note of the STAR market is not part of this box yet
    m_titleLabel->setText(title);
    setWindowTitle(title);
    m_labelShow->setText(text);
    if (!m_customColour) {
        static const QColor byKind[] = {QColor(174, 221, 129), QColor(249, 205, 173), QColor(205, 179, 128)};
        m_colour = (kind >= 0 && kind <= 2) ? byKind[kind] : byKind[0];
    }
    ApplyLabelStyle();
    return 0;
}

QString TZQBiz_MessageBoxDlg::titleText() const
{
    return m_titleLabel->text();
}

QString TZQBiz_MessageBoxDlg::messageText() const
{
    return m_labelShow->text();
}

QString TZQBiz_MessageBoxDlg::labelStyleSheet() const
{
    return m_labelShow->styleSheet();
}

void TZQBiz_MessageBoxDlg::ApplyLabelStyle()
{
    QString style = m_padding + ";";
    if (m_colour.isValid())
        style += QString("background-color:rgba(%1,%2,%3,%4);")
                     .arg(m_colour.red()).arg(m_colour.green()).arg(m_colour.blue()).arg(m_colour.alpha());
    m_labelShow->setStyleSheet(style);
}

void TZQBiz_MessageBoxDlg::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->pos();
    m_dragging = event->pos().y() < m_titleArea->height();
    QDialog::mousePressEvent(event);
}

void TZQBiz_MessageBoxDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    move(event->globalPos() - m_pressPos);
}

void TZQBiz_MessageBoxDlg::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
