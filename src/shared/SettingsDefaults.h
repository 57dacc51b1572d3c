#pragma once
#include <string>

#include "shared/Registry.h"

namespace velmora {

// Writes the first-run defaults when the store is not initialised ("First Time" missing); true when it
// wrote them. A store that cannot be read gets nothing.
// exeFolder is the folder of the running configuration manager, without a trailing backslash.
bool WriteDefaultSettings(RegistryStore& store, const std::string& exeFolder);

}  // namespace velmora
