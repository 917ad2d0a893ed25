#include "deskwidgets/MessageBoxFunctions.h"

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include <QFontMetrics>
#include <QList>
#include <QPointer>
#include <algorithm>

namespace {

// GUI thread only, as every box is.
QList<QPointer<TZQBiz_MessageBoxDlg>>& openBoxes()
{
    static QList<QPointer<TZQBiz_MessageBoxDlg>> boxes;
    return boxes;
}

} // namespace

bool OnMessageBoxWnd(QWidget* parent, QString title, QString text, QSize size, QRect padding,
                     QColor background)
{
    TZQBiz_MessageBoxDlg box(parent);
    openBoxes().append(&box);
    const int titleWidth = box.fontMetrics().horizontalAdvance(title) + 60;
    box.SetWndSize(std::max(size.width(), titleWidth), size.height());
    box.SetShowLabelPadding(padding.top(), padding.width(), padding.height(), padding.left());
    box.SetShowLabelBkColor(background);
    box.ShowMessage(text, title, 0, 1);
    const int result = box.exec();
    openBoxes().removeAll(&box);
    return result == QDialog::Accepted;
}

void LockScreenShowMessageBox(bool visible)
{
    for (const QPointer<TZQBiz_MessageBoxDlg>& box : openBoxes()) {
        if (box)
            box->setVisible(visible);
    }
}

int OpenMessageBoxCount()
{
    return int(openBoxes().size());
}
