#include "deskwidgets/MessageBoxFunctions.h"

#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "viewkit/dialogs/OwnerPlacement.h"
#include <QFontMetrics>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// A box of OnMessageBoxWnd while its call runs. The guard goes null when the box's parent
// destroys it during the nested loop, so that neither the lock screen nor the call touch a
// deleted box.
struct OpenBox
{
    const TZQBiz_MessageBoxDlg* box;
    QPointer<TZQBiz_MessageBoxDlg> guard;
};

// In the order the boxes were opened; GUI thread only, as every box is.
std::vector<OpenBox>& openBoxes()
{
    static std::vector<OpenBox> boxes;
    return boxes;
}

bool runBox(QWidget* parent, const QString& title, const QString& text, QSize size, QRect padding, QColor colour,
            bool question)
{
    QPointer<TZQBiz_MessageBoxDlg> box = new TZQBiz_MessageBoxDlg(parent);
    TZQBiz_MessageBoxDlg* const self = box.data();
    openBoxes().push_back({self, box});

    const int titleWidth = box->fontMetrics().horizontalAdvance(title) + 60;
    if (size.width() < titleWidth)
        size.setWidth(titleWidth);
    box->SetWndSize(size.width(), size.height());
    box->SetShowLabelPadding(padding.top(), padding.width(), padding.height(), padding.left());
    box->SetShowLabelBkColor(colour);
    if (!question)
        box->SetShowButtonText(QStringLiteral("确定"), QString());
    box->ShowMessage(text, title, TZQBiz_MessageBoxDlg::GreenKind, 0);
    OwnerPlacement::CentreWhenShown(*box, parent);
    const int result = box->exec();

    std::vector<OpenBox>& boxes = openBoxes();
    const auto entry = std::find_if(boxes.begin(), boxes.end(), [self](const OpenBox& b) { return b.box == self; });
    if (entry != boxes.end())
        boxes.erase(entry);
    delete box.data();   // null when the parent took it down already
    return result == QDialog::Accepted;
}

} // namespace

bool OnMessageBoxWnd(QWidget* parent, QString title, QString text, QSize size, QRect padding, QColor colour)
{
    return runBox(parent, title, text, size, padding, colour, true);
}

void OnNoticeBoxWnd(QWidget* parent, QString title, QString text, QSize size, QRect padding, QColor colour)
{
    runBox(parent, title, text, size, padding, colour, false);
}

void LockScreenShowMessageBox(bool visible)
{
    // a copy: showing a box may run handlers that open or close others
    const std::vector<OpenBox> boxes = openBoxes();
    for (const OpenBox& b : boxes) {
        if (b.guard)
            b.guard->SetLockScreenVisible(visible);
    }
}

int OpenMessageBoxCount()
{
    return int(openBoxes().size());
}
