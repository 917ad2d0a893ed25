#pragma once

#include <map>
#include <mutex>
#include <string>

namespace win32 {

// The mutex names this process holds. A name is held by an exclusive lock on a file in the
// runtime folder, so every process of the user sees it; the lock goes when the last handle
// of the name in this process closes, or with the process.
class MutexNameTable
{
public:
    enum class Outcome { Acquired, HeldHere, HeldElsewhere, Failed };

    static MutexNameTable& instance();

    // Acquired and HeldHere take a reference that release() gives back.
    Outcome acquire(const std::string& name);
    void release(const std::string& name);

    // "<runtime folder>/terminal-mutex-<SHA-1 of the name>.lock".
    static std::string lockFilePath(const std::string& name);

private:
    MutexNameTable() = default;

    struct Held
    {
        int fd;
        int references;
    };

    std::mutex m_mutex;
    std::map<std::string, Held> m_held;
};

} // namespace win32
