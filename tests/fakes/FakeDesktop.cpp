/*
 * Models the desktop's top-level windows as a list in Z order, newest first, with a
 * handle-to-position map rebuilt only after a change. Open and Close edit the list, and
 * FirstTopLevel and NextBelow walk it from top to bottom. ClassName and Caption answer queries cut
 * to the caller's size and record the largest size asked for. PostClose only queues a close:
 * DeliverPostedCloses later closes those windows that agreed to close on request, while posted_
 * keeps every request for CloseRequests.
 */
#include "fakes/FakeDesktop.h"

#include <algorithm>

namespace velmora::fakes {

// Handles start at next_ and step by 0x10, so one desktop never reuses them. The new window goes
// in front, above all others.
WindowHandle FakeDesktop::Open(const std::string& className, const std::string& caption,
                               bool closesOnRequest) {
    WindowHandle handle = next_;
    next_ += 0x10;
    windows_.insert(windows_.begin(), Window{handle, className, caption, 0, closesOnRequest});
    indexDirty_ = true;
    return handle;
}

void FakeDesktop::SetCaption(WindowHandle window, const std::string& caption) {
    if (Window* w = Find(window)) w->caption = caption;
}

// An unknown handle removes nothing but still marks the index for rebuilding.
void FakeDesktop::Close(WindowHandle window) {
    std::erase_if(windows_, [&](const Window& w) { return w.handle == window; });
    indexDirty_ = true;
}

// Rebuilds the map only after a change. An unknown handle returns windows_.size(), which callers
// read as not found.
size_t FakeDesktop::IndexOf(WindowHandle window) {
    if (indexDirty_) {
        index_.clear();
        for (size_t i = 0; i < windows_.size(); ++i) index_[windows_[i].handle] = i;
        indexDirty_ = false;
    }
    auto it = index_.find(window);
    return it == index_.end() ? windows_.size() : it->second;
}

FakeDesktop::Window* FakeDesktop::Find(WindowHandle window) {
    size_t i = IndexOf(window);
    return i < windows_.size() ? &windows_[i] : nullptr;
}

int FakeDesktop::CloseRequests(WindowHandle window) const {
    return static_cast<int>(std::count(posted_.begin(), posted_.end(), window));
}

// The queue is swapped out first, so closes posted during delivery wait for the next call. A
// request for a window already gone, or one that does not close on request, is dropped.
void FakeDesktop::DeliverPostedCloses() {
    std::vector<WindowHandle> pending;
    pending.swap(pendingCloses_);
    for (WindowHandle handle : pending) {
        if (Window* w = Find(handle); w && w->closesOnRequest) Close(handle);
    }
}

WindowHandle FakeDesktop::FirstTopLevel() {
    return windows_.empty() ? 0 : windows_.front().handle;
}

// For an unknown handle i equals size, so i + 1 is past the end; that case and the bottom window
// both return 0.
WindowHandle FakeDesktop::NextBelow(WindowHandle window) {
    size_t i = IndexOf(window);
    return i + 1 < windows_.size() ? windows_[i + 1].handle : 0;
}

// The largest size is recorded before the error is thrown. When classNameError is set, a copy is
// thrown on every call.
std::string FakeDesktop::ClassName(WindowHandle window, size_t maxChars) {
    largestClassQuery = std::max(largestClassQuery, maxChars);
    if (classNameError) throw *classNameError;
    Window* w = Find(window);
    return w ? w->className.substr(0, maxChars) : std::string();
}

std::string FakeDesktop::Caption(WindowHandle window, size_t maxChars) {
    largestCaptionQuery = std::max(largestCaptionQuery, maxChars);
    Window* w = Find(window);
    return w ? w->caption.substr(0, maxChars) : std::string();
}

bool FakeDesktop::IsWindow(WindowHandle window) {
    return Find(window) != nullptr;
}

void FakeDesktop::PostClose(WindowHandle window) {
    posted_.push_back(window);
    pendingCloses_.push_back(window);
}

}  // namespace velmora::fakes
