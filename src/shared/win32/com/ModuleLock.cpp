#include "shared/win32/com/ModuleLock.h"

#include <atomic>
#include <utility>

namespace velmora::com {
namespace {

// Objects of an in-process server live on several browser threads: the count is interlocked.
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
    // Only an executable server sets a handler, and its objects all live on its one thread.
    if (--g_lockCount == 0 && Handler()) Handler()();
}

long ModuleLock::Count() {
    return g_lockCount;
}

}  // namespace velmora::com
