/*
 * Centres a box over its owner's window, or on the screen, in a zero-delay timer that runs once
 * control is back in an event loop. The work is deferred because the box's frame size is read at
 * that moment.
 */
#include "viewkit/dialogs/OwnerPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

void centre(QWidget& box, const QWidget* owner)
{
    const QWidget* window = owner ? owner->window() : nullptr;
    QScreen* screen = window && window->isVisible() ? window->screen() : box.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QPoint middle = window && window->isVisible() ? window->frameGeometry().center() : area.center();
    const QSize size = box.frameGeometry().size();
    QPoint corner(middle.x() - size.width() / 2, middle.y() - size.height() / 2);
    if (!area.isEmpty()) {
        // On an area from 0 to 1919, a box 400 wide can start at 1520 at most. For a box wider
        // than the area, std::max keeps the clamp bounds in order and the left edge visible.
        corner.setX(std::clamp(corner.x(), area.left(), std::max(area.left(), area.right() - size.width() + 1)));
        corner.setY(std::clamp(corner.y(), area.top(), std::max(area.top(), area.bottom() - size.height() + 1)));
    }
    if (corner != box.frameGeometry().topLeft())
        box.move(corner);
}

} // namespace

void OwnerPlacement::CentreWhenShown(QWidget& box, const QWidget* owner)
{
    // the first pass of the box's own event loop: shown, laid out, its size settled
    QTimer::singleShot(0, &box, [target = QPointer<QWidget>(&box), watched = QPointer<const QWidget>(owner)]() {
        // Either widget may be gone by now; a lost owner falls back to the screen.
        if (target && target->isVisible())
            centre(*target, watched.data());
    });
}

