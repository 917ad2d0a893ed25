#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace testkit {

// The part of w that its ancestors leave on screen, in the coordinates of its window.
QRect shownRect(const QWidget* w);

// How much of w's height its ancestors leave on screen, wherever it lies sideways (a row
// that scrolls sideways may hold it out of view, to be scrolled to).
int shownHeight(const QWidget* w);

// w is shown whole: nothing of it is cut off by its ancestors or its window.
bool shownWhole(const QWidget* w);

// The frame's tab page, below the menu window, on common screens.
struct ScreenCase
{
    const char* screen;
    QSize page;
};
inline constexpr ScreenCase kScreenCases[] = {
    {"1920x1080", {1920, 885}},
    {"1366x768", {1366, 573}},
    {"1280x800", {1280, 605}},
    {"1024x768", {1024, 573}},
};

} // namespace testkit
