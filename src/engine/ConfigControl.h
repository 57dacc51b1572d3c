#pragma once
#include <cstdint>

#include "platform/ConfigManagerLink.h"

namespace velmora::engine {

// Starts and closes the configuration manager; every failure is ignored.
class ConfigControl {
  public:
    explicit ConfigControl(ConfigManagerLink& link) : link_(link) {}

    void StartConfigManager(int32_t& nShowType);
    void CloseConfigManager();

  private:
    ConfigManagerLink& link_;
};

}  // namespace velmora::engine
