#include "shared/win32/com/ModuleLock.h"

#include <atomic>
#include <utility>

namespace velmora::com {
namespace {

// An in-process server's objects live on the threads of their clients, so the count is interlocked.
std::atomic<long> g_lockCount{0};

ModuleLock::ZeroHandler& Handler() {
    static ModuleLock::ZeroHandler handler;
    return handler;
}

}  // namespace

void ModuleLock::SetZeroHandler(ZeroHandler handler) {
    Handler() = std::move(handler);
}

void ModuleLock::Lock() {
    ++g_lockCount;
}

void ModuleLock::Unlock() {
    if (--g_lockCount == 0 && Handler()) Handler()();
}

long ModuleLock::Count() {
    return g_lockCount;
}

}  // namespace velmora::com
