/*
 * Emits clicked before passing the press on, so directly connected slots finish before the popup
 * opens.
 */
#include "deskwidgets/TZ_QComboBox.h"

#include <QMouseEvent>

TZ_QComboBox::TZ_QComboBox(QWidget* parent) : QComboBox(parent) {}

void TZ_QComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QComboBox::mousePressEvent(event);
}
