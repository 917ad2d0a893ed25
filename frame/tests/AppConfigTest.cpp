/*
 * Tests how settings are located and read, and how crash dumps are named. Settings come from a GBK
 * file written to a temporary folder, from a path that ReadConfigValue fills in itself, and from
 * the default files under TERMINAL_RESOURCE_DIR. The table-driven tests run one function over
 * their rows, with SCOPED_TRACE naming the row that failed.
 */
#include "frame/startup/AppConfig.h"
#include "signon/CrashDumpRoutine.h"

#include "platform/testkit/TestSupport.h"
#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

void writeGbk(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Encoding by name puts GBK bytes on disk whatever the locale of the machine.
    file.write(QTextCodec::codecForName("GBK")->fromUnicode(text));
}

QString resourceConfig(const QString& name)
{
    return QString(TERMINAL_RESOURCE_DIR) + "/config/" + name;
}

} // namespace

TEST(AppConfig, AppFilePathIsTheProgramFolderAndTheRelativePath)
{
    const QString folder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(GetAppFilePath("Skin/deskhost.ico"), folder + "/Skin/deskhost.ico");
    EXPECT_EQ(GetAppFilePath("config\\a.ini"), folder + "/config\\a.ini");   // separators stay
    EXPECT_EQ(GetAppFilePath(""), folder + "/");
}

TEST(AppConfig, ReadsGbkValuesWithDefaults)
{
    testkit::TempFolder folder;
    const QString file = folder.file("OEMSET.ini");
    writeGbk(file, QStringLiteral("[System]\r\nRunCheck=交易终端正在运行\r\nCount=3\r\n"));

    struct ReadCase { const char* section; const char* key; QString defaultValue; QString value; };
    // A missing key and a missing section both give the default, even though RunCheck exists in
    // another section.
    const ReadCase cases[] = {
        {"System", "RunCheck", "x", QStringLiteral("交易终端正在运行")},
        {"System", "Count", "0", "3"},
        {"System", "Missing", QStringLiteral("默认"), QStringLiteral("默认")},
        {"Other", "RunCheck", "", ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.key);
        // ReadConfigValue can rewrite its path argument, so each row passes a fresh copy and then
        // checks that it came back unchanged.
        QString path = file;
        QString value;
        // a given path is read as it is: the file name does not count
        ReadConfigValue(path, "NoSuchFile", c.section, c.key, c.defaultValue, value);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(path, file);
    }
}

TEST(AppConfig, EmptyPathBecomesTheConfigFileOfTheProgramFolder)
{
    QString path;
    QString value;
    // The path is built from the second argument and handed back through the reference, even when
    // the file is absent and the value falls back to the default.
    ReadConfigValue(path, "VerConfig", "SYSTEMVERSION", "SysVer", "1.0", value);
    EXPECT_EQ(path, QCoreApplication::applicationDirPath() + "/config/VerConfig.ini");
    EXPECT_EQ(value, "1.0");   // the test folder has no such file
}

TEST(AppConfig, DefaultSettingsFilesHoldTheKeysTheFrameReads)
{
    struct DefaultCase { const char* file; const char* section; const char* key; QString value; };
    // The index values need exactly eight characters, as in 999999SH, because
    // TZ_QMarketData::ParseIndexValue refuses other lengths.
    const DefaultCase cases[] = {
        {"OEMSET.ini", "System", "RunCheck", QStringLiteral("客户端已经在运行！")},
        {"VerConfig.ini", "SYSTEMVERSION", "SysVer", "3.16"},
        {"UserConfig.ini", "ShowIndex", "nIndex", "3"},
        {"UserConfig.ini", "ShowIndex", "Index0", "999999SH"},
        {"UserConfig.ini", "ShowIndex", "Index1", "399001SZ"},
        {"UserConfig.ini", "ShowIndex", "Index2", "399006SZ"},
        {"UserConfig.ini", "Market", "EnableLevel2", "0"},
        {"UserConfig.ini", "SYSTEM", "EnableNotice", "0"},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.key);
        QString path = resourceConfig(c.file);
        QString value;
        // No row expects "missing", so an absent key fails the comparison instead of passing on
        // its default.
        ReadConfigValue(path, "", c.section, c.key, "missing", value);
        EXPECT_EQ(value, c.value);
    }
    for (const char* skin : {"Skin/blackStyle.qss", "Skin/whiteStyle.qss"})
        EXPECT_TRUE(QFile::exists(resourceConfig(skin))) << skin;
}

TEST(AppConfig, ShippedTranslationTranslatesQtTexts)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(resourceConfig("qt_zh_CN.qm"), QString(), QString(), QString()));
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

TEST(CrashDump, PathIsBesideTheProgramNamedByTheTime)
{
    // Single-digit parts show the zero padding: 1 March 2020, 9:05:07 becomes 20200301090507.
    const QDateTime time(QDate(2020, 3, 1), QTime(9, 5, 7));
    struct PathCase { const char* program; const char* dump; };
    // The extension goes whatever its case and the file name becomes lower case, while the folder
    // keeps its spelling: /opt/Term/DeskHost.EXE gives /opt/Term/deskhost plus the time.
    const PathCase cases[] = {
        {"/opt/Term/deskhost", "/opt/Term/deskhost20200301090507.dmp"},
        {"C:/Dir/deskhost.exe", "C:/Dir/deskhost20200301090507.dmp"},
        {"/opt/Term/DeskHost.EXE", "/opt/Term/deskhost20200301090507.dmp"},
        {"/opt/Term/module.dll", "/opt/Term/module20200301090507.dmp"},
        // only the file name is touched: a folder named like a program stays where it is
        {"/opt/My.exe.dir/Term", "/opt/My.exe.dir/term20200301090507.dmp"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(CrashDumpFileName(c.program, time), QString(c.dump));
    }
}
