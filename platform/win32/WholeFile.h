#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Files replaced whole: the new contents go to a temporary file beside the old one, which
// takes its place only when every byte reached it, so a full disk never leaves a cut file.
namespace win32 {

// Writes out what the writes so far left in the file's buffer, then puts the file in place.
// False, with the old file as it was and the temporary gone, when any write failed; error
// (when given) then holds the reason.
bool commitWhole(QSaveFile& file, QString* error = nullptr);

// Opens a temporary beside path, writes bytes and commits it as above.
bool replaceWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace win32
