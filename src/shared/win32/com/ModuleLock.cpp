#include "shared/win32/com/ModuleLock.h"

#include <utility>

namespace velmora::com {
namespace {

// Every object of the server lives on its single STA thread, so the count needs no interlocking.
long g_lockCount = 0;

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
