/*
 * Checks reading and writing of settings files through the private profile functions, mostly by
 * comparing whole files byte for byte. The ProfileFiles tests start from a fresh copy of one
 * fixture and read values through the read helper; the ProfileFile tests build small files of
 * their own for other line ends, missing files and path forms. Expected contents are made by
 * taking the old bytes and swapping in the one change the write should cause. The relative-name
 * test also changes the process-wide current folder and program folder and puts both back.
 */
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ProfileFile.h"
#include "platform/win32/ProgramFolder.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// A settings file as the terminal keeps them: GBK texts, CRLF lines, a comment, odd spacing,
// a quoted value, two section names that differ only in the trail byte of a GBK character
// (0x41 'A' and 0x61 'a': not the same name), and a last line without a line ending.
const QByteArray fixture(
    "; \xBD\xBB\xD2\xD7\xD6\xD5\xB6\xCB\xC5\xE4\xD6\xC3\r\n"                      // ; 交易终端配置
    "[System]\r\n"
    "RunCheck = \xBF\xCD\xBB\xA7\xB6\xCB\xD2\xD1\xBE\xAD\xD4\xDA\xD4\xCB\xD0\xD0\xA3\xA1\r\n"   // 客户端已经在运行！
    "  Title=\"  quoted  \"  \r\n"
    "\r\n"
    "[ Market ]\r\n"
    "MarketMode=1\r\n"
    "Hex = 0x1F\r\n"
    "Neg=-5\r\n"
    "Word=abc\r\n"
    "\r\n"
    "[\xB0\x41]\r\n"
    "Key=upper\r\n"
    "[\xB0\x61]\r\n"
    "Key=lower\r\n"
    "\r\n"
    "[\xC3\xFB\xB3\xC6]\r\n"                                                      // [名称]
    "\xB4\xFA\xC2\xEB=600000\r\n"                                                 // 代码=600000
    "Last=end");

const char* const runCheckText = "\xBF\xCD\xBB\xA7\xB6\xCB\xD2\xD1\xBE\xAD\xD4\xDA\xD4\xCB\xD0\xD0\xA3\xA1";
const char* const nameSection = "\xC3\xFB\xB3\xC6";
const char* const codeKey = "\xB4\xFA\xC2\xEB";

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates, so an earlier file is replaced completely. The bytes are flushed
// when the QFile closes at the end of the function, before the caller goes on to use the path.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ProfileFiles : public ::testing::Test
{
protected:
    void SetUp() override { writeBytes(path(), fixture); }
    QString path() const { return m_folder.file("UserConfig.ini"); }
    std::string name() const { return path().toStdString(); }

    std::string read(const char* section, const char* key, const char* defaultValue = "", DWORD size = 256)
    {
        // Filled with '#' so that a missing terminator shows, and one byte longer than the size
        // passed on, so the check at buffer[count] stays inside the vector even if the count
        // equals the size.
        std::vector<char> buffer(size + 1, '#');
        const DWORD count = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(), size, name().c_str());
        EXPECT_EQ(buffer[count], '\0');
        return std::string(buffer.data(), count);
    }

    testkit::TempFolder m_folder;
};

struct ReadCase
{
    const char* section;
    const char* key;
    const char* expected;
};

// Quotes around a value are dropped but the blanks inside them stay. Names ignore ASCII case, yet
// the sections ending in 0x41 and 0x61 must stay apart, because those bytes are halves of GBK
// characters and not letters. A missing key and a missing section both give the default.
const ReadCase readCases[] = {
    {"System", "RunCheck", runCheckText},
    {"SYSTEM", "runcheck", runCheckText},
    {"System", "Title", "  quoted  "},
    {"market", "MARKETMODE", "1"},
    {"Market", "Hex", "0x1F"},
    {"\xB0\x41", "Key", "upper"},
    {"\xB0\x61", "Key", "lower"},
    {nameSection, codeKey, "600000"},
    {nameSection, "LAST", "end"},
    {"System", "Missing", "fallback"},
    {"Nowhere", "Key", "fallback"},
};

} // namespace

TEST_F(ProfileFiles, ReadsValuesByNameWithoutRegardToCase)
{
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Trailing blanks of the default are stripped before it is returned, so "fallback  " must
        // come back as "fallback".
        EXPECT_EQ(read(c.section, c.key, "fallback  "), c.expected);
    }
}

TEST_F(ProfileFiles, ReadsIntegers)
{
    // 0x1F is read as hexadecimal and gives 31, and -5 comes back through the unsigned result as
    // 4294967291. Text that is no number gives 0; the default 42 is for a missing key.
    struct IntCase { const char* key; UINT expected; };
    const IntCase cases[] = {
        {"MarketMode", 1}, {"Hex", 31}, {"Neg", static_cast<UINT>(-5)}, {"Word", 0}, {"Missing", 42},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileIntA("Market", c.key, 42, name().c_str()), c.expected);
    }
}

TEST_F(ProfileFiles, CopiesAtMostTheBufferLessOneAndTerminates)
{
    // Size 4 holds three characters of 600000 and the NUL; size 1 holds just the NUL.
    EXPECT_EQ(read(nameSection, codeKey, "", 4), "600");
    EXPECT_EQ(read(nameSection, codeKey, "", 1), "");
    // With size 0 not even a terminator may be written, so a single char is enough to catch a
    // stray write.
    char untouched = 'x';
    EXPECT_EQ(GetPrivateProfileStringA(nameSection, codeKey, "", &untouched, 0, name().c_str()), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST_F(ProfileFiles, ListsSectionsAndKeys)
{
    char buffer[256];
    DWORD count = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof(buffer), name().c_str());
    // Each name comes with its NUL: 7 + 7 + 3 + 3 + 5 = 25 bytes. The length is passed because a
    // plain literal would end at the NUL after System. The returned count leaves out the closing
    // second NUL, so one more byte is compared.
    const QByteArray sections("System\0Market\0\xB0\x41\0\xB0\x61\0\xC3\xFB\xB3\xC6\0", 25);
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(count) + 1), sections + '\0');

    count = GetPrivateProfileStringA("Market", nullptr, "", buffer, sizeof(buffer), name().c_str());
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(count) + 1), QByteArray("MarketMode\0Hex\0Neg\0Word\0\0", 25));

    // A list that does not fit is cut and still ends with two NULs.
    count = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 8, name().c_str());
    // Two of the 8 bytes go to the closing NULs, which leaves 6 for names: System just fits, and
    // its own NUL is not counted.
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(QByteArray(buffer, 8), QByteArray("System\0\0", 8));
}

TEST(ProfileFile, MissingFileGivesTheDefault)
{
    testkit::TempFolder folder;
    const std::string path = folder.file("absent.ini").toStdString();
    char buffer[32];
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "dflt  ", buffer, sizeof(buffer), path.c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", nullptr, buffer, sizeof(buffer), path.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileIntA("S", "K", 17, path.c_str()), 17u);
}

struct WriteCase
{
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    QByteArray before;   // the one stretch of the fixture the write changes...
    QByteArray after;    // ...and what it becomes; every other byte stays
};

// A new key goes after the last non-blank line of its section, so the blank line before the next
// section stays in place. A last line without an ending gets one, and a key added there becomes
// the new unended line, while a new section is written with its ending. Replacing a value drops
// the old quotes and trailing blanks, and deleting a section takes its trailing blank line along.
const WriteCase writeCases[] = {
    {"replace keeps the key's spelling", "market", "marketmode", "2", "MarketMode=1\r\n", "MarketMode=2\r\n"},
    {"replace keeps the spacing", "System", "RunCheck", "\xCF\xD6\xBB\xF5",
     QByteArray("RunCheck = ") + runCheckText + "\r\n", "RunCheck = \xCF\xD6\xBB\xF5\r\n"},
    {"replace a quoted value", "System", "Title", "x", "  Title=\"  quoted  \"  \r\n", "  Title=x\r\n"},
    {"new key after the section's last line", "Market", "New", "v", "Word=abc\r\n\r\n", "Word=abc\r\nNew=v\r\n\r\n"},
    {"new key after a last line without ending", nameSection, "New", "v", "Last=end", "Last=end\r\nNew=v"},
    {"new section at the end", "Added", "k", "v", "Last=end", "Last=end\r\n[Added]\r\nk=v\r\n"},
    {"GBK trail bytes keep names apart", "\xB0\x61", "Key", "new", "Key=lower", "Key=new"},
    {"null value deletes the key", "Market", "Hex", nullptr, "Hex = 0x1F\r\n", ""},
    {"null key deletes the section", "Market", nullptr, nullptr,
     "[ Market ]\r\nMarketMode=1\r\nHex = 0x1F\r\nNeg=-5\r\nWord=abc\r\n\r\n", ""},
    {"deleting what is not there changes nothing", "Nowhere", "Key", nullptr, "", ""},
};

TEST_F(ProfileFiles, WriteChangesOnlyItsKeyByteForByte)
{
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.what);
        writeBytes(path(), fixture);
        QByteArray expected = fixture;
        if (!c.before.isEmpty()) {
            // QByteArray::replace changes every occurrence, so the text has to be found exactly
            // once for the expected bytes to be right. An empty text stands for a write that
            // leaves the file as it was.
            ASSERT_EQ(fixture.count(c.before), 1);
            expected.replace(c.before, c.after);
        }
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, name().c_str()));
        EXPECT_EQ(readBytes(path()), expected);
    }
}

TEST_F(ProfileFiles, WriteOnAFullDiskFailsAndKeepsTheFile)
{
    writeBytes(path(), fixture);
    {
        // The new value is 25 bytes longer than "1", so the new contents exceed the 4 spare bytes.
        // The block ends the limit before the file is read back.
        testkit::FileSizeLimit fullDisk(rlim_t(fixture.size()) + 4);
        EXPECT_FALSE(WritePrivateProfileStringA("Market", "MarketMode", "a value longer than before", name().c_str()));
    }
    EXPECT_EQ(readBytes(path()), fixture);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"UserConfig.ini"});
}

TEST_F(ProfileFiles, WrittenValueReadsBack)
{
    ASSERT_TRUE(WritePrivateProfileStringA("Market", "MarketMode", "0", name().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(nameSection, "Name", "\xCF\xD6\xBB\xF5", name().c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("Market", "MarketMode", 9, name().c_str()), 0u);
    EXPECT_EQ(read(nameSection, "name"), "\xCF\xD6\xBB\xF5");
    EXPECT_EQ(read(nameSection, "Last"), "end");
}

TEST(ProfileFile, FileWithUnixLineEndsKeepsThem)
{
    testkit::TempFolder folder;
    const QString path = folder.file("lf.ini");
    QByteArray lf = fixture;
    lf.replace("\r\n", "\n");
    writeBytes(path, lf);
    ASSERT_TRUE(WritePrivateProfileStringA("Market", "New", "v", path.toUtf8().constData()));
    ASSERT_TRUE(WritePrivateProfileStringA("Added", "k", "v", path.toUtf8().constData()));
    QByteArray expected = lf;
    expected.replace("Word=abc\n", "Word=abc\nNew=v\n");
    // The leading line end closes Last=end, which was still the unended last line because the
    // first write went into Market, further up.
    expected += "\n[Added]\nk=v\n";
    EXPECT_EQ(readBytes(path), expected);
}

// Whatever ends the lines, a write changes its own key only and reads back.
TEST(ProfileFile, WriteAfterLinesEndedByALoneCarriageReturnReadsBack)
{
    // A lone CR ends a line too. The new line copies the ending of the line it follows: CR after
    // "a=1\r" although the header ends in CRLF, and CRLF in the third case because x=9, the line
    // before it, ends that way.
    struct LoneCrCase { const char* name; QByteArray before; QByteArray after; };
    const LoneCrCase cases[] = {
        {"last line ends with CR", "[S]\r\na=1\r", "[S]\r\na=1\rb=2\r"},
        {"every line ends with CR", "[S]\ra=1\r[T]\rc=3\r", "[S]\ra=1\rb=2\r[T]\rc=3\r"},
        {"CR in the middle of CRLF lines", "[S]\r\na=1\rx=9\r\n", "[S]\r\na=1\rx=9\r\nb=2\r\n"},
    };
    for (const LoneCrCase& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempFolder folder;
        const QString path = folder.file("cr.ini");
        writeBytes(path, c.before);
        const QByteArray name = path.toUtf8();
        ASSERT_TRUE(WritePrivateProfileStringA("S", "b", "2", name.constData()));
        EXPECT_EQ(readBytes(path), c.after);
        char buffer[16];
        EXPECT_EQ(GetPrivateProfileStringA("S", "a", "", buffer, sizeof(buffer), name.constData()), 1u);
        EXPECT_STREQ(buffer, "1");
        EXPECT_EQ(GetPrivateProfileStringA("S", "b", "", buffer, sizeof(buffer), name.constData()), 1u);
        EXPECT_STREQ(buffer, "2");
    }
}

TEST(ProfileFile, NewFileIsCreatedWithWindowsLineEnds)
{
    testkit::TempFolder folder;
    const QString path = folder.file("new.ini");
    EXPECT_TRUE(WritePrivateProfileStringA("Market", "MarketMode", nullptr, path.toUtf8().constData()));
    EXPECT_FALSE(QFile::exists(path));   // nothing to delete, nothing written
    EXPECT_TRUE(WritePrivateProfileStringA("Market", "MarketMode", "0", path.toUtf8().constData()));
    EXPECT_EQ(readBytes(path), QByteArray("[Market]\r\nMarketMode=0\r\n"));
}

TEST(ProfileFile, WriteIntoAMissingFolderFails)
{
    testkit::TempFolder folder;
    const QString path = folder.file("missing/new.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", path.toUtf8().constData()));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ProfileFile, BackslashesAndGbkNamesReachTheFile)
{
    testkit::TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("config"));
    // A backslash is an ordinary file name character on POSIX systems, so without conversion this
    // path would not lead into the config folder.
    const QByteArray backslashed = (folder.path() + "\\config\\UserConfig.ini").toUtf8();
    EXPECT_TRUE(WritePrivateProfileStringA("Market", "MarketMode", "0", backslashed.constData()));
    EXPECT_TRUE(QFile::exists(folder.file("config/UserConfig.ini")));

    // The other tests pass UTF-8 paths. This one passes GBK bytes, and the file must appear under
    // its Unicode name and not under the raw bytes.
    const QByteArray gbkName = win32::toGbk(folder.file("行情配置.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("S", "K", "v", gbkName.constData()));
    EXPECT_TRUE(QFile::exists(folder.file("行情配置.ini")));
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buffer, sizeof(buffer), gbkName.constData()), 1u);
}

TEST_F(ProfileFiles, ValueWithALineBreakIsRefused)
{
    // Written as it stands, this value would become three lines and open a section of its own. The
    // call refuses it, as it refuses a break in a key, and leaves the file alone.
    EXPECT_FALSE(WritePrivateProfileStringA("Market", "MarketMode", "1\r\n[Injected]\r\nKey=1", name().c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("Market", "Mode\n", "1", name().c_str()));
    EXPECT_EQ(readBytes(path()), fixture);
}

// The new content goes to a temporary file that replaces the old one by renaming, so a crash
// in the middle leaves the old file whole; no temporary file is left behind.
TEST_F(ProfileFiles, WriteReplacesTheFileWhole)
{
    struct stat before{};
    ASSERT_EQ(::stat(path().toUtf8().constData(), &before), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("Market", "MarketMode", "2", name().c_str()));
    struct stat after{};
    ASSERT_EQ(::stat(path().toUtf8().constData(), &after), 0);
    // The temporary file exists next to the old one until the rename, so the two cannot share an
    // inode number. An equal number would mean the old file had been rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"UserConfig.ini"});
}

TEST_F(ProfileFiles, WritesFromSeveralThreadsAllLand)
{
    // A write reads the file, changes it and replaces it whole, so two that overlapped could lose
    // a key. Finding all 4 x 25 = 100 keys afterwards shows that none was overwritten.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string key = "K" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileStringA("Threads", key.c_str(), std::to_string(i).c_str(), name().c_str());
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i) {
            const std::string key = "K" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(read("Threads", key.c_str()), std::to_string(i)) << key;
        }
    // The Threads section is appended at the end, so the fixture must remain as an unbroken start
    // of the file.
    EXPECT_TRUE(readBytes(path()).startsWith(fixture));
}

// A relative name is the program folder's whatever the current folder is: the terminal started
// from a desktop launcher or another folder reads and writes the settings of its own folder.
TEST(ProfileFile, RelativeNamesAreTakenFromTheProgramFolder)
{
    testkit::TempFolder program;
    testkit::TempFolder elsewhere;
    ASSERT_TRUE(QDir().mkpath(program.file("config")));
    QFile settings(program.file("config/UserConfig.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Market]\r\nMarketMode=1\r\n");
    settings.close();
    // The current folder and the program folder belong to the whole process. Both are saved here
    // and put back at the end, since later tests would otherwise resolve relative names in these
    // temporary folders.
    const QString current = QDir::currentPath();
    const QString folder = win32::programFolder();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    win32::setProgramFolder(program.path());

    for (const char* name : {".\\config\\UserConfig.ini", "./config/UserConfig.ini", "config/UserConfig.ini"}) {
        SCOPED_TRACE(name);
        // The folder elsewhere is empty, so a name resolved against the current folder would give
        // the default -1 and not 1.
        EXPECT_EQ(GetPrivateProfileIntA("Market", "MarketMode", -1, name), 1u);
    }
    EXPECT_TRUE(WritePrivateProfileStringA("Market", "Level", "2", ".\\config\\UserConfig.ini"));
    EXPECT_EQ(GetPrivateProfileIntA("Market", "Level", -1, program.file("config/UserConfig.ini").toUtf8().constData()),
              2u);
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The leading ".\" goes, backslashes turn into slashes and the trailing separator stays; an
    // absolute path passes unchanged.
    EXPECT_EQ(win32::programFile(QStringLiteral(".\\log\\")), program.path() + "/log/");
    EXPECT_EQ(win32::programFile(QStringLiteral("/etc/hosts")), QStringLiteral("/etc/hosts"));

    win32::setProgramFolder(folder);
    QDir::setCurrent(current);
}
