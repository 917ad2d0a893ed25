#include "frame/menu/FunctionNotice.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include <QAbstractButton>
#include <QCursor>
#include <QString>
#include <QWidget>

void FunctionNotice::NotServed(QWidget* parent, const QString& function, QWidget* clicked)
{
    const QString text = QString::fromUtf8(kNotServedText);
    OnNoticeBoxWnd(parent, function.isEmpty() ? QStringLiteral("提示") : function, text, QSize(250, 150),
                   QRect(25, 0, 25, 0), QColor(240, 240, 240, 255));
    // the box took the pointer's moves while it was up: the leave never reached the widget
    if (clicked && !clicked->rect().contains(clicked->mapFromGlobal(QCursor::pos()))) {
        clicked->setAttribute(Qt::WA_UnderMouse, false);
        if (auto* button = qobject_cast<QAbstractButton*>(clicked))
            button->setDown(false);
        clicked->update();
    }
}
