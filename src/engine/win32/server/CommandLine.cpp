#include "engine/win32/server/CommandLine.h"

#include <cwchar>

#include "engine/win32/server/ServerTexts.h"

namespace velmora::engine::server {
namespace {

bool IsSwitch(std::wstring_view token, std::wstring_view name) {
    if (token.size() != name.size() + 1 || (token[0] != L'/' && token[0] != L'-')) return false;
    return _wcsnicmp(token.data() + 1, name.data(), name.size()) == 0;
}

ServerCommand CommandOf(std::wstring_view token) {
    if (IsSwitch(token, texts::kSwitchRegister)) return ServerCommand::Register;
    if (IsSwitch(token, texts::kSwitchUnregister)) return ServerCommand::Unregister;
    if (IsSwitch(token, texts::kSwitchEmbedding) || IsSwitch(token, texts::kSwitchAutomation)) {
        return ServerCommand::Serve;
    }
    return ServerCommand::None;
}

}  // namespace

ServerCommand ParseCommandLine(std::wstring_view arguments) {
    size_t position = 0;
    while (position < arguments.size()) {
        const size_t start = arguments.find_first_not_of(L" \t", position);
        if (start == std::wstring_view::npos) break;
        const size_t end = std::min(arguments.find_first_of(L" \t", start), arguments.size());
        const ServerCommand command = CommandOf(arguments.substr(start, end - start));
        if (command != ServerCommand::None) return command;
        position = end;
    }
    return ServerCommand::None;
}

}  // namespace velmora::engine::server
