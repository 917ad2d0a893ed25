#include "equitydesk/EquityDeskValues.h"

#include "include/AnswerHead.h"
#include "platform/log/Log.h"
#include "platform/win32/CodePage.h"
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

bool answerFetched(int fetchResult, const AnswerHead& head)
{
    if (fetchResult >= 0)
        return true;
    const QString line = QStringLiteral("错误日志:功能号[%1]请求[%2]应答数据读取失败,不处理").arg(head.id).arg(head.requestKey);
    TZ_AddLogInfo(kModuleLogId, 2, "%s", win32::toGbk(line).constData());
    return false;
}

} // namespace equitydesk
