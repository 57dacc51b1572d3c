#pragma once
// The configuration manager's "Osprycon.ConfigControl", created by ProgID in its own process and called
// by member name. Every failure becomes an AutomationError.
#include "platform/ConfigManagerLink.h"

namespace velmora::engine::server {

class ComConfigManagerLink final : public ConfigManagerLink {
  public:
    std::unique_ptr<ConfigManagerObject> Create() override;
};

}  // namespace velmora::engine::server
