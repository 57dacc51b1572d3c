#include "toolbar/KeyHandler.h"

#include <algorithm>
#include <string_view>

#include "shared/Utf8.h"

namespace velmora::toolbar {
namespace {

bool MovesCaret(uintptr_t key) {
    switch (key) {
        case keys::kPrior:
        case keys::kNext:
        case keys::kEnd:
        case keys::kHome:
        case keys::kLeft:
        case keys::kRight:
            return true;
        default:
            return false;
    }
}

}  // namespace

void KeyHandler::Backspace(EditField& field) {
    int32_t start = 0;
    int32_t end = 0;
    field.GetSelection(start, end);
    std::string text = field.Text();
    const int32_t length = static_cast<int32_t>(text.size());
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    if (start > end) std::swap(start, end);
    if (start != end) {
        text = text.substr(0, start) + text.substr(end);
    } else if (start > 0) {
        try {
            // The caret's place as the user counts it: in characters.
            actions_.statusText(std::to_string(CountCharacters(std::string_view(text).substr(0, end))));
        } catch (...) {
        }
        // The whole character before the caret, however many bytes it takes.
        const int32_t previous = static_cast<int32_t>(PreviousCharacter(text, static_cast<size_t>(start)));
        text = text.substr(0, previous) + text.substr(end);
        start = previous;
    }
    field.SetText(text);
    field.SetSelection(start, start);
}

int32_t KeyHandler::TranslateKey(const KeyMessage& message, EditField& field) {
    // A key the toolbar takes stays taken even when carrying it out fails: the browser must never see
    // a Backspace from the search box as "go back".
    auto run = [](auto&& action) {
        try {
            action();
        } catch (...) {
        }
        return kKeyHandled;
    };
    switch (message.message) {
        case keys::kKeyDown:
            if (message.wParam == keys::kBack) return run([&] { Backspace(field); });
            if (message.wParam == keys::kReturn) return run([&] { actions_.search(); });
            if (MovesCaret(message.wParam)) return run([&] { field.CallWindowProcedure(message); });
            return kKeyNotHandled;
        case keys::kKeyUp:
            if (message.wParam == keys::kReturn || MovesCaret(message.wParam)) {
                return run([&] { field.CallWindowProcedure(message); });
            }
            return kKeyNotHandled;
        case keys::kChar:
            if (message.wParam == keys::kReturn) run([&] { actions_.buttonClicked(1); });
            return kKeyNotHandled;
        default:
            return kKeyNotHandled;
    }
}

}  // namespace velmora::toolbar
