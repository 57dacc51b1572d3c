#pragma once
// The toolbar state that all toolbars of one browser thread share; each thread has its own copy.
#include <cstdint>

namespace velmora::toolbar {

struct ModuleState {
    bool m_stopAds = false;
    bool m_killerRunning = false;
    int16_t m_searchIndex = 0;
    // Which drop-down is opening: 1 the configuration menu, 2 the search menu, 0 none yet.
    int16_t m_openMenu = 0;
    // The store refuses this process's writes (a browser at low integrity), as it answered at start-up.
    bool m_storeRefused = false;
    // The browser runs this process in Protected Mode, as it answered at start-up: nothing is written to
    // the store.
    bool m_protectedMode = false;
};

// The calling thread's copy.
ModuleState& ThreadModuleState();

// A 32-bit identity unique to one toolbar window among all of this process, for the engine.
int32_t NextToolbarIdentity();

}  // namespace velmora::toolbar
