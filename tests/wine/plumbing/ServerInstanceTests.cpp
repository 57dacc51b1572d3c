// The serving lock of an out-of-process server: one holder per name, waiting copies, and a lock given up
// by a release or by the end of its holder. Mutex ownership is per thread, so each copy is a thread here.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "shared/win32/com/ServerInstance.h"

namespace {

using velmora::com::ServerInstance;

// A name no other test or process uses.
std::wstring UniqueLockName(const char* test) {
    return L"Local\\Velmora.Test." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::wstring(test, test + strlen(test));
}

// Whether a copy on a thread of its own may serve, waiting up to waitMs.
std::future<bool> AcquireOnAnotherThread(const std::wstring& name, DWORD waitMs) {
    return std::async(std::launch::async, [name, waitMs] {
        ServerInstance copy(name.c_str());
        return copy.Acquire(waitMs);
    });
}

TEST(ServerInstance, ALaterCopyServesOnlyOnceTheServingOneLetsGo) {
    const std::wstring name = UniqueLockName("release");
    ServerInstance serving(name.c_str());
    ASSERT_TRUE(serving.Acquire(0));
    EXPECT_TRUE(serving.Acquire(0)) << "asking again on the holding thread keeps the lock";
    EXPECT_FALSE(AcquireOnAnotherThread(name, 200).get()) << "a second copy must not serve beside the first";

    serving.Release();
    EXPECT_TRUE(AcquireOnAnotherThread(name, 200).get()) << "a released lock must let the next copy serve";
    EXPECT_TRUE(AcquireOnAnotherThread(UniqueLockName("other"), 0).get()) << "other servers are not held up";
}

TEST(ServerInstance, AWaitingCopyServesWhenTheServingOneStopsDuringTheWait) {
    const std::wstring name = UniqueLockName("wait");
    ServerInstance serving(name.c_str());
    ASSERT_TRUE(serving.Acquire(0));
    std::future<bool> later = AcquireOnAnotherThread(name, 10000);
    Sleep(200);
    serving.Release();
    EXPECT_TRUE(later.get());
}

TEST(ServerInstance, ACopyThatEndsHoldingTheLockFreesIt) {
    const std::wstring name = UniqueLockName("abandoned");
    ServerInstance ending(name.c_str());
    // The thread ends holding the lock, as a server process that ends without letting go.
    std::thread([&ending] { EXPECT_TRUE(ending.Acquire(0)); }).join();
    EXPECT_TRUE(AcquireOnAnotherThread(name, 1000).get());
}

}  // namespace
