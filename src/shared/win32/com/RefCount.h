#pragma once
// The reference count of a COM object that two threads may reach (objects of an in-process server live on
// the browser's threads).
#include <atomic>

#include "shared/win32/WinInclude.h"

namespace velmora::com {

class RefCount {
  public:
    ULONG Increment() { return ++count_; }
    // The count left; the caller deletes its object at 0.
    ULONG Decrement() { return --count_; }

  private:
    std::atomic<ULONG> count_{1};
};

}  // namespace velmora::com
