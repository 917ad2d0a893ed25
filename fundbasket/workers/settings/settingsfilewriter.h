#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Writes the module's data files whole: the contents go to a temporary file beside the
// target, which takes the old file's place only when every byte was written, so a full disk
// never leaves a cut settings file behind. Tests install a writer that fails part-way.
class SettingsFileWriter
{
public:
    virtual ~SettingsFileWriter() = default;

    static SettingsFileWriter& current();
    // nullptr goes back to the plain writer; the caller keeps the object alive meanwhile.
    static void install(SettingsFileWriter* writer);

    // False, with the old file unchanged, when the folder is missing or a write failed.
    bool replaceFile(const QString& path, const QByteArray& contents);

    // Grows a file in place, for files that only ever grow and whose count field says how many
    // of their entries hold: the entry goes to the end and reaches the disk, then the count is
    // written over its field and reaches the disk too. A reader that trusts only the counted
    // entries therefore never sees half an entry. False, with the file cut back to its old
    // size and its count as it was, when a write
    // failed, or untouched when it is not expectedSize bytes long or its count field does not
    // hold oldCount (someone else wrote it).
    bool appendCounted(const QString& path, qint64 expectedSize, const QByteArray& entry, qint64 countAt,
                       const QByteArray& oldCount, const QByteArray& newCount);

protected:
    // Writes one piece; what QIODevice::write returns.
    virtual qint64 writePiece(QIODevice& file, const char* data, qint64 size);

private:
    // Writes every byte in pieces; false at the first piece that fails.
    bool writeAll(QIODevice& file, const QByteArray& contents);
};
