#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing spin boxes and combo boxes that do not have the focus:
// a wheel turned to scroll a page goes on to the page instead of changing the value under
// the pointer. Installed once per dialog, over every such box it holds at that moment.
class WheelFocusGuard : public QObject
{
    Q_OBJECT

public:
    static void install(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelFocusGuard(QObject* parent);
};
