#pragma once

#include <QByteArray>
#include <QString>

// What a login reads before it starts: the paths of the site list, the user configuration
// and the remembered-account file, the user's login rights and the option risk tip.
class CLoginSettings
{
public:
    // The configuration and data folders come from the window registry unless these are
    // set (another deployment, tests); empty texts go back to the registry's folders.
    static void SetFolderOverride(const QString& configFolder, const QString& dataFolder);

    // Paths, then the keys of "UserConfig.ini" (read as UTF-8); missing keys give no right.
    void ReadLoginConfig();

    // A value of "config/<baseName>.ini" below the program folder when path is empty (the
    // path is then written back), read as GB2312.
    static QString ReadIniValue(QString& path, const QString& baseName, const QString& section, const QString& key,
                                const QString& defaultValue);
    // The program's folder + "/" + relative.
    static QString AppPath(const QString& relative);

    QByteArray siteFilePath;      // GBK
    QByteArray userConfigPath;    // GBK
    QByteArray accountFilePath;   // GBK
    bool stockRight = false;
    bool creditRight = false;
    bool futuresRight = false;
    bool optionRight = false;
    bool assetRight = false;
    int optionRiskTip = 1;

private:
    void readPaths();
    void readUserConfig();
};
