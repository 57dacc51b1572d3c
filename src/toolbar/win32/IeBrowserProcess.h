#pragma once
// The browser's view of its process, from Internet Explorer's own functions in ieframe.dll, looked up at
// run time in the loaded browser: a host without them (IE 6, another program) runs nothing in Protected
// Mode.
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar::shell {

class IeBrowserProcess final : public BrowserProcess {
  public:
    ProtectedModeAnswer IsProtectedModeProcess() override;
    std::unique_ptr<RegistryStore> WriteableUserStore() override;
};

}  // namespace velmora::toolbar::shell
