/*
 * A frameless top-level window that draws its own title bar and handles moving, resizing and
 * maximizing itself. A press changes nothing: the first mouse move with the left button held
 * chooses a resize at the border or a drag in the title strip and stores the starting point. Later
 * moves follow that choice until the release clears it. Merging back and closing are announced by
 * signals, so other code decides what happens to the page.
 */
#include "frame/CWidget.h"

#include "frame/AppConfig.h"
#include "frame/MouseTrace.h"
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

// The three places take the normal, hover and pressed image paths, in that order.
const char* kButtonStyle =
    "QPushButton{border-image: url(%1);}QPushButton:hover{border-image: url(%2);}"
    "QPushButton:pressed{border-image: url(%3);}";

} // namespace

CWidget::CWidget(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Without tracking, moves arrive only while a button is held and the border cursors would not
    // appear on hover. The title bar and its label need it too, because they cover part of the
    // window and pass their unhandled moves up to it.
    setMouseTracking(true);

    m_mainLayout = new QVBoxLayout(this);
    // The side margins keep the content off the left and right edges, so the window itself gets
    // the mouse there for resizing.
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
    // One call with three arguments replaces all places in a single pass, so a percent sign in a
    // path is not mistaken for a place to fill.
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
    // Falls back to the primary screen; with no screen at all the result is an empty rectangle.
    QScreen* holder = screen();
    if (!holder)
        holder = QGuiApplication::primaryScreen();
    return holder ? holder->availableGeometry() : QRect();
}

// Only records a position for a later restore and does not move the window. An 800 × 600 window on
// a 1920 × 1080 area starting at 0,0 is stored at 560,240.
void CWidget::storeCenteredGeometry()
{
    const QRect area = AvailableScreenRect();
    m_normalGeometry = QRect(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2,
                             width(), height());
}

// Adding the widget to the layout makes it a child of this window, which then deletes it along
// with itself. Null only clears the pointer.
void CWidget::setContentWidget(QWidget* widget)
{
    m_content = widget;
    if (!widget)
        return;
    m_mainLayout->addWidget(widget);
    widget->show();
}

void CWidget::showMax()
{
    if (isMaximized()) {
        showNormal();
        setGeometry(m_normalGeometry);
        SetButtonImages(m_maxButton, "Skin/Max_Normal.png", "Skin/Max_Hot.png", "Skin/Max_Pushed.png");
        return;
    }
    showMaximized();
    m_normalGeometry = geometry();
    // The available area leaves out the taskbar, which a frameless maximized window could
    // otherwise cover.
    setGeometry(AvailableScreenRect());
    SetButtonImages(m_maxButton, "Skin/Restore_Normal.png", "Skin/Restore_Hot.png", "Skin/Restore_Pushed.png");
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
    // Sent before the base class handles the event, so directly connected receivers run before the
    // close goes on.
    emit sig_delCurrWidget();
    QWidget::closeEvent(event);
}

void CWidget::paintEvent(QPaintEvent* event)
{
    (void)event;
    // The layout places the bar inside the side margins. It is stretched over the full width here,
    // so each repaint after a resize corrects it.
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
    // Both modes must end here; otherwise the window would go on following the mouse with no
    // button held.
    m_moving = false;
    m_resizeEdge = 0;
    setCursor(Qt::ArrowCursor);
}

void CWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A running resize or drag comes before the position tests, because a fast cursor may already
    // have left the border or the title strip.
    if (m_resizeEdge != 0) {
        // the cursor itself, not the event: a resize makes Qt send moves of its own
        ResizeByEdge(QCursor::pos());
        return;
    }
    if (m_moving) {
        // The offset is the point in the window where it was grabbed; subtracting it keeps that
        // point under the cursor.
        move(event->globalPos() - m_dragOffset);
        return;
    }
    TraceMouseMove(*this, *event);

    const QPoint p = event->pos();
    const bool leftHeld = event->buttons() & Qt::LeftButton;
    const QRect inner(kBorder, kBorder, width() - 2 * kBorder, height() - 2 * kBorder);
    // The border is tested before the title strip, so the topmost pixels resize the window and do
    // not drag it.
    if (rect().contains(p) && !inner.contains(p)) {
        const int edge = EdgeAt(p);
        SetCursorForEdge(edge);
        if (!leftHeld)
            return;
        // A maximized window is only restored by this move. No mode is set, so the next move with
        // the button held decides afresh from the new position.
        if (isMaximized()) {
            RestoreUnderCursor(event->globalPos());
            return;
        }
        // The starting point is kept in screen coordinates, since window coordinates shift once
        // the left or top edge moves. Only the size of the stored rectangle is used later.
        m_pressPos = event->globalPos();
        m_pressRect = rect();
        m_resizeEdge = edge;
        return;
    }
    if (QRect(0, 0, width(), kTitleHeight).contains(p)) {
        setCursor(Qt::ArrowCursor);
        if (!leftHeld)
            return;
        if (isMaximized()) {
            RestoreUnderCursor(event->globalPos());
            return;
        }
        m_dragOffset = p;
        m_moving = true;
        return;
    }
    setCursor(Qt::ArrowCursor);
    m_resizeEdge = 0;
    m_moving = false;
}

// Called only while maximized, so showMax takes its restoring branch. The window is then centred
// under the cursor: at x = 1000 and a width of 800 its left edge goes to 600, with the top 4
// pixels above the cursor.
void CWidget::RestoreUnderCursor(QPoint globalPos)
{
    showMax();
    move(globalPos.x() - width() / 2, globalPos.y() - 4);
}

// Edges are numbered clockwise from the top: 1 top, 2 top right, 3 right, and so on to 8 at the
// top left; 0 means no edge. ResizeByEdge and SetCursorForEdge depend on these numbers.
int CWidget::EdgeAt(QPoint p) const
{
    const int x = p.x();
    const int y = p.y();
    const int w = width();
    const int h = height();
    const bool left = x <= kBorder;
    const bool right = x >= w - kBorder;
    if (y <= kBorder)
        return left ? 8 : right ? 2 : 1;
    if (y >= h - kBorder)
        return left ? 6 : right ? 4 : 5;
    return left ? 7 : right ? 3 : 0;
}

void CWidget::SetCursorForEdge(int edge)
{
    // Opposite edges differ by 4 and share a cursor shape.
    switch (edge) {
    case 1:
    case 5:
        setCursor(Qt::SizeVerCursor);
        break;
    case 2:
    case 6:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case 3:
    case 7:
        setCursor(Qt::SizeHorCursor);
        break;
    case 4:
    case 8:
        setCursor(Qt::SizeFDiagCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

void CWidget::ResizeByEdge(QPoint globalPos)
{
    // Distances are measured from the start of the resize and applied to the starting size, so
    // rounding or skipped moves do not add up.
    const int dx = globalPos.x() - m_pressPos.x();
    const int dy = globalPos.y() - m_pressPos.y();
    const int w0 = m_pressRect.width();
    const int h0 = m_pressRect.height();
    const int x0 = m_pressPos.x();
    const int y0 = m_pressPos.y();
    // the size first, then the position, so that a moved edge follows the cursor
    switch (m_resizeEdge) {
    // Dragging the top edge from y = 100 to 80 on a window 600 high gives dy = -20: the height
    // becomes 620 and the top goes to 80.
    case 1:
        resize(width(), h0 - dy);
        move(x(), y0 + dy);
        break;
    case 2:
        resize(w0 + dx, h0 - dy);
        move(x(), y0 + dy);
        break;
    case 3:
        resize(w0 + dx, height());
        break;
    case 4:
        resize(w0 + dx, h0 + dy);
        break;
    case 5:
        resize(width(), h0 + dy);
        break;
    // The left edge follows the cursor while the bottom grows downwards, so x changes and y stays.
    case 6:
        resize(w0 - dx, h0 + dy);
        move(x0 + dx, y());
        break;
    case 7:
        resize(w0 - dx, height());
        move(x0 + dx, y());
        break;
    case 8:
        resize(w0 - dx, h0 - dy);
        move(x0 + dx, y0 + dy);
        break;
    default:
        break;
    }
}
