#pragma once
// What the browser's flags on a window about to open (NewWindow3's dwFlags) say about who asked for it.
#include <cstdint>

namespace velmora::engine {

// The browser's NWMF flags that matter here.
namespace nwmf {
inline constexpr int32_t kUserInited = 0x2;
inline constexpr int32_t kOverrideKey = 0x8;
inline constexpr int32_t kShowHelp = 0x10;
inline constexpr int32_t kHtmlDialog = 0x20;
inline constexpr int32_t kUserRequested = 0x80;
inline constexpr int32_t kUserAllowed = 0x100;
inline constexpr int32_t kForceTab = 0x20000;
inline constexpr int32_t kInactiveTab = 0x100000;
}  // namespace nwmf

enum class NewWindowKind {
    Judged,      // a page's own window: the exclusions and the engine's state decide
    UserWindow,  // the user asked for it and it becomes a frame of its own: the watcher must spare it
    UserTab,     // the user asked for it and it opens as a tab, never a new frame
    NotAFrame,   // an HTML dialog or a help window: never a browser frame, so never the engine's concern
};

NewWindowKind ClassifyNewWindow(int32_t flags);

}  // namespace velmora::engine
