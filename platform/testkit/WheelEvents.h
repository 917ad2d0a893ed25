#pragma once

class QWidget;

namespace testkit {

// Turns the mouse wheel by steps notches (negative: toward the user) over the widget's centre,
// as the window system delivers it: a wheel the widget does not take goes on to its parents.
void wheel(QWidget* target, int steps);

} // namespace testkit
