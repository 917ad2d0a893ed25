/*
 * Finds the folders the login reads from, then takes the user's rights and the risk tip from the
 * configuration there. The paths come first because the user configuration is opened by one of
 * them. The folder overrides are shared by the whole process under a lock and win over the
 * registry's folders.
 */
#include "signon/CLoginSettings.h"

#include "platform/panelhub/PanelHub.h"
#include "platform/win32/CodePage.h"
#include "signon/LoginLog.h"
#include <QCoreApplication>
#include <QSettings>
#include <QTextCodec>
#include <mutex>

namespace {

std::mutex overrideLock;
QString configOverride;
QString dataOverride;

// A folder of the registry as a GBK text; empty when the registry gives none.
QByteArray registryFolder(int (*get)(char*&))
{
    char* text = nullptr;
    QByteArray folder;
    // QByteArray takes its own copy, so the registry's text can be released below.
    if (get(text) == 0 && text)
        folder = QByteArray(text);
    // Released even when the getter reported a failure but still set the pointer.
    if (text)
        TZ_RegistWnd_ReleasePointer(text, true);
    return folder;
}

QByteArray folderOf(const QString& overrideFolder, int (*get)(char*&))
{
    if (!overrideFolder.isEmpty())
        return win32::toGbk(overrideFolder);
    return registryFolder(get);
}

} // namespace

void CLoginSettings::SetFolderOverride(const QString& configFolder, const QString& dataFolder)
{
    std::lock_guard<std::mutex> lock(overrideLock);
    configOverride = configFolder;
    dataOverride = dataFolder;
}

void CLoginSettings::ReadLoginConfig()
{
    readPaths();
    readUserConfig();
}

void CLoginSettings::readPaths()
{
    QString config;
    QString data;
    {
        // The lock covers just the copying, so it is not held during the registry calls.
        std::lock_guard<std::mutex> lock(overrideLock);
        config = configOverride;
        data = dataOverride;
    }
    const QByteArray configFolder = folderOf(config, &TZ_OnGetConfigPath);
    if (!configFolder.isEmpty()) {
        siteFilePath = configFolder + "/TZSiteSet.xml";
        userConfigPath = configFolder + "/UserConfig.ini";
    } else {
        // The two folders fail independently, and a failed one leaves its paths as they were,
        // which is empty in a new object.
        login::log(4, "获取配置目录失败");
    }
    const QByteArray dataFolder = folderOf(data, &TZ_OnGetDataFilePath);
    if (!dataFolder.isEmpty())
        accountFilePath = dataFolder + "/Account.data";
    else
        login::log(4, "获取数据目录失败");
}

void CLoginSettings::readUserConfig()
{
    if (userConfigPath.isEmpty())
        return;   // no folder: every right stays off
    QSettings settings(win32::fromGbk(userConfigPath), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // Any number but 0 gives the right; a text that is no number reads as 0 and gives none.
    stockRight = settings.value("/LoginPower/StkPower", 0).toInt() != 0;
    creditRight = settings.value("/LoginPower/CrePower", 0).toInt() != 0;
    futuresRight = settings.value("/LoginPower/FutPower", 0).toInt() != 0;
    optionRight = settings.value("/LoginPower/OptPower", 0).toInt() != 0;
    assetRight = settings.value("/LoginPower/MgrPower", 0).toInt() != 0;
    const QString riskTip = settings.value("/OPTIONSET/OptionRiskTip").toString();
    // A missing or empty key counts as 1, while an explicit "0" stays 0.
    optionRiskTip = riskTip.isEmpty() ? 1 : riskTip.toInt();
}

QString CLoginSettings::AppPath(const QString& relative)
{
    return QCoreApplication::applicationDirPath() + "/" + relative;
}

QString CLoginSettings::ReadIniValue(QString& path, const QString& baseName, const QString& section,
                                     const QString& key, const QString& defaultValue)
{
    if (path.isEmpty())
        path = AppPath(QString("config/%1.ini").arg(baseName));
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("GB2312"));
    // Section "A" and key "B" are looked up as "/A/B"; a missing file behaves like a missing key
    // and gives the default.
    return settings.value("/" + section + "/" + key, defaultValue).toString();
}
