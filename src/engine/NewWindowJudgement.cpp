#include "engine/NewWindowJudgement.h"

namespace velmora::engine {

NewWindowKind ClassifyNewWindow(int32_t flags) {
    // A dialog or help window is never a browser frame: the watcher leaves it alone, and so does this.
    if (flags & (nwmf::kHtmlDialog | nwmf::kShowHelp)) return NewWindowKind::NotAFrame;
    // "Open in New Window/Tab", a middle or Ctrl click, a window replayed from the browser's own notice,
    // or the browser's override key held: the user asked for this one.
    if (flags & (nwmf::kUserRequested | nwmf::kUserAllowed | nwmf::kOverrideKey)) {
        return (flags & (nwmf::kForceTab | nwmf::kInactiveTab)) ? NewWindowKind::UserTab
                                                                : NewWindowKind::UserWindow;
    }
    // A click alone (NWMF_USERINITED) is what a page's script gets too: judged like any page's window.
    return NewWindowKind::Judged;
}

}  // namespace velmora::engine
