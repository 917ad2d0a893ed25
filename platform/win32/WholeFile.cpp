#include "platform/win32/WholeFile.h"

#include <QSaveFile>

namespace win32 {

bool commitWhole(QSaveFile& file, QString* error)
{
    // The writes mostly only fill the buffer, and commit() renames the file into place even
    // when writing that buffer out fails: it is written out and checked here first.
    if (file.isOpen() && !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();   // drops the temporary
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool replaceWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commitWhole(file, error);
}

} // namespace win32
