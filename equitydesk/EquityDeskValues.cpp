#include "equitydesk/EquityDeskValues.h"

#include "platform/win32/WindowMessages.h"
#include <QObject>

namespace equitydesk {

HWND mainWindowHandle = 0;
int reEntrustMode = 0;

namespace {

HotKey hotKeys[] = {
    {HOTKEY_BUY, 0, QString()},
    {HOTKEY_SELL, 0, QString()},
    {HOTKEY_PURCHASE, 0, QString()},
    {HOTKEY_REDEEM, 0, QString()},
};

} // namespace

HotKey* hotKeyOf(int id)
{
    for (HotKey& key : hotKeys) {
        if (key.id == id)
            return &key;
    }
    return nullptr;
}

int hotKeyIdOf(int key)
{
    if (key == 0)
        return 0;
    for (const HotKey& hotKey : hotKeys) {
        if (hotKey.code == key)
            return hotKey.id;
    }
    return 0;
}

void resetHotKeys()
{
    for (HotKey& key : hotKeys) {
        key.code = 0;
        key.text.clear();
    }
}

HWND mainWindowOf(const QObject* object)
{
    for (const QObject* at = object; at; at = at->parent()) {
        if (at->inherits("TZDialog_equitydesk"))
            return win32::handleOf(const_cast<QObject*>(at));
    }
    return mainWindowHandle;
}

} // namespace equitydesk
