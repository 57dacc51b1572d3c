/*
 * Bundles references to the platform services the engine reaches. Neither struct owns them, so
 * each service must outlive every ports value that names it. WatcherPorts is a narrower subset of
 * five of them.
 */
#pragma once
// Everything the engine's core reaches outside itself.
#include "platform/Clock.h"
#include "platform/ConfigManagerLink.h"
#include "platform/HiddenWindow.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/NewWindowNotifier.h"
#include "platform/RegistryStore.h"
#include "platform/TextLog.h"
#include "platform/Timer.h"
#include "platform/WindowSystem.h"

namespace velmora::engine {

struct WatcherPorts {
    WindowSystem& windows;
    RegistryStore& store;
    FileSystem& files;
    MessageBox& box;
    MessagePump& pump;
};

struct EnginePorts {
    WindowSystem& windows;
    RegistryStore& store;
    FileSystem& files;
    MessageBox& box;
    MessagePump& pump;
    TimerFactory& timers;
    Keyboard& keyboard;
    KeyboardHook& hook;
    HiddenWindowFactory& hiddenWindows;
    ConfigManagerLink& configManager;
    ProcessControl& process;
    NewWindowNotifierFactory& newWindows;
    Clock& clock;

    // Copies the five shared references, so both views refer to the same objects.
    WatcherPorts Watcher() const { return {windows, store, files, box, pump}; }
};

}  // namespace velmora::engine
