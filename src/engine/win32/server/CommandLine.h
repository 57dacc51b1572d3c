#pragma once
// What Ospry.exe was started for.
#include <string_view>

namespace velmora::engine::server {

enum class ServerCommand { Register, Unregister, Serve, None };

// /RegServer, /UnregServer (either with '/' or '-', any letter case); -Embedding or -Automation when COM
// starts the server; None for anything else.
ServerCommand ParseCommandLine(std::wstring_view arguments);

}  // namespace velmora::engine::server
