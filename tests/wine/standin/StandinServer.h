#pragma once
// The stand-in configuration manager: "Osprycon.ConfigControl" with ConfigInstance and ReleaseConfig,
// holding the engine the way the real one does (PopupInstance with type 2 on its first start,
// Release with type 2 when it is told to end).
#include "EngineClient.h"

#include <memory>
#include <string>

namespace velmora::standin {

// Process-wide state: the one window and the engine link, shared by every ConfigControl object.
struct StandinState {
    HWND window = nullptr;
    std::wstring logPath;
    std::unique_ptr<winetest::EngineClient> engine;
};

// Appends one line to the stand-in's log.
void AppendLogLine(const std::wstring& path, const std::string& line);

// The log beside the executable, or the file the environment names.
std::wstring LogPath();

// A new ConfigControl object with one reference.
IDispatch* NewConfigControl(StandinState& state);

}  // namespace velmora::standin
