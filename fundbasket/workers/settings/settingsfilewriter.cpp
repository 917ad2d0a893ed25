/*
 * Writes files in two ways: replaceFile builds the new contents in a temporary file that takes the
 * old one's place at commit, while appendCounted extends a file in place and then overwrites a
 * count inside it. Both pass their bytes through writeAll, which hands them in pieces to
 * writePiece. current() gives the installed writer, or the plain one when none is set.
 */
#include "fundbasket/workers/settings/settingsfilewriter.h"

#include "fundbasket/common/logcategories.h"
#include "platform/win32/WholeFile.h"
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace {

SettingsFileWriter plainWriter;
std::atomic<SettingsFileWriter*> installed{nullptr};

constexpr qint64 PieceSize = 4096;

} // namespace

SettingsFileWriter& SettingsFileWriter::current()
{
    SettingsFileWriter* writer = installed.load();
    return writer ? *writer : plainWriter;
}

void SettingsFileWriter::install(SettingsFileWriter* writer)
{
    // Only the pointer is kept, so the writer must outlive its use; null brings the plain one
    // back.
    installed.store(writer);
}

bool SettingsFileWriter::replaceFile(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(logNormal) << "cannot write" << path << ":" << file.errorString();
        return false;
    }
    if (!writeAll(file, contents)) {
        qCWarning(logNormal) << "writing" << path << "failed, the old file is kept:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    QString error;
    if (!win32::commitWhole(file, &error)) {
        qCWarning(logNormal) << "writing" << path << "failed, the old file is kept:" << error;
        return false;
    }
    return true;
}

namespace {

// The file's written bytes on the disk (its size included) before anything is written after.
bool reachDisk(QFile& file)
{
    // flush() comes first because fdatasync cannot see bytes still in Qt's own buffer.
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

} // namespace

// The entry reaches the disk before the count does, so a break in between leaves the old count,
// which does not cover the new bytes. With expectedSize 100, countAt 8 and 4-byte counts, the
// entry starts at 100 and the count replaces bytes 8 to 11.
bool SettingsFileWriter::appendCounted(const QString& path, qint64 expectedSize, const QByteArray& entry,
                                       qint64 countAt, const QByteArray& oldCount, const QByteArray& newCount)
{
    QFile file(path);
    if (countAt < 0 || oldCount.size() != newCount.size() || countAt + oldCount.size() > expectedSize
        || !file.open(QIODevice::ReadWrite) || file.size() != expectedSize)
        return false;
    QByteArray onDisk(oldCount.size(), '\0');
    if (!file.seek(countAt) || file.read(onDisk.data(), onDisk.size()) != onDisk.size() || onDisk != oldCount)
        return false;
    if (file.seek(expectedSize) && writeAll(file, entry) && reachDisk(file) && file.seek(countAt)
        && writeAll(file, newCount) && reachDisk(file))
        return true;
    qCWarning(logNormal) << "writing" << path << "failed, its old entries are kept:" << file.errorString();
    // what the failed write left is taken back, so the file stays as it was
    file.seek(countAt);
    file.write(oldCount);
    file.resize(expectedSize);
    reachDisk(file);
    return false;
}

bool SettingsFileWriter::writeAll(QIODevice& file, const QByteArray& contents)
{
    // 10000 bytes go out as 4096, 4096 and 1808; a short write just moves the next piece's start.
    // A result of 0 counts as failure, since the loop would otherwise never advance.
    for (qint64 at = 0; at < contents.size();) {
        const qint64 piece = std::min<qint64>(PieceSize, contents.size() - at);
        const qint64 written = writePiece(file, contents.constData() + at, piece);
        if (written <= 0)
            return false;
        at += written;
    }
    return true;
}

qint64 SettingsFileWriter::writePiece(QIODevice& file, const char* data, qint64 size)
{
    return file.write(data, size);
}
