#pragma once
// The modal message box with an OK button.
#include "platform/MessageBox.h"

namespace velmora::engine::win32 {

class Win32MessageBox final : public MessageBox {
  public:
    void Show(const std::string& text, const std::string& title) override;
};

}  // namespace velmora::engine::win32
