/*
 * Checks the lock's sharing, exclusion, re-entry and timeouts with real threads. The lock tracks
 * its holders by thread, so a competing request has to come from a second thread. A wait of 0 asks
 * whether the lock is free right now, and the short waits let a blocked request time out instead
 * of hanging the test.
 */
#include "platform/baseutil/CRWLock.h"
#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using util::CRWLock;

namespace {

// Waits (briefly, for another thread) until a writer holds back new readers.
bool writerIsWaiting(CRWLock& lock)
{
    // Gives the writer at least two seconds to start waiting before the helper gives up.
    for (int i = 0; i < 2000; ++i) {
        bool taken = false;
        // The probe needs its own thread: the caller may already hold the read lock and would be
        // let in again despite the waiting writer.
        std::thread probe([&] {
            taken = lock.ReadLock(0);
            if (taken)
                lock.ReadUnlock();
        });
        probe.join();
        if (!taken)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST(CRWLock, ReadersShareAndWriterExcludes)
{
    CRWLock lock;
    ASSERT_TRUE(lock.ReadLock());
    std::thread other([&] {
        EXPECT_TRUE(lock.ReadLock(0));
        lock.ReadUnlock();
        // The main thread still reads, so this wait runs out.
        EXPECT_FALSE(lock.WriteLock(20));
    });
    other.join();
    lock.ReadUnlock();

    ASSERT_TRUE(lock.WriteLock());
    std::thread blocked([&] {
        EXPECT_FALSE(lock.ReadLock(20));
        EXPECT_FALSE(lock.WriteLock(20));
    });
    blocked.join();
    lock.WriteUnlock();
    EXPECT_TRUE(lock.WriteLock(0));
    lock.WriteUnlock();
}

TEST(CRWLock, ReaderTakesReadAgainWhileWriterWaits)
{
    CRWLock lock;
    ASSERT_TRUE(lock.ReadLock());

    std::atomic<bool> written{false};
    std::thread writer([&] {
        util::WriteLockGuard guard(lock);
        written = true;
    });
    ASSERT_TRUE(writerIsWaiting(lock));

    // The callback thread already inside the read lock must not block behind the writer.
    EXPECT_TRUE(lock.ReadLock(0));
    EXPECT_FALSE(written.load());
    lock.ReadUnlock();
    // The first unlock only lowered this thread's read depth from 2 to 1, so the writer is still
    // held back.
    EXPECT_FALSE(written.load());
    lock.ReadUnlock();

    writer.join();
    EXPECT_TRUE(written.load());
}

TEST(CRWLock, WriterMayReadAndWriteAgain)
{
    CRWLock lock;
    ASSERT_TRUE(lock.WriteLock());
    EXPECT_TRUE(lock.WriteLock(0));
    EXPECT_TRUE(lock.ReadLock(0));
    lock.ReadUnlock();
    // One of two write levels is released, so the other thread must still be refused.
    lock.WriteUnlock();

    std::thread blocked([&] { EXPECT_FALSE(lock.ReadLock(10)); });
    blocked.join();
    lock.WriteUnlock();

    std::thread free([&] {
        EXPECT_TRUE(lock.ReadLock(0));
        lock.ReadUnlock();
    });
    free.join();
}

TEST(CRWLock, TimedOutWriterLetsReadersOn)
{
    CRWLock lock;
    ASSERT_TRUE(lock.ReadLock());
    auto writer = std::async(std::launch::async, [&] { return lock.WriteLock(50); });
    // Getting the result waits for the timeout, so the reader below starts after the writer has
    // given up.
    EXPECT_FALSE(writer.get());
    std::thread reader([&] {
        EXPECT_TRUE(lock.ReadLock(0));
        lock.ReadUnlock();
    });
    reader.join();
    lock.ReadUnlock();
}

TEST(CRWLock, UnlockWithoutLockChangesNothing)
{
    CRWLock lock;
    lock.ReadUnlock();
    lock.WriteUnlock();
    // A writer needs a reader count of exactly 0, so this would fail if the stray read unlock had
    // lowered the count to -1.
    EXPECT_TRUE(lock.WriteLock(0));
    lock.WriteUnlock();
}
