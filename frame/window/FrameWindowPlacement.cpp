#include "frame/window/FrameWindowPlacement.h"

#include "frame/startup/AppConfig.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ProfileFile.h"
#include <QStringList>
#include <algorithm>

namespace {

const char* const kSection = "FrameWindow";
const char* const kKey = "Geometry";

QByteArray settingsFile()
{
    return win32::toGbk(GetAppFilePath("config/UserConfig.ini"));
}

// The rect moved (and if need be shrunk) so that it lies inside area.
QRect fitted(QRect rect, const QRect& area)
{
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

bool holdsTheMinimum(const QRect& rect)
{
    return rect.width() >= FrameWindowPlacement::kMinimumWidth && rect.height() >= FrameWindowPlacement::kMinimumHeight;
}

// A screen coordinate or extent that a screen can hold: what lies beyond came from a broken file.
bool onScreenScale(int value)
{
    return value >= -FrameWindowPlacement::kMaximumExtent && value <= FrameWindowPlacement::kMaximumExtent;
}

} // namespace

QRect FrameWindowPlacement::roomBesideMenu(const QRect& area, const QRect& menu)
{
    const QRect shown = menu & area;
    if (shown.isEmpty())
        return area;
    // below first, where the frame has always opened, then above, right and left of the bar
    const QRect bands[] = {
        QRect(QPoint(area.left(), shown.bottom() + 1), area.bottomRight()),
        QRect(area.topLeft(), QPoint(area.right(), shown.top() - 1)),
        QRect(QPoint(shown.right() + 1, area.top()), area.bottomRight()),
        QRect(area.topLeft(), QPoint(shown.left() - 1, area.bottom())),
    };
    for (const QRect& band : bands) {
        if (holdsTheMinimum(band))
            return band;
    }
    // a bar in the middle of a small screen: the largest band, smaller than the frame likes,
    // still leaves the bar's menus and exit in sight
    QRect largest;
    for (const QRect& band : bands) {
        if (!band.isEmpty() && qint64(band.width()) * band.height() > qint64(largest.width()) * largest.height())
            largest = band;
    }
    return largest.isEmpty() ? area : largest;
}

QRect FrameWindowPlacement::initialRect(const QRect& area, const QRect& menu, const QRect& saved)
{
    if (area.isEmpty())
        return saved;
    const QRect room = roomBesideMenu(area, menu);
    if (holdsTheMinimum(saved) && saved.intersects(area))
        return fitted(saved, room);
    return room;
}

QRect FrameWindowPlacement::loadSaved()
{
    char text[64] = {};
    GetPrivateProfileStringA(kSection, kKey, "", text, sizeof text, settingsFile().constData());
    const QStringList parts = QString::fromLatin1(text).split(',');
    if (parts.size() != 4)
        return QRect();
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return QRect();
    }
    for (int value : values) {
        if (!onScreenScale(value))
            return QRect();
    }
    if (values[2] <= 0 || values[3] <= 0)
        return QRect();
    return QRect(values[0], values[1], values[2], values[3]);
}

bool FrameWindowPlacement::save(const QRect& geometry)
{
    const QByteArray value = QString("%1,%2,%3,%4")
                                 .arg(geometry.left())
                                 .arg(geometry.top())
                                 .arg(geometry.width())
                                 .arg(geometry.height())
                                 .toLatin1();
    return WritePrivateProfileStringA(kSection, kKey, value.constData(), settingsFile().constData());
}
