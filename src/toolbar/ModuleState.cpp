/*
 * Gives each thread its own module state, and hands out toolbar identities from one process-wide
 * atomic counter.
 */
#include "toolbar/ModuleState.h"

#include <atomic>

namespace velmora::toolbar {

ModuleState& ThreadModuleState() {
    // Built on each thread's first call and kept until that thread ends.
    thread_local ModuleState state;
    return state;
}

int32_t NextToolbarIdentity() {
    static std::atomic<int32_t> next{0};
    int32_t identity = ++next;
    if (identity == 0) identity = ++next;  // 0 never names a toolbar
    return identity;
}

}  // namespace velmora::toolbar
