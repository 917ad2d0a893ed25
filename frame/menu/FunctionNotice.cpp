#include "frame/menu/FunctionNotice.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include <QString>

void FunctionNotice::NotServed(QWidget* parent, const QString& function)
{
    const QString text = QString::fromUtf8(kNotServedText);
    OnMessageBoxWnd(parent, function.isEmpty() ? QStringLiteral("提示") : function, text, QSize(250, 150),
                    QRect(25, 0, 25, 0), QColor(240, 240, 240, 255));
}
