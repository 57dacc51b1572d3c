#include "engine/NewWindowJudgement.h"

namespace velmora::engine {

NewWindowKind ClassifyNewWindow(int32_t flags) {
    // A dialog or help window is never a browser frame: the watcher leaves it alone, and so does this.
    if (flags & (nwmf::kHtmlDialog | nwmf::kShowHelp)) return NewWindowKind::NotAFrame;
    // A background tab comes only from the user (a Ctrl or middle click, "Open in Background Tab"): a
    // page's window.open always opens in front, and from Internet Explorer 7 on such a click carries no
    // NWMF_USERREQUESTED. NWMF_FORCETAB alone is no such sign: the browser's "always open pop-ups in a
    // new tab" setting puts it on a page's own windows.
    if (flags & nwmf::kInactiveTab) return NewWindowKind::UserTab;
    // "Open in New Window/Tab", Shift+click, a window replayed from the browser's own notice, or the
    // browser's override key held: the user asked for this one.
    if (flags & (nwmf::kUserRequested | nwmf::kUserAllowed | nwmf::kOverrideKey)) {
        return (flags & (nwmf::kForceTab | nwmf::kInactiveTab)) ? NewWindowKind::UserTab
                                                                : NewWindowKind::UserWindow;
    }
    // A click alone (NWMF_USERINITED) is what a page's script gets too: judged like any page's window.
    return NewWindowKind::Judged;
}

}  // namespace velmora::engine
