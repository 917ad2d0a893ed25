#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace util {

// A reader/writer lock that prefers writers, except that a thread which already holds the
// read lock (or the write lock) may take the read lock again at once: the market-data
// callbacks re-enter the server map's read lock while a writer may be waiting for it.
// The writer may also take the write lock again. Waits are in milliseconds, -1 for ever.
class CRWLock
{
public:
    static constexpr int WAIT_INFINITE = -1;

    CRWLock() = default;
    CRWLock(const CRWLock&) = delete;
    CRWLock& operator=(const CRWLock&) = delete;

    // True when the lock was taken within the wait.
    bool ReadLock(int waitMs = WAIT_INFINITE);
    bool WriteLock(int waitMs = WAIT_INFINITE);
    void ReadUnlock();
    void WriteUnlock();

private:
    bool readableFor(std::thread::id self) const;
    bool writableFor(std::thread::id self) const;
    template <typename Ready>
    bool waitFor(std::unique_lock<std::mutex>& guard, int waitMs, Ready ready);
    void wakeWaiters();

    // Each thread keeps the depth of its own read locks (thread-local): the lock counts only
    // the threads that read.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_readerThreads = 0;                              // threads holding the read lock
    std::thread::id m_writer;                             // default id while nobody writes
    int m_writeDepth = 0;
    int m_waitingWriters = 0;
    int m_waiting = 0;                                    // threads waiting on m_changed
};

} // namespace util
