#include "fundbasket/common/wheelfocusguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

WheelFocusGuard::WheelFocusGuard(QObject* parent)
    : QObject(parent)
{
}

void WheelFocusGuard::install(QWidget* dialog)
{
    if (!dialog)
        return;
    auto* guard = new WheelFocusGuard(dialog);
    QList<QWidget*> boxes;
    for (QAbstractSpinBox* box : dialog->findChildren<QAbstractSpinBox*>())
        boxes << box;
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
        boxes << box;
    for (QWidget* box : boxes) {
        // the wheel no longer gives the focus either: a click or the tab key does
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(guard);
    }
}

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto* box = qobject_cast<QWidget*>(watched);
    if (!box || box->hasFocus())
        return false;
    // not accepted: the application hands the wheel on to the parents (the scrolled page)
    event->ignore();
    return true;
}
