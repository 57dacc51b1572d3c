/*
 * Checks the process-wide ModuleLock count: Lock and Unlock pairs from several threads must
 * balance to zero, and the zero handler must run once each time the count falls back to zero,
 * again after a later lock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "shared/win32/com/ModuleLock.h"

namespace velmora::com {
namespace {

// Objects of an in-process server are locked and unlocked from the browser's several threads at once.
TEST(ModuleLockTest, LocksFromSeveralThreadsBalanceToZero) {
    // The handler is global, so clearing it keeps one set by another test from running at each
    // return to zero.
    ModuleLock::SetZeroHandler(nullptr);
    constexpr int kThreads = 4;
    constexpr int kPairs = 1'000'000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kPairs; ++i) {
                ModuleLock::Lock();
                ModuleLock::Unlock();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ModuleLock::Count(), 0);
}

TEST(ModuleLockTest, TheZeroHandlerRunsEachTimeTheLastLockGoes) {
    int zeros = 0;
    ModuleLock::SetZeroHandler([&zeros] { ++zeros; });
    {
        ScopedModuleLock object;
        ScopedModuleLock client;
        EXPECT_EQ(ModuleLock::Count(), 2);
    }
    EXPECT_EQ(zeros, 1);
    { ScopedModuleLock again; }
    EXPECT_EQ(zeros, 2);
    // Cleared before zeros goes out of scope, since the handler holds it by reference.
    ModuleLock::SetZeroHandler(nullptr);
}

}  // namespace
}  // namespace velmora::com
