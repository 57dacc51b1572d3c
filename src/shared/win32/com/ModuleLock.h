#pragma once
// The module's count of live objects and client locks, safe to change from any thread. An executable
// server ends when it falls to zero (its zero handler); a DLL can be unloaded then (no handler: a DLL
// must never end its host).
#include <functional>

namespace velmora::com {

class ModuleLock {
  public:
    using ZeroHandler = std::function<void()>;

    // The handler runs each time the count falls back to zero.
    static void SetZeroHandler(ZeroHandler handler);
    static void Lock();
    static void Unlock();
    static long Count();
};

// Holds one lock for the life of an object.
class ScopedModuleLock {
  public:
    ScopedModuleLock() { ModuleLock::Lock(); }
    ScopedModuleLock(const ScopedModuleLock&) = delete;
    ScopedModuleLock& operator=(const ScopedModuleLock&) = delete;
    ~ScopedModuleLock() { ModuleLock::Unlock(); }
};

}  // namespace velmora::com
