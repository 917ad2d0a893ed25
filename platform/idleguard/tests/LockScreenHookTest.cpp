/*
 * Drives one hook object through a start, a stop and a second start, and checks that the thread
 * follows the latest start while the window and the lock switch outlive the stop.
 */
#include "platform/idleguard/CTZ_LockScreenHook.h"

#include <gtest/gtest.h>

TEST(LockScreenHook, KeepsWhatTheFrameAndTheRegistryGiveIt)
{
    CTZ_LockScreenHook hook;
    EXPECT_FALSE(hook.IsHookStarted());
    EXPECT_TRUE(hook.StartHook(nullptr, 41));
    hook.SetProcessHWnd(1234);
    hook.SetIsLockState(1);
    EXPECT_TRUE(hook.IsHookStarted());
    EXPECT_EQ(hook.HookThreadId(), 41u);
    EXPECT_EQ(hook.ProcessHWnd(), 1234u);
    EXPECT_EQ(hook.IsLockState(), 1);

    // dialogs stop the hook and start it again; the window and the lock switch stay
    hook.StopHook();
    EXPECT_FALSE(hook.IsHookStarted());
    // StartHook stores the id it is given each time, so 42 replaces the 41 of the first run.
    EXPECT_TRUE(hook.StartHook(nullptr, 42));
    EXPECT_EQ(hook.HookThreadId(), 42u);
    EXPECT_EQ(hook.ProcessHWnd(), 1234u);
    EXPECT_EQ(hook.IsLockState(), 1);
    EXPECT_EQ(hook.StartCount(), 2);
    EXPECT_EQ(hook.StopCount(), 1);
}
