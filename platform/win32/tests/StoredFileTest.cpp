/*
 * Checks how win32::StoredFile reads, saves and removes a file while holding on to contents noted
 * as damaged. Reading past the bound, or calling keepAside, notes the damage and copies the file
 * to a ".broken-" name; a later save or remove then acts on the original. The tests compare the
 * names and bytes left in the folder, and FileSizeLimit plays the full disk.
 */
#include "FileBytes.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/StoredFile.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {

// Kept as an array so that sizeof gives the full length, 18 bytes without the closing NUL. A
// length taken from the text would stop at the first zero byte, after 5.
const char damagedHead[] = "HEAD\x01\x00\x00\x00 cut short";
const QByteArray damagedBytes(damagedHead, int(sizeof damagedHead) - 1);

QStringList filesIn(const testkit::TempFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(StoredFile, ReadsWhatFitsAndKeepsAsideWhatDoesNot)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;     // empty: no file
        // The bound is inclusive: 100 bytes against a bound of 100 are read whole, 101 are not
        // handed out at all.
        qint64 maxBytes;
        win32::StoredFile::Read expected;
    } cases[] = {
        {"no file", QByteArray(), 100, win32::StoredFile::Read::Missing},
        {"within the bound", QByteArray(100, 'a'), 100, win32::StoredFile::Read::Whole},
        {"past the bound", QByteArray(101, 'a'), 100, win32::StoredFile::Read::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolder folder;
        const QString path = folder.file("store.data");
        if (!c.bytes.isEmpty())
            writeBytes(path, c.bytes);
        win32::StoredFile file(path);
        // Starts with old contents to show that read empties the array for a missing or unreadable
        // file.
        QByteArray bytes("left over");
        QString error;
        EXPECT_EQ(file.read(bytes, c.maxBytes, &error), c.expected);
        const bool unreadable = c.expected == win32::StoredFile::Read::Unreadable;
        EXPECT_EQ(bytes, c.expected == win32::StoredFile::Read::Whole ? c.bytes : QByteArray());
        EXPECT_EQ(error.isEmpty(), !unreadable);
        EXPECT_EQ(file.damaged(), unreadable);
        // No keepAside call comes before this: read has already made the copy itself.
        if (unreadable) {
            EXPECT_EQ(readBytes(file.keptAs()), c.bytes);
            EXPECT_TRUE(file.keptAsideText(QStringLiteral("测试")).contains(QFileInfo(file.keptAs()).fileName()));
        }
    }
}

TEST(StoredFile, EachDamagedFileGetsItsOwnCopyByteForByte)
{
    testkit::TempFolder folder;
    const QString path = folder.file("store.data");
    QStringList copies;
    for (int round = 0; round < 3; ++round) {
        // The round number makes each damaged file different, so one copy cannot serve for two of
        // them.
        writeBytes(path, damagedBytes + QByteArray::number(round));
        win32::StoredFile file(path);
        ASSERT_TRUE(file.keepAside());
        ASSERT_TRUE(file.keepAside()) << "a second call makes no second copy";
        copies << file.keptAs();
        EXPECT_TRUE(file.keptAs().startsWith(path + ".broken-"));
    }
    ASSERT_EQ(filesIn(folder).size(), 4) << filesIn(folder).join(' ').toStdString();
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(readBytes(copies.at(round)), damagedBytes + QByteArray::number(round));
    // the last file found again by another run: its copy stands, no second one is made
    win32::StoredFile again(path);
    // This object has no record of the earlier rounds, so it has to find the third copy in the
    // folder.
    ASSERT_TRUE(again.keepAside());
    EXPECT_EQ(again.keptAs(), copies.at(2));
    EXPECT_EQ(filesIn(folder).size(), 4);
}

// Saves over a file, with the process's files limited to `limit` bytes as on a full disk.
TEST(StoredFile, ASaveEitherReplacesTheFileWholeOrLeavesIt)
{
    const QByteArray goodBytes("good old contents");
    // The damaged file has 18 bytes. A limit of 300 admits its copy but not 1000 new bytes. A
    // limit of 10 stops the copy, and then even 5 new bytes, which would fit, are refused, because
    // they would overwrite the one remaining set of the old contents.
    struct Case
    {
        const char* what;
        bool damaged;          // the file on disk was noted damaged before the save
        rlim_t limit;
        int newSize;
        bool saved;
        QStringList files;     // what the folder holds afterwards, ".broken-*" as "copy"
    } cases[] = {
        {"sound file, room", false, 4096, 1000, true, {"store.data"}},
        {"sound file, full disk", false, 300, 1000, false, {"store.data"}},
        {"damaged file, room", true, 4096, 1000, true, {"copy", "store.data"}},
        {"damaged file, new bytes do not fit", true, 300, 1000, false, {"copy", "store.data"}},
        // not even the copy fits: nothing may be written over the damaged file
        {"damaged file, its copy does not fit", true, 10, 5, false, {"store.data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolder folder;
        const QString path = folder.file("store.data");
        const QByteArray before = c.damaged ? damagedBytes : goodBytes;
        writeBytes(path, before);
        win32::StoredFile file(path);
        QString error;
        bool saved = false;
        {
            // The limit covers both the copy and the save and ends with this block, before the
            // results are read.
            testkit::FileSizeLimit disk(c.limit);
            if (c.damaged) {
                EXPECT_EQ(file.keepAside(), c.limit > rlim_t(before.size()));
            }
            saved = file.save(QByteArray(c.newSize, 'n'), &error);
        }
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(error.isEmpty(), c.saved);
        EXPECT_EQ(readBytes(path), c.saved ? QByteArray(c.newSize, 'n') : before);
        QStringList files;
        for (const QString& name : filesIn(folder)) {
            // The rest of a copy's name is not known beforehand, so it is folded to "copy". That
            // can change the order, hence the sort before the comparison.
            files << (name.startsWith("store.data.broken-") ? QStringLiteral("copy") : name);
            if (name.startsWith("store.data.broken-")) {
                EXPECT_EQ(readBytes(folder.file(name)), damagedBytes);
            }
        }
        files.sort();
        EXPECT_EQ(files, c.files);
        // A successful save clears the damaged mark, since the path then holds the new bytes; a
        // failed one leaves it set.
        EXPECT_EQ(file.damaged(), c.damaged && !c.saved);
    }
}

TEST(StoredFile, ARemovalKeepsADamagedFileFirst)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        testkit::TempFolder folder;
        const QString path = folder.file("store.data");
        // Both rounds write the same bytes. What marks the file as damaged is the keepAside call
        // and not its contents, so just that round leaves a copy behind after the removal.
        writeBytes(path, damagedBytes);
        win32::StoredFile file(path);
        QString kept;
        if (damaged) {
            ASSERT_TRUE(file.keepAside());
            kept = file.keptAs();
        }
        EXPECT_TRUE(file.remove());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(filesIn(folder).size(), damaged ? 1 : 0);
        if (damaged) {
            EXPECT_EQ(readBytes(kept), damagedBytes);
        }
    }
}
