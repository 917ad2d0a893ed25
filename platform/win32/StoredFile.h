#pragma once

#include <QByteArray>
#include <QString>

// One file that a store of the terminal keeps the user's data in. What can be read is read;
// a file that cannot be read whole (damaged, of another version or record size, shorter than
// its head) is copied aside byte for byte before anything is written over it; every save goes
// through a new file renamed over the old one, so a failed save leaves the old file.
namespace win32 {

class StoredFile
{
public:
    enum class Read { Missing, Whole, Unreadable };

    explicit StoredFile(const QString& path = QString());

    // Another file: whatever was noted of the one before is forgotten.
    void setPath(const QString& path);
    const QString& path() const { return m_path; }

    // The whole file into bytes. Unreadable (bytes empty, error given) when it cannot be opened
    // or holds more than maxBytes; the file is then noted damaged and kept aside as below.
    Read read(QByteArray& bytes, qint64 maxBytes, QString* error = nullptr);

    // The reader could not take the file whole: it is copied aside now, as
    // "<file>.broken-<yyyyMMddhhmmss>" (a "-2", "-3" ... after it when that name is taken),
    // unless an earlier copy holds the same bytes.
    // True when the copy exists; false when it could not be made, and the next save or removal
    // tries again before it touches the file.
    bool keepAside(QString* error = nullptr);
    // Noted damaged and not written over since.
    bool damaged() const { return m_damaged; }
    // The copy of the damaged file; empty before one was made.
    const QString& keptAs() const { return m_keptAs; }

    // For a writer of its own (it still writes through a new file renamed over the old one):
    // true when the file may be written over, being sound or its damaged bytes kept aside now;
    // replaced() afterwards, once the new file is in place.
    bool readyToReplace(QString* error = nullptr);
    void replaced();

    // Replaces the file whole with bytes. False, with the file as it was, when a damaged file
    // could not be kept aside first or the bytes did not all reach the new file.
    bool save(const QByteArray& bytes, QString* error = nullptr);
    // Removes the file; a damaged one is kept aside first (false, the file left, when it cannot be).
    bool remove(QString* error = nullptr);

    // What the user is told once the copy is made: "<what>文件<file>无法完整读取..., 原文件已另存为<copy>".
    QString keptAsideText(const QString& what) const;
    // What the user is told of a failed save.
    static QString saveFailedText(const QString& what, const QString& error);

private:
    // A copy made before of the same bytes; empty for none.
    QString sameCopy() const;

    QString m_path;
    QString m_keptAs;
    bool m_damaged = false;
};

} // namespace win32
