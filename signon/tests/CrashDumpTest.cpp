/*
 * Checks how a dump's name is built from program path and time, and that writing a dump replaces
 * an old file or reports failure. The writer gets a null second argument, so no real crash is
 * needed.
 */
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "signon/CrashDumpRoutine.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct DumpNameCase
{
    const char* program;
    const char* dump;
};

// Only the last path component is lowercased, loses its extension and gains the time; folders
// named like programs stay as they are, and a missing extension is accepted.
const DumpNameCase dumpNames[] = {
    {"/opt/Trade/Deskhost.exe", "/opt/Trade/deskhost20220718092325.dmp"},
    {"/opt/app.exe.d/Deskhost.exe", "/opt/app.exe.d/deskhost20220718092325.dmp"},
    {"/opt/Trade/Plugins.DLL/EquityDesk.dll", "/opt/Trade/Plugins.DLL/equitydesk20220718092325.dmp"},
    {"/opt/Trade/deskhost", "/opt/Trade/deskhost20220718092325.dmp"},
};

} // namespace

TEST(CrashDump, OnlyTheProgramsOwnNameChanges)
{
    const QDateTime time(QDate(2022, 7, 18), QTime(9, 23, 25));
    for (const DumpNameCase& c : dumpNames) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(CrashDumpFileName(c.program, time), c.dump);
    }
    // 24-hour clock
    EXPECT_EQ(CrashDumpFileName("/a/b.exe", QDateTime(QDate(2022, 7, 18), QTime(21, 5, 0))),
              "/a/b20220718210500.dmp");
}

TEST(CrashDump, DumpIsWrittenToTheNamedFileAndOverwritesIt)
{
    testkit::TempFolder folder;
    const QString name = folder.file("deskhost20220718092325.dmp");
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Filled well beyond the expected dump size, so leftover bytes would fail the size check
    // below.
    old.write(QByteArray(100000, 'x'));
    old.close();
    EXPECT_EQ(WriteCrashDumpToFile(win32::toGbk(name).constData(), nullptr), 0);
    QFile dump(name);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.startsWith("crash report"));
    EXPECT_LT(text.size(), 100000);
    // The folder "none" was not created, so opening the file fails.
    EXPECT_EQ(WriteCrashDumpToFile(win32::toGbk(folder.file("none/x.dmp")).constData(), nullptr), -1);
}
