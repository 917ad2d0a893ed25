/*
 * Checks that replacing a file is all or nothing. Two writers with the same signature, one handing
 * over all the bytes and one feeding a QSaveFile in pieces, run under a cap on file size that
 * stands in for a full disk. When the write cannot fit, the old bytes must survive, an error text
 * must be set and no temporary may remain; when it fits, only the new contents may be there.
 */
#include "FileBytes.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/WholeFile.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray oldContents("old contents, kept whole\r\n");

// Writes the new contents in pieces, as the writers that format piece by piece do.
bool writeInPieces(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // mid() stops at the end of the data, so 250 bytes go out as 100, 100 and 50. The results of
    // write() are not looked at here; a failed piece has to show in the commit.
    for (int at = 0; at < bytes.size(); at += 100)
        file.write(bytes.mid(at, 100));
    return win32::commitWhole(file, error);
}

bool writeAtOnce(const QString& path, const QByteArray& bytes, QString* error)
{
    return win32::replaceWhole(path, bytes, error);
}

// One way of running out of room: contentsSize is always above limit, so the write cannot succeed.
struct FailCase
{
    const char* what;
    bool (*write)(const QString&, const QByteArray&, QString*);
    int contentsSize;
    rlim_t limit;   // bytes a file of the process may reach
};

// The small sizes stay in the buffer until the commit; the large one is written at once.
const FailCase failCases[] = {
    {"one write, cut in the buffer", writeAtOnce, 1000, 300},
    {"pieces, cut in the buffer", writeInPieces, 1000, 300},
    {"pieces, nothing fits", writeInPieces, 1000, 0},
    {"one write past the buffer", writeAtOnce, 200000, 70000},
    {"pieces past the buffer", writeInPieces, 200000, 70000},
};

} // namespace

TEST(WholeFile, FailedWriteKeepsTheOldFileAndSaysWhy)
{
    for (const FailCase& c : failCases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolder folder;
        const QString path = folder.file("data.bin");
        writeBytes(path, oldContents);
        QString error;
        {
            // The cap starts after the old file is written, since a limit of 0 would stop that
            // too, and lives only for this block.
            testkit::FileSizeLimit fullDisk(c.limit);
            EXPECT_FALSE(c.write(path, QByteArray(c.contentsSize, 'n'), &error));
        }
        EXPECT_EQ(readBytes(path), oldContents);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"data.bin"}) << "no temporary left";
    }
}

TEST(WholeFile, WriteThatFitsReplacesTheFile)
{
    for (auto write : {writeAtOnce, writeInPieces}) {
        testkit::TempFolder folder;
        const QString path = folder.file("data.bin");
        writeBytes(path, oldContents);
        const QByteArray contents(1000, 'n');
        QString error;
        {
            // 1000 bytes fit well under 4096, so success here shows that the cap alone does not
            // make the writers fail.
            testkit::FileSizeLimit roomy(4096);
            EXPECT_TRUE(write(path, contents, &error)) << error.toStdString();
        }
        EXPECT_EQ(readBytes(path), contents);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"data.bin"});
    }
}

TEST(WholeFile, MissingFolderFailsWithAReason)
{
    testkit::TempFolder folder;
    QString error;
    // The temporary folder exists but its subfolder "missing" does not, so this fails without any
    // size limit.
    EXPECT_FALSE(win32::replaceWhole(folder.file("missing/data.bin"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
