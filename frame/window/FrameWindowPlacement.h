#pragma once

#include <QRect>
#include <QString>

// Where the frame window opens: where the user last left it, or below the menu window, always
// inside the screen's available area, so that neither window hides the other's tab bar.
class FrameWindowPlacement
{
public:
    static constexpr int kMinimumWidth = 640;
    static constexpr int kMinimumHeight = 400;

    // saved: the geometry kept from the last run (empty when none); menu: the menu window's
    // frame on screen (empty when it is not shown).
    static QRect initialRect(const QRect& area, const QRect& menu, const QRect& saved);

    // The geometry kept in the program folder's settings ("config/UserConfig.ini",
    // [FrameWindow] Geometry=left,top,width,height); empty when missing or unreadable.
    static QRect loadSaved();
    static bool save(const QRect& geometry);
};
