/*
 * Shows a small frameless notice window through static calls, with one shared pointer to the
 * current one. ShowTip builds the window when there is none, then replaces its text, places it and
 * shows it, so repeated calls update the same window. HideTip, which the window's own close button
 * also calls, lets go of the pointer before closing. The window deletes itself after closing, and
 * the next ShowTip builds a new one with a fresh count.
 */
#include "frame/DesktopTip.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

DesktopTip* tipInstance = nullptr;

const char* kTipStyle =
    "QLabel{font: 15px \"宋体\";}"
    "#titleArea{background-color: rgba(126,166,226,230); border: 1px solid black; border-bottom: 0;}"
    "#contentLabel{border: 1px solid black; border-top: 0; background-color: qlineargradient(spread:pad,"
    " x1:0, y1:0, x2:0, y2:1, stop:0 rgba(205, 220, 240, 230), stop:1 rgba(126, 166, 226, 230));"
    " padding: 6px 30px;}"
    "#btnClose{background-color: transparent; border: 1px solid rgb(205,220,240); font: 14px \"宋体\";}"
    "#btnClose:hover{border: 1px solid black; background-color: rgba(130,170,240,230);}";

} // namespace

DesktopTip::DesktopTip() : QWidget(nullptr)
{
    setObjectName("DesktopTip");
    setWindowTitle("DesktopTip");
    setWindowFlags(Qt::FramelessWindowHint | Qt::ToolTip);
    // The style sheet's colours have an alpha of 230; without this attribute the desktop would not
    // show through them.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // The fixed size makes width() and height() right before the first show(), when ShowTip
    // already uses them to place the tip.
    setFixedSize(310, 213);

    auto* titleArea = new QWidget(this);
    titleArea->setObjectName("titleArea");
    titleArea->setFixedHeight(28);
    titleArea->setAttribute(Qt::WA_StyledBackground);
    auto* title = new QLabel(QCoreApplication::translate("DesktopTip", "Sorvane"), titleArea);
    title->setObjectName("titleLabel");
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* close = new QPushButton(QCoreApplication::translate("DesktopTip", "关闭"), titleArea);
    close->setObjectName("btnClose");
    close->setFixedSize(50, 20);
    connect(close, &QPushButton::clicked, this, []() { DesktopTip::HideTip(); });
    auto* titleLayout = new QHBoxLayout(titleArea);
    titleLayout->setSpacing(5);
    titleLayout->setContentsMargins(5, 0, 10, 0);
    titleLayout->addWidget(title);
    titleLayout->addWidget(close);

    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName("contentLabel");
    m_contentLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleArea);
    layout->addWidget(m_contentLabel);
    setStyleSheet(kTipStyle);
}

DesktopTip::~DesktopTip()
{
    // HideTip may have dropped this tip and ShowTip made a new one since; the comparison keeps a
    // late deletion from clearing the newer pointer.
    if (tipInstance == this)
        tipInstance = nullptr;
    qDebug() << "delete DesktopTip";
}

DesktopTip* DesktopTip::instance()
{
    return tipInstance;
}

void DesktopTip::ShowTip(const QStringList& lines)
{
    if (!tipInstance)
        tipInstance = new DesktopTip();
    QString text = "<p style='line-height:120%'>";
    // Lines "A", empty and "B" give A and B on two rows with no gap; an empty list still shows a
    // tip, without text.
    for (const QString& line : lines) {
        if (!line.isEmpty())
            text += line + "<br>";
    }
    text += "</p>";
    tipInstance->m_contentLabel->setText(text);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        tipInstance->move(area.width() - tipInstance->width(), area.height() - tipInstance->height());
    }
    tipInstance->show();
    ++tipInstance->m_showCount;
}

void DesktopTip::HideTip()
{
    if (!tipInstance)
        return;
    DesktopTip* tip = tipInstance;
    // Cleared before close() because delete-on-close deletes the tip later: a ShowTip in between
    // must build a new window, not reuse the one about to go.
    tipInstance = nullptr;
    tip->close();
}

QString DesktopTip::contentText() const
{
    return m_contentLabel->text();
}
