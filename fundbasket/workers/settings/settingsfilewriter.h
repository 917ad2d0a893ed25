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

protected:
    // Writes one piece; what QIODevice::write returns.
    virtual qint64 writePiece(QIODevice& file, const char* data, qint64 size);
};
