/*
 * Resolves relative file names against one program folder. A folder given to setProgramFolder
 * wins; otherwise the executable's own is looked up once and kept. programFile turns backslashes
 * into slashes, then joins and cleans relative names, which stay relative if no folder is known.
 */
#include "platform/win32/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex& folderLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

QString& chosenFolder()
{
    static QString* folder = new QString;
    return *folder;
}

// /proc names the executable itself, not the link or the relative name it was started by.
QString executableFolder()
{
    char path[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return QString();
    return QFileInfo(QString::fromUtf8(path, static_cast<int>(length))).absolutePath();
}

} // namespace

namespace win32 {

QString programFolder()
{
    {
        std::lock_guard<std::mutex> lock(folderLock());
        if (!chosenFolder().isEmpty())
            return chosenFolder();
    }
    // never destroyed: the market-data workers may still ask while the process ends
    static const QString* own = new QString(executableFolder());
    return *own;
}

void setProgramFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(folderLock());
    // A relative folder is made absolute here, against the current folder of this moment, so a
    // later change of that folder doesn't move it.
    chosenFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString programFile(const QString& name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    const QString folder = programFolder();
    if (folder.isEmpty())
        return path;
    // cleanPath drops a trailing slash, so it is noted first and put back: ".\log\" under /opt/app
    // gives "/opt/app/log/".
    const bool folderName = path.endsWith(QLatin1Char('/'));
    const QString resolved = QDir::cleanPath(folder + QLatin1Char('/') + path);
    return folderName ? resolved + QLatin1Char('/') : resolved;
}

std::string programFile(const std::string& name)
{
    return programFile(QString::fromStdString(name)).toStdString();
}

} // namespace win32
