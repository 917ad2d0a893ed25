#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// A modal confirmation box (TZQBiz_MessageBoxDlg with OK and cancel) on parent; true when the
// user confirmed with OK. The box is size, widened to the title's pixel width plus 60 when
// that is larger. padding carries four paddings, not a geometry: left, top, right = width,
// bottom = height.
bool OnMessageBoxWnd(QWidget* parent, QString title, QString text, QSize size, QRect padding,
                     QColor background);

// Hides or shows every box that OnMessageBoxWnd has open (the lock screen covers them).
void LockScreenShowMessageBox(bool visible);

// How many boxes of OnMessageBoxWnd are open now.
int OpenMessageBoxCount();
