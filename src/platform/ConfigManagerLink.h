#pragma once
#include <cstdint>
#include <memory>

namespace velmora {

// One late-bound reference to the configuration manager's "Osprycon.ConfigControl"; dropped on destruction.
class ConfigManagerObject {
  public:
    virtual ~ConfigManagerObject() = default;
    // Both throw AutomationError when the call fails.
    virtual void ConfigInstance(int32_t& nShowType) = 0;
    virtual void ReleaseConfig() = 0;
};

// Port: creates the configuration manager's object by its ProgID (starting its process when needed).
class ConfigManagerLink {
  public:
    virtual ~ConfigManagerLink() = default;
    // Throws AutomationError when the object cannot be created.
    virtual std::unique_ptr<ConfigManagerObject> Create() = 0;
};

}  // namespace velmora
