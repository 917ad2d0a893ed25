/*
 * Builds a frameless window with its own title bar around one page and hands moving, resizing and
 * maximising to FramelessWindowMouse. Mouse events go to m_mouse, while the maximise button and
 * the callback given to m_mouse both end in showMax, which keeps the button's images in step with
 * the state. The window does not decide the page's fate: it emits a signal when it closes or is to
 * be merged back, and the receiver deals with the page before the window is deleted.
 */
#include "frame/window/CWidget.h"

#include "frame/startup/AppConfig.h"
#include "frame/window/MouseTrace.h"
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// While the button is held down under the cursor, both the hover and the pressed rule match. The
// later rule wins, so pressed must stay last.
const char* kButtonStyle =
    "QPushButton{border-image: url(%1);}QPushButton:hover{border-image: url(%2);}"
    "QPushButton:pressed{border-image: url(%3);}";

} // namespace

// The callback uses m_maxButton through showMax, so it must not run before the body has created
// the buttons.
CWidget::CWidget(QWidget* parent)
    : QWidget(parent), m_mouse(*this, kBorder, kTitleHeight, [this]() { showMax(); })
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Without tracking, Qt sends moves only while a button is held. It is set per widget, so the
    // title bar and the label need it too for hovering over them to reach this window.
    setMouseTracking(true);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(5, 0, 5, 0);
    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName("titleBar");
    m_titleBar->setFixedHeight(kTitleHeight);
    m_titleBar->setMouseTracking(true);

    m_minButton = new QPushButton(m_titleBar);
    m_minButton->setObjectName("minButton");
    m_minButton->setToolTip(QStringLiteral("最小化"));
    SetButtonImages(m_minButton, "Skin/Min_Normal.png", "Skin/Min_Hot.png", "Skin/Min_Pushed.png");
    m_minButton->setFixedSize(18, 12);
    connect(m_minButton, &QPushButton::clicked, this, &CWidget::showMin);
    m_maxButton = new QPushButton(m_titleBar);
    m_maxButton->setObjectName("maxButton");
    m_maxButton->setToolTip(QStringLiteral("最大化/还原"));
    SetButtonImages(m_maxButton, "Skin/Max_Normal.png", "Skin/Max_Hot.png", "Skin/Max_Pushed.png");
    m_maxButton->setFixedSize(18, 12);
    connect(m_maxButton, &QPushButton::clicked, this, &CWidget::showMax);
    m_backButton = new QPushButton(m_titleBar);
    m_backButton->setObjectName("backButton");
    m_backButton->setToolTip(QStringLiteral("合并到主窗口"));
    SetButtonImages(m_backButton, "Skin/ScrollBottom.png", "Skin/ScrollBottom.png", "Skin/ScrollBottom.png");
    m_backButton->setFixedSize(12, 12);
    connect(m_backButton, &QPushButton::clicked, this, &CWidget::backupToMain);

    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName("titleLabel");
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(14);
    m_titleLabel->setFont(font);
    m_titleLabel->setStyleSheet("color:white;");
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_titleLabel->setFixedSize(200, 19);
    m_titleLabel->setMouseTracking(true);

    m_titleLayout = new QHBoxLayout(m_titleBar);
    m_titleLayout->setContentsMargins(15, 5, 15, 0);
    m_titleLayout->setSpacing(8);
    m_titleLayout->addWidget(m_titleLabel);
    m_titleLayout->addStretch();
    m_titleLayout->addWidget(m_minButton);
    m_titleLayout->addWidget(m_maxButton);
    m_titleLayout->addWidget(m_backButton);
    m_mainLayout->addWidget(m_titleBar);
}

void CWidget::SetButtonImages(QPushButton* button, const char* normal, const char* hover, const char* pressed)
{
    // One arg call with three texts fills the places in a single pass, so a path that itself
    // contains %2 is not filled in again.
    button->setStyleSheet(QString(kButtonStyle).arg(GetAppFilePath(normal), GetAppFilePath(hover),
                                                    GetAppFilePath(pressed)));
}

void CWidget::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_titleLabel->setText(title);
}

QRect CWidget::AvailableScreenRect() const
{
    return FramelessWindowMouse::availableArea(*this);
}

void CWidget::storeCenteredGeometry()
{
    const QRect area = AvailableScreenRect();
    // Only the stored rectangle changes, the window stays where it is. A 1200 by 900 window in a
    // 1920 by 1040 area at (0, 0) gives left 360 and top 70.
    m_normalGeometry = QRect(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2,
                             width(), height());
}

// Adding the page to the layout makes it a child of this window, so it would be deleted along with
// it. Passing null only forgets the page: the caller must give it another parent before this
// window goes.
void CWidget::setContentWidget(QWidget* widget)
{
    m_content = widget;
    if (!widget)
        return;
    m_mainLayout->addWidget(widget);
    // A page taken out of a tab widget may still be hidden, and changing its parent does not show
    // it.
    widget->show();
}

void CWidget::showMax()
{
    // True means the window has just been maximised, so the button now offers to restore it.
    if (FramelessWindowMouse::toggleMaximised(*this, m_normalGeometry))
        SetButtonImages(m_maxButton, "Skin/Restore_Normal.png", "Skin/Restore_Hot.png", "Skin/Restore_Pushed.png");
    else
        SetButtonImages(m_maxButton, "Skin/Max_Normal.png", "Skin/Max_Hot.png", "Skin/Max_Pushed.png");
}

void CWidget::showMin()
{
    showMinimized();
}

void CWidget::backupToMain()
{
    // the tab host takes the page back as a tab and deletes this window
    emit sig_doubleClickedTitleBar();
}

void CWidget::closeEvent(QCloseEvent* event)
{
    // Emitted before the base handling, while the window and its page still exist, so that the
    // receiver can still ask for contentWidget.
    emit sig_delCurrWidget();
    QWidget::closeEvent(event);
}

void CWidget::paintEvent(QPaintEvent* event)
{
    (void)event;
    // The layout keeps the title bar inside the 5-pixel side margins, 1190 wide in a 1200-pixel
    // window; this stretches it over the full width. Setting an unchanged geometry does nothing,
    // so painting does not trigger itself.
    m_titleBar->setGeometry(0, 0, width(), kTitleHeight);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(8, 55, 96));
}

void CWidget::mousePressEvent(QMouseEvent* event)
{
    // moves and resizes start on the first move with the left button held
    event->accept();
}

void CWidget::mouseReleaseEvent(QMouseEvent* event)
{
    (void)event;
    // The button is not looked at: releasing any of them ends a move or resize.
    m_mouse.release();
}

void CWidget::mouseMoveEvent(QMouseEvent* event)
{
    // This tests the state left by the previous event, so it has to come before mouseMove changes
    // it.
    if (m_mouse.resizeEdge() == EdgeNone && !m_mouse.isMoving())
        TraceMouseMove(*this, *event);
    m_mouse.mouseMove(*event);
}

int CWidget::EdgeAt(QPoint p) const
{
    // Works from the current size and leaves the resize state of m_mouse alone. In a 1200 by 900
    // window, (0, 0) is the top left corner, edge 8.
    return FramelessWindowMouse::edgeAt(p, size(), kBorder);
}
