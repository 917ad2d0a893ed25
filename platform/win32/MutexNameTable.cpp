/*
 * Claims mutex names by locking one file per name with flock. acquire() looks in this process's
 * map first and only then opens and locks the file; release() counts down and at zero closes the
 * descriptor, which drops the lock. One mutex covers both, so the map and the file locks stay in
 * step.
 */
#include "platform/win32/MutexNameTable.h"

#include "platform/win32/Win32Log.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

// Two processes meet on a name only if both arrive at the same folder here.
std::string runtimeFolder()
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat info{};
    if (folder && *folder && ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode))
        return folder;
    return "/tmp";
}

// Returns 0 or an errno value. With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK
// instead of blocking.
int lockExclusive(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

MutexNameTable& MutexNameTable::instance()
{
    static MutexNameTable* table = new MutexNameTable;
    return *table;
}

std::string MutexNameTable::lockFilePath(const std::string& name)
{
    // The hash gives a file name of fixed length without slashes, whatever the mutex name
    // contains.
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha1).toHex();
    return runtimeFolder() + "/terminal-mutex-" + hash.toStdString() + ".lock";
}

MutexNameTable::Outcome MutexNameTable::acquire(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto held = m_held.find(name);
    if (held != m_held.end()) {
        // Opening the file again would conflict with this process's own flock, so a repeated name
        // is only counted.
        ++held->second.references;
        return Outcome::HeldHere;
    }
    // Close-on-exec: a child must not carry the lock on after this process lets it go.
    // No symlinks followed, the fallback folder being shared.
    const std::string path = lockFilePath(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcWin32) << "named mutex: cannot open" << path.c_str() << std::strerror(errno);
        return Outcome::Failed;
    }
    const int error = lockExclusive(fd);
    if (error == 0) {
        m_held.emplace(name, Held{fd, 1});
        return Outcome::Acquired;
    }
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Outcome::HeldElsewhere;
    qCWarning(lcWin32) << "named mutex: cannot lock" << path.c_str() << std::strerror(error);
    return Outcome::Failed;
}

void MutexNameTable::release(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto held = m_held.find(name);
    // After two acquires the first release goes from 2 to 1 and keeps the lock.
    if (held == m_held.end() || --held->second.references > 0)
        return;
    // The file stays: removing it could let two processes lock two different files.
    ::close(held->second.fd);
    m_held.erase(held);
}

} // namespace win32
