#pragma once
// Engine-wide state, one copy per engine process, shared by every controller object.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/EnginePorts.h"

namespace velmora::engine {

class Popup;

enum ClientType : int32_t {
    kBrowserClient = 1,
    kConfigManagerClient = 2,
};

// The character message the keyboard hook delivers keystrokes as.
inline constexpr uint32_t kKeystrokeMessage = 0x102;

struct Engine {
    explicit Engine(EnginePorts p) : ports(p) {}

    EnginePorts ports;
    std::shared_ptr<Popup> sharedKiller;
    std::unique_ptr<HiddenWindow> hiddenWindow;
    WindowHandle hiddenWindowHandle = 0;
    int32_t refCount = 0;
    bool configStatus = false;
    // The windows of the browser toolbars that hold the engine: a browser with tabs has one toolbar per
    // tab under one frame, so the open frames alone undercount them.
    std::set<WindowHandle> browserClients;
    std::string startMode;
    std::string pauseKeyText;
    // Runs the recount after browser releases that did not end anything (PopupController).
    std::unique_ptr<Timer> recountTimer;
};

// The pause key setting, or its fallback when missing.
std::string ReadPauseKeySetting(RegistryStore& store);

}  // namespace velmora::engine
