/*
 * Works out how much of a widget is visible by clipping it against each ancestor up to its window;
 * siblings lying on top are not considered.
 */
#include "platform/testkit/ShownArea.h"

#include <QWidget>
#include <algorithm>

namespace testkit {

QRect shownRect(const QWidget* w)
{
    const QWidget* window = w->window();
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
        shown &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
    return shown & window->rect();
}

int shownHeight(const QWidget* w)
{
    const QWidget* window = w->window();
    int top = w->mapTo(window, QPoint(0, 0)).y();
    int bottom = top + w->height();
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget()) {
        const int at = a->mapTo(window, QPoint(0, 0)).y();
        top = std::max(top, at);
        bottom = std::min(bottom, at + a->height());
    }
    // A widget from 80 to 120 in a window 100 high gives 100 - 80 = 20; one wholly outside gives a
    // negative span, held at 0.
    return std::max(0, std::min(bottom, window->height()) - std::max(top, 0));
}

bool shownWhole(const QWidget* w)
{
    return shownRect(w).size() == w->size();
}

} // namespace testkit
