#include "fundbasket/workers/settings/settingsfilewriter.h"

#include "fundbasket/common/logcategories.h"
#include <QSaveFile>
#include <algorithm>
#include <atomic>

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
    installed.store(writer);
}

bool SettingsFileWriter::replaceFile(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(logNormal) << "cannot write" << path << ":" << file.errorString();
        return false;
    }
    for (qint64 at = 0; at < contents.size();) {
        const qint64 piece = std::min<qint64>(PieceSize, contents.size() - at);
        const qint64 written = writePiece(file, contents.constData() + at, piece);
        if (written <= 0) {
            qCWarning(logNormal) << "writing" << path << "failed, the old file is kept:" << file.errorString();
            file.cancelWriting();
            return false;
        }
        at += written;
    }
    if (!file.commit()) {
        qCWarning(logNormal) << "writing" << path << "failed, the old file is kept:" << file.errorString();
        return false;
    }
    return true;
}

qint64 SettingsFileWriter::writePiece(QIODevice& file, const char* data, qint64 size)
{
    return file.write(data, size);
}
