/*
 * Replaces the system frame of message boxes by working from outside through event filters,
 * without subclassing QMessageBox. An optional application-wide watcher spots new boxes and passes
 * them to decorate, which marks the box and attaches one shared filter. That filter then places
 * the title bar, centres the box and paints ground and border as the box's events arrive, and it
 * also handles drags on the bar. What is known about a single box is kept in dynamic properties on
 * the box; the drag state is shared, as one mouse drags one box at a time.
 */
#include "deskwidgets/MessageBoxFrame.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

const char* const kFramed = "tzFramed";        // flags set once
const char* const kTitleBar = "boxTitleBar";
const char* const kBaseTop = "tzBaseTopMargin";  // the box's own top margin, below the bar
const char* const kPlaced = "tzPlacedByUser";    // dragged: no more centring

const QColor kBorder(15, 67, 108);
// explicit enough to stand against a module's "*{background-color:white;color:black}"
const char* const kTitleStyle =
    "#boxTitleBar{background-color:rgb(1,101,178);}\n"
    "#boxTitleBar QLabel{color:white;background-color:transparent;font:14px \"微软雅黑\";padding-left:10px;}";

// Null for other objects and for a message box embedded in another widget, which needs no frame.
QMessageBox* boxOf(QObject* object)
{
    auto* box = qobject_cast<QMessageBox*>(object);
    return box && box->isWindow() ? box : nullptr;
}

} // namespace

MessageBoxFrame::MessageBoxFrame(QObject* parent, bool applicationWide)
    : QObject(parent), m_applicationWide(applicationWide)
{
}

MessageBoxFrame* MessageBoxFrame::boxFilter()
{
    // Created at the first decorated box as a child of qApp, so the application object must exist
    // by then.
    static MessageBoxFrame* filter = new MessageBoxFrame(qApp, false);
    return filter;
}

MessageBoxFrame* MessageBoxFrame::installForApplication()
{
    auto* watcher = new MessageBoxFrame(qApp, true);
    qApp->installEventFilter(watcher);
    return watcher;
}

void MessageBoxFrame::decorate(QMessageBox* box)
{
    if (!box || box->property(kFramed).toBool())
        return;
    // Marked before the changes below, so that an event they cause cannot frame the box a second
    // time.
    box->setProperty(kFramed, true);
    box->setWindowFlags(box->windowFlags() | Qt::FramelessWindowHint);
    // as the terminal's other frameless dialogs: on an X server without a window manager a
    // box of the plain visual stays black, one of the alpha visual is drawn; the filter paints
    // the ground itself
    box->setAttribute(Qt::WA_TranslucentBackground);
    box->installEventFilter(boxFilter());
}

void MessageBoxFrame::placeTitle(QMessageBox* box)
{
    // Runs at each show, resize and title change, so the bar is looked up first and built only
    // once.
    auto* bar = box->findChild<QWidget*>(kTitleBar, Qt::FindDirectChildrenOnly);
    if (!bar) {
        bar = new QWidget(box);
        bar->setObjectName(kTitleBar);
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(kTitleStyle);
        auto* text = new QLabel(bar);
        text->setObjectName("boxTitleText");
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(text);
        // Mouse events on the bar reach eventFilter through this; the label ignores presses, so
        // they pass on to the bar.
        bar->installEventFilter(this);
        bar->show();
    }
    bar->findChild<QLabel*>("boxTitleText")->setText(box->windowTitle());
    // One pixel in from the edges keeps the painted border visible: a box 300 wide gets a bar of
    // 298.
    bar->setGeometry(1, 1, box->width() - 2, TitleHeight);
    bar->raise();
    if (QLayout* layout = box->layout()) {
        QMargins margins = layout->contentsMargins();
        // The original margin is stored once and the new one is derived from it, so repeated calls
        // do not add up. With 9 stored, the top becomes 9 + 29 + 1 = 39 and stays 39.
        if (!box->property(kBaseTop).isValid())
            box->setProperty(kBaseTop, margins.top());
        const int top = box->property(kBaseTop).toInt() + TitleHeight + 1;
        // Changing margins invalidates the layout and may resize the box, which leads back here;
        // an unchanged value ends that cycle.
        if (margins.top() != top) {
            margins.setTop(top);
            layout->setContentsMargins(margins);
        }
    }
}

void MessageBoxFrame::centre(QMessageBox* box)
{
    if (box->property(kPlaced).toBool())
        return;
    QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : QApplication::activeWindow();
    // Without a visible owner the box keeps the position it has.
    if (!owner || owner == box || !owner->isVisible())
        return;
    const QRect over = owner->frameGeometry();
    // With the owner's centre at (500,400), a box of 300 by 160 moves to (350,320).
    box->move(over.center() - QPoint(box->width() / 2, box->height() / 2));
}

bool MessageBoxFrame::eventFilter(QObject* watched, QEvent* event)
{
    // the application-wide watcher frames each box when it first gets its title or is polished
    // before its native window exists, so that the frameless flag needs no new window
    if (m_applicationWide) {
        if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::Polish)
            if (QMessageBox* box = boxOf(watched))
                if (!box->testAttribute(Qt::WA_WState_Created))
                    decorate(box);
        // The watcher sees the events of all the application's objects, so it consumes none.
        return false;
    }

    if (watched->objectName() == QLatin1String(kTitleBar)) {
        auto* box = qobject_cast<QMessageBox*>(watched->parent());
        const QEvent::Type type = event->type();
        if (!box || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            m_dragging = mouse->button() == Qt::LeftButton;
            m_pressOffset = mouse->globalPos() - box->pos();
            // A left press is consumed and starts the drag; other buttons go on to the bar.
            return m_dragging;
        case QEvent::MouseMove:
            if (!m_dragging)
                return false;
            // Marks the box so that centre leaves it alone; otherwise the next resize or title
            // change would pull it back.
            box->setProperty(kPlaced, true);
            box->move(mouse->globalPos() - m_pressOffset);
            return true;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            return false;
        default:
            return false;
        }
    }

    QMessageBox* box = boxOf(watched);
    if (!box)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowTitleChange:
        placeTitle(box);
        centre(box);
        break;
    case QEvent::Resize:
        placeTitle(box);
        if (box->isVisible())
            centre(box);   // the box sets its size only as it shows
        break;
    case QEvent::Paint: {
        QPainter painter(box);
        painter.fillRect(box->rect(), box->palette().window());
        painter.setPen(kBorder);
        // A one-pixel pen draws one pixel past the rectangle's width and height, so 299 is passed
        // for a box 300 wide.
        painter.drawRect(box->rect().adjusted(0, 0, -1, -1));
        break;
    }
    default:
        break;
    }
    // The box still handles the event itself, so its own painting comes on top of the ground drawn
    // here.
    return false;
}
