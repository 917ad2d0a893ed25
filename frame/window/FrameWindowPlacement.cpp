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

} // namespace

QRect FrameWindowPlacement::initialRect(const QRect& area, const QRect& menu, const QRect& saved)
{
    if (area.isEmpty())
        return saved;
    if (saved.width() >= kMinimumWidth && saved.height() >= kMinimumHeight && saved.intersects(area))
        return fitted(saved, area);
    QRect below = area;
    // below the menu window when it stands at the top of the screen and room is left under it
    if (!menu.isEmpty() && menu.top() <= area.top() + area.height() / 4
        && area.bottom() - menu.bottom() >= kMinimumHeight)
        below.setTop(menu.bottom() + 1);
    return below;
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
