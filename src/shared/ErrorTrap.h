#pragma once
// A trapping procedure: runs the body, and on the first error shows the error box titled after the
// procedure and ends it there.
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "platform/MessageBox.h"
#include "shared/AutomationError.h"

namespace velmora {

inline constexpr int32_t kOutOfMemory = 7;

template <typename Body>
bool RunTrapped(MessageBox& box, std::string_view title, Body&& body) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const AutomationError& error) {
        box.Show(ErrorBoxText(error), std::string(title));
    } catch (const std::bad_alloc&) {
        box.Show(ErrorBoxText(AutomationError(kOutOfMemory, "", "Out of memory")), std::string(title));
    }
    return false;
}

}  // namespace velmora
