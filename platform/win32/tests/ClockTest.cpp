#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The market-data API's timer thread and the library's workers read the time while a test
// installs and removes its clock: a removed clock may be destroyed at once.
TEST(Clock, InstallingAndRemovingIsSafeWhileOtherThreadsReadTheTime)
{
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::uint64_t now = win32::tickCount64();
                EXPECT_NE(now, 0u);
                ++reads;
            }
        });
    }
    for (int round = 0; round < 20000; ++round) {
        auto clock = std::make_unique<win32::ManualClock>(5000 + round);
        win32::setClock(clock.get());
        EXPECT_GE(win32::tickCount64(), 5000u);
        win32::setClock(round % 2 ? nullptr : clock.get());
        win32::setClock(nullptr);
        // Destroyed right after its removal, while the readers keep reading.
    }
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_GT(reads.load(), 0);
}

TEST(Clock, AManualClockMovesOnlyWhenTold)
{
    win32::ManualClock clock(1000);
    win32::ScopedClock scope(&clock);
    EXPECT_EQ(win32::tickCount64(), 1000u);
    clock.advance(250);
    EXPECT_EQ(GetTickCount64(), 1250u);
    clock.set(42);
    EXPECT_EQ(GetTickCount(), 42u);
}
