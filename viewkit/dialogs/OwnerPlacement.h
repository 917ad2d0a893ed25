#pragma once

class QWidget;

// Puts a box over the middle of the window it speaks for, once the box shows with its final
// size: a window manager places a dialog by rules of its own, a corner of the screen among them.
class OwnerPlacement
{
public:
    // owner: the window the box belongs to; a hidden or missing one gives the middle of the
    // screen. Call it before the box's exec(); the box is kept inside the screen.
    static void CentreWhenShown(QWidget& box, const QWidget* owner);
};
