#include "engine/ConfigControl.h"

namespace velmora::engine {

// The configuration manager is optional to the engine: any failure is ignored and the caller goes on.
void ConfigControl::StartConfigManager(int32_t& nShowType) {
    try {
        if (auto manager = link_.Create()) manager->ConfigInstance(nShowType);
    } catch (...) {
    }
}

void ConfigControl::CloseConfigManager() {
    try {
        if (auto manager = link_.Create()) manager->ReleaseConfig();
    } catch (...) {
    }
}

}  // namespace velmora::engine
