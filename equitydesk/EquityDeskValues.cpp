/*
 * Keeps the state that the stock module's windows share: the hot-key table, the last main window's
 * handle and the module's settings file. It also turns failed reads from the trading core into log
 * lines, with answerFetched and cacheFetched both ending in one helper. Nothing here is locked, so
 * the calls belong on the GUI thread.
 */
#include "equitydesk/EquityDeskValues.h"

#include "include/AnswerHead.h"
#include "platform/tradehub/CTZTradeBase.h"
#include "platform/log/Log.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include <QCoreApplication>
#include <QObject>
#include <QSettings>

namespace equitydesk {

HWND mainWindowHandle = 0;
int reEntrustMode = 0;

namespace {

// The ids are fixed and only code and text change. The table never grows, so pointers from
// hotKeyOf stay valid.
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
    // Without this test, key 0 would match the first unset entry, HOTKEY_BUY. If two entries share
    // a code, the earlier one wins.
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
    // The walk starts with the object itself, so a main window finds its own handle.
    for (const QObject* at = object; at; at = at->parent()) {
        if (at->inherits("TZDialog_equitydesk"))
            return win32::handleOf(const_cast<QObject*>(at));
    }
    return mainWindowHandle;
}

namespace {
QString& settingsFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString moduleSettingsPath()
{
    const QString folder = settingsFolderOverride().isEmpty()
        ? QCoreApplication::applicationDirPath() + QStringLiteral("/config")
        : settingsFolderOverride();
    return folder + QStringLiteral("/EquityDesk.ini");
}

void setModuleSettingsFolder(const QString& folder)
{
    settingsFolderOverride() = folder;
}

bool hotKeysSwitchedOn()
{
    QSettings settings(moduleSettingsPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("QuickOrder/HotKeys"), false).toBool();
}

void keepHotKeysSwitchedOn(bool on)
{
    QSettings settings(moduleSettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("QuickOrder/HotKeys"), on);
    // Writes the file now, so that the status below also covers a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("stock module: cannot keep the hot-key switch in %s", qUtf8Printable(moduleSettingsPath()));
}

namespace {
bool fetched(int fetchResult, int functionId, std::int64_t key)
{
    // Zero counts as success; only negative results are logged.
    if (fetchResult >= 0)
        return true;
    const QString line = QStringLiteral("错误日志:功能号[%1]请求[%2]应答数据读取失败,不处理").arg(functionId).arg(key);
    TZ_AddLogInfo(kModuleLogId, 2, "%s", win32::toGbk(line).constData());
    return false;
}
} // namespace

bool answerFetched(int fetchResult, const AnswerHead& head)
{
    return fetched(fetchResult, head.id, head.requestKey);
}

bool cacheFetched(const CTZTradeBase& trade, int fetchResult, int functionId)
{
    if (fetchResult < 0 && !trade.IsAnswerKept(functionId))
        return false;
    return fetched(fetchResult, functionId, 0);
}

} // namespace equitydesk
