#pragma once

#include <QRect>
#include <QString>

// Where the frame window opens: below (or beside) the menu window, where the user last left it
// when that was there, always inside the screen's available area and never over the menu
// window, whose menus and exit are the way back to everything.
class FrameWindowPlacement
{
public:
    static constexpr int kMinimumWidth = 640;
    static constexpr int kMinimumHeight = 400;
    // The largest coordinate or size a kept geometry may have (the X protocol's limit).
    static constexpr int kMaximumExtent = 32767;

    // saved: the geometry kept from the last run (empty when none); menu: the menu window's
    // frame on screen (empty when it is not shown).
    static QRect initialRect(const QRect& area, const QRect& menu, const QRect& saved);
    // The part of area beside the menu window that the frame may take: below it when the frame
    // fits there, else above, right or left of it; the whole area without a menu window.
    static QRect roomBesideMenu(const QRect& area, const QRect& menu);

    // The geometry kept in the program folder's settings ("config/UserConfig.ini",
    // [FrameWindow] Geometry=left,top,width,height); empty when missing, unreadable or
    // beyond what a screen holds.
    static QRect loadSaved();
    static bool save(const QRect& geometry);
};
