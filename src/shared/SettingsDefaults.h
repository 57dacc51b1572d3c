#pragma once
#include <string>

#include "shared/Registry.h"

namespace velmora {

// Writes the first-run defaults unless the store is already initialised; true when it wrote them.
// exeFolder is the folder of the running configuration manager, without a trailing backslash.
bool WriteDefaultSettings(RegistryStore& store, const std::string& exeFolder);

}  // namespace velmora
