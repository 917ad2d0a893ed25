/*
 * Exercises the event, mutex handle and critical section calls, on one thread and across several.
 * The event tests contrast manual reset, where a set lets every wait through until ResetEvent,
 * with auto reset, where each successful wait uses the set up. The handle tests check that closed,
 * invented or wrong-kind handles are refused and that the last error is kept per thread. The
 * critical section tests check re-entry by the owner and exclusion of other threads.
 */
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Event.h"
#include "platform/win32/NamedMutex.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(Events, ManualResetStaysSetUntilReset)
{
    // The second argument asks for manual reset and the third gives the initial state, so this
    // event starts unset.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // An endless wait returns here only because the wait before it left the event set.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
}

TEST(Events, AutoResetReleasesOneWaitAtATime)
{
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    SetEvent(event);   // setting a set event does not count twice
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Events, SetOnAnotherThreadWakesEveryWaiterOfAManualEvent)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++woken;
        });
    // No waiter has to be waiting yet: the event stays set, so a thread that arrives late passes
    // as well.
    std::thread([&] { SetEvent(event); }).join();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    CloseHandle(event);
}

TEST(Events, AutoResetEventHandsEachSetToOneWaiter)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++woken;
        });
    SetEvent(event);
    // The second set must not come before the first has been used up: two sets on an event still
    // set count as one, and the remaining waiter would never wake.
    while (woken.load() < 1)
        std::this_thread::yield();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);   // the release reset it
    SetEvent(event);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(event);
}

TEST(Events, TimedWaitGivesUpAfterItsTime)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    // Only the lower bound is checked, since a busy machine may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    CloseHandle(event);
}

TEST(Handles, ClosedOrMadeUpHandlesAreRefused)
{
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    // Cleared first, so that the code read below must come from the failed close.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345678)));

    // A new object never takes over a closed handle.
    HANDLE next = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(next, event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    CloseHandle(next);
}

TEST(Handles, EventCallsRefuseOtherKindsOfHandle)
{
    // The handle is live and valid but belongs to a mutex, so the refusal can only be about its
    // kind.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(Handles, LastErrorBelongsToTheCallingThread)
{
    SetLastError(ERROR_ALREADY_EXISTS);
    // Starts at a value other than ERROR_SUCCESS, so the check below also proves that the thread
    // stored what it read.
    DWORD seenThere = 1;
    std::thread([&] {
        seenThere = GetLastError();
        SetLastError(ERROR_INVALID_HANDLE);
    }).join();
    EXPECT_EQ(seenThere, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(CriticalSections, OwnerMayEnterAgainAndOthersWaitForTheLastLeave)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // The attempt needs a thread of its own, because the owner may always enter again. It unlocks
    // at once when it succeeds, so the probe leaves the section as it found it.
    auto otherThreadGetsIn = [&] {
        bool entered = false;
        std::thread([&] {
            entered = section.mutex.try_lock();
            if (entered)
                section.mutex.unlock();
        }).join();
        return entered;
    };
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_FALSE(otherThreadGetsIn());
    LeaveCriticalSection(&section);
    // Two enters and one leave keep the section owned once. The scoped lock below raises that to
    // two and drops it back to one, and only the last leave frees it.
    EXPECT_FALSE(otherThreadGetsIn());
    {
        win32::CriticalSectionLock again(section);
        EXPECT_FALSE(otherThreadGetsIn());
    }
    LeaveCriticalSection(&section);
    EXPECT_TRUE(otherThreadGetsIn());
    DeleteCriticalSection(&section);
}

TEST(CriticalSections, KeepThreadsApart)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // A plain long, not an atomic: only the section protects it, and lost increments would leave
    // it short of 4 x 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                win32::CriticalSectionLock lock(section);
                win32::CriticalSectionLock nested(section);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&section);
}
