/*
 * Logs the position and size of a widget and the cursor position of one mouse move, leaving widget
 * and event unchanged.
 */
#include "frame/window/MouseTrace.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcFrameMouse, "frame.mouse", QtWarningMsg)
}

void TraceMouseMove(const QWidget& widget, const QMouseEvent& event)
{
    // Leaves before the geometry is read, because mouse moves come in quick succession.
    if (!lcFrameMouse().isDebugEnabled())
        return;
    const QRect rect = widget.rect();
    qCDebug(lcFrameMouse) << "thisinfo" << widget.x() << widget.y() << widget.width() << widget.height();
    qCDebug(lcFrameMouse) << "thisrectinfo" << rect.x() << rect.y() << rect.width() << rect.height();
    qCDebug(lcFrameMouse) << "CursorPosinfo" << event.pos().x() << event.pos().y();
}
