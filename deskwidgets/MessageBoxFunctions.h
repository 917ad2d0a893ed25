#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Asks in a modal message box (kind 0, mode 0) on parent and returns true when the user
// confirmed with OK. The box is size, widened to the title's pixel width plus 60 when that
// is larger. padding carries four paddings, not a geometry: left, top, right = width,
// bottom = height. colour is the background of the message line.
bool OnMessageBoxWnd(QWidget* parent, QString title, QString text, QSize size, QRect padding, QColor colour);

// The same box as a plain notice: one button, "确定". Both open over the middle of parent's
// window (the screen's middle while that is hidden).
void OnNoticeBoxWnd(QWidget* parent, QString title, QString text, QSize size, QRect padding, QColor colour);

// Hides or shows every box that OnMessageBoxWnd or OnNoticeBoxWnd has open (the lock screen covers them);
// boxes that callers made themselves are not touched.
void LockScreenShowMessageBox(bool visible);

// How many boxes of OnMessageBoxWnd or OnNoticeBoxWnd are open now.
int OpenMessageBoxCount();
