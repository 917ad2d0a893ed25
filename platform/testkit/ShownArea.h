#pragma once

#include <QRect>

class QWidget;

namespace testkit {

// The part of w that its ancestors leave on screen, in the coordinates of its window.
QRect shownRect(const QWidget* w);

// How much of w's height its ancestors leave on screen, wherever it lies sideways (a row
// that scrolls sideways may hold it out of view, to be scrolled to).
int shownHeight(const QWidget* w);

// w is shown whole: nothing of it is cut off by its ancestors or its window.
bool shownWhole(const QWidget* w);

} // namespace testkit
