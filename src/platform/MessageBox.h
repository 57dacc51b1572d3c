#pragma once
#include <string>

namespace velmora {

// Port: a modal message box with an OK button only.
class MessageBox {
  public:
    virtual ~MessageBox() = default;
    virtual void Show(const std::string& text, const std::string& title) = 0;
};

}  // namespace velmora
