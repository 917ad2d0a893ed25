#pragma once

class QMouseEvent;
class QWidget;

// The frame windows' trace of a mouse move over them (geometry and cursor), three lines at
// debug level in the category "frame.mouse", which is off unless the logging rules turn it
// on (QT_LOGGING_RULES="frame.mouse.debug=true"): a normal run's log is not flooded.
void TraceMouseMove(const QWidget& widget, const QMouseEvent& event);
