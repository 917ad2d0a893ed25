#pragma once

#include <QLatin1String>
#include <QStringList>

class QComboBox;

// Small steps that the module's hand-built forms share.

// Gives a new form part its object name, by which style sheets and tests find it.
template <typename Widget>
Widget* namedPart(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Refills a choice box with names, every name visible at once in a plain list popup.
void fillNameBox(QComboBox* box, const QStringList& names);
