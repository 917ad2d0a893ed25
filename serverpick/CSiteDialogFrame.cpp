/*
 * Builds a borderless dialog from nested widgets: an outlined frame holds a title bar and, below
 * it, an empty body. A derived dialog first builds its form into the body, then has the form's
 * title and size carried over to the window. The title travels on as a window title change event,
 * which copies it to the label. Dragging works through an event filter on the title bar, which
 * keeps the grab point between press and release.
 */
#include "serverpick/CSiteDialogFrame.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Also counted in adoptForm's window height, so the form keeps its own size below the bar.
constexpr int titleBarHeight = 28;

// The selectors match the object names set in the constructor; a name changed on one side alone
// loses its styling.
const char* frameStyle =
    "QFrame#siteFrame{ background-color: rgb(236, 243, 246); border: 1px solid rgb(64, 96, 128); }\n"
    "QWidget#siteTitleBar{ background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
    "stop:0 rgb(54, 104, 150), stop:1 rgb(38, 80, 122)); }\n"
    "QLabel#siteTitleText{ color: white; font: bold 12px \"微软雅黑\"; background: transparent; }\n"
    "QToolButton#siteCloseButton{ color: white; border: none; background: transparent; font: 14px; }\n"
    "QToolButton#siteCloseButton:hover{ background-color: rgb(232, 17, 35); }\n";

} // namespace

CSiteDialogFrame::CSiteDialogFrame(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setStyleSheet(frameStyle);

    auto* frame = new QFrame(this);
    frame->setObjectName("siteFrame");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_titleBar = new QWidget(frame);
    m_titleBar->setObjectName("siteTitleBar");
    m_titleBar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar->setFixedHeight(titleBarHeight);
    // From here the bar's mouse events reach eventFilter before the bar itself.
    m_titleBar->installEventFilter(this);

    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName("siteTitleText");
    m_closeButton = new QToolButton(m_titleBar);
    m_closeButton->setObjectName("siteCloseButton");
    m_closeButton->setText(QString::fromUtf8("\u2715"));
    m_closeButton->setFixedSize(titleBarHeight + 6, titleBarHeight);
    // Keeps keyboard focus on the form's own controls.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    // close() sends a close event, so a derived dialog's closeEvent override runs for this button
    // too.
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);

    auto* titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(10, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->addWidget(m_titleLabel);
    titleLayout->addStretch();
    titleLayout->addWidget(m_closeButton);

    m_body = new QWidget(frame);
    m_body->setObjectName("siteBody");

    auto* layout = new QVBoxLayout(frame);
    // One pixel on each side keeps the frame's border visible; adoptForm adds the same two pixels
    // back.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_body, 1);
}

// Needs the form in the body already, since title and size are read from there. A form of 400 x
// 300 gives a window of 402 x 330: two border pixels each way plus the 28 of the bar.
void CSiteDialogFrame::adoptForm()
{
    setWindowTitle(m_body->windowTitle());
    const QSize formSize = m_body->size();
    // Bounded by the form's size, so that the minimum cannot push the window beyond the size set
    // next.
    m_body->setMinimumSize(m_body->minimumSizeHint().boundedTo(formSize));
    resize(formSize.width() + 2, formSize.height() + titleBarHeight + 2);
}

void CSiteDialogFrame::changeEvent(QEvent* event)
{
    // Change events can arrive while the constructor is still running and the label is null.
    if (event->type() == QEvent::WindowTitleChange && m_titleLabel)
        m_titleLabel->setText(windowTitle());
    QDialog::changeEvent(event);
}

// The title bar moves the window, as the system's would.
bool CSiteDialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_titleBar)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // With the window at (100, 200) and a press at (150, 210) the offset is (50, 10);
            // moving the cursor to (170, 215) then puts the window at (120, 205).
            m_dragOffset = mouse->globalPos() - frameGeometry().topLeft();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging)
            move(static_cast<QMouseEvent*>(event)->globalPos() - m_dragOffset);
        return true;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
