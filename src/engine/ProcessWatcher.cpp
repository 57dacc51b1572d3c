#include "engine/ProcessWatcher.h"

#include "engine/EngineTexts.h"
#include "shared/ErrorTrap.h"
#include "shared/LogLine.h"
#include "shared/Registry.h"
#include "shared/Schema.h"
#include "shared/StringUtil.h"

namespace velmora::engine {
namespace {

constexpr size_t kClassNameChars = 255;
constexpr size_t kCaptionChars = 255;  // a 256-character buffer with its terminator
// A walk longer than this has met a z-order that changed under it; it ends rather than loops.
constexpr int32_t kMaxWalk = 1 << 16;

// Key value names of the Exclude list: the decimal number, no sign, no leading zeros.
std::string ExcludeValueName(int32_t n) {
    return std::to_string(n);
}

std::string WithoutNuls(std::string text) {
    std::erase(text, '\0');
    return text;
}

}  // namespace

void CollectBrowserFrames(WindowSystem& windows, DistinctLongList& frames) {
    int32_t steps = 0;
    for (WindowHandle window = windows.FirstTopLevel(); window != 0 && steps < kMaxWalk;
         window = windows.NextBelow(window), ++steps) {
        // The walk can meet a window twice when the z-order changes under it; it counts once.
        if (IsBrowserFrame(windows, window)) frames.AddIfMissing(window);
    }
}

bool IsBrowserFrame(WindowSystem& windows, WindowHandle window) {
    return WithoutNuls(windows.ClassName(window, kClassNameChars)) == texts::kBrowserFrameClass;
}

ProcessWatcher::ProcessWatcher(WatcherPorts ports, KilledHandler onKilled)
    : ports_(ports), onKilled_(std::move(onKilled)) {}

std::unique_ptr<DistinctLongList> ProcessWatcher::GetRunningBrowserList() {
    auto list = std::make_unique<DistinctLongList>();
    bool ok = RunTrapped(ports_.box, texts::kTitleBrowserList,
                         [&] { CollectBrowserFrames(ports_.windows, *list); });
    if (!ok) return nullptr;
    return list;
}

void ProcessWatcher::m_oTmrProcessWatcher_TimerFired(int32_t /*lngTHandle*/) {
    if (busy_) return;
    busy_ = true;
    struct ClearOnExit {
        bool& flag;
        ~ClearOnExit() { flag = false; }
    } clear{busy_};
    RunTrapped(ports_.box, texts::kTitleTick, [&] { Tick(); });
}

void ProcessWatcher::Tick() {
    std::unique_ptr<DistinctLongList> browsers = GetRunningBrowserList();
    if (!browsers) {
        ReadLastUrl();
        throw MissingObjectError();
    }
    if (!known_) {
        // Without a known list every frame would look new, the user's own windows included: take the
        // frames open now as known and close nothing this tick.
        ReadLastUrl();
        known_ = std::move(browsers);
        return;
    }
    const DistinctLongList candidates = Candidates(*browsers);
    // The address matters only to a new frame; most ticks have none and skip the store.
    if (candidates.Count() == 0) return;
    ReadLastUrl();
    const std::string report = currentUrl_;
    for (WindowHandle window : candidates.View()) {
        if (IsUntitled(window)) continue;  // examined again next tick, when it may carry a title
        if (IsExcluded() || IsAllowedOnce()) {
            RefreshKnownList();
            continue;
        }
        if (!ports_.windows.IsWindow(window)) continue;
        Kill(window, report);
    }
}

void ProcessWatcher::ReadLastUrl() {
    Registry registry(ports_.store);
    SettingValue value = currentUrl_;
    registry.Read(schema::kStoreRoot, std::string(schema::kTopKey), std::string(schema::kLastUrl), value);
    currentUrl_ = value.Text();
}

DistinctLongList ProcessWatcher::Candidates(const DistinctLongList& browsers) const {
    DistinctLongList candidates;
    for (WindowHandle window : browsers.View()) {
        if (known_->Count() == 0 || !known_->Contains(window)) candidates.Add(window);
    }
    return candidates;
}

bool ProcessWatcher::AwaitsTitle(WindowHandle window) {
    // As for a tick's candidates: an empty known list knows no frame. Without a list nothing is known
    // yet; the next tick takes the frames open then as known.
    const bool known = known_ && known_->Count() > 0 && known_->Contains(window);
    return !known && ports_.windows.IsWindow(window) && IsUntitled(window);
}

bool ProcessWatcher::IsUntitled(WindowHandle window) {
    std::string caption = ports_.windows.Caption(window, kCaptionChars);
    if (caption.empty() || caption[0] == '\0') return true;
    if (caption.compare(0, texts::kUntitledCaption.size(), texts::kUntitledCaption) == 0) return true;
    for (std::string_view name : texts::kBrowserNames) {
        if (caption == name) return true;
    }
    return caption == CustomBrowserName();
}

std::string ProcessWatcher::CustomBrowserName() {
    // Set by a user or an installer; the browser puts it in place of its own name in every caption.
    // The browser's value is not ours: one it cannot use either leaves the browser's own name.
    std::string name;
    try {
        Registry registry(ports_.store);
        SettingValue value = std::string();
        if (registry.Read(schema::kStoreRoot, std::string(schema::kBrowserMainKey),
                          std::string(schema::kBrowserWindowTitle), value)) {
            name = value.Text();
        }
    } catch (...) {
    }
    return name.empty() ? std::string(texts::kUntitledCaption) : name;
}

bool ProcessWatcher::IsExcluded() {
    return IsExcludedUrl(currentUrl_);
}

bool ProcessWatcher::IsAllowedOnce() {
    return allowances_ != nullptr && allowances_->TakeFrame(currentUrl_);
}

bool ProcessWatcher::IsExcludedUrl(const std::string& url) const {
    return CoveringEntry(url).has_value();
}

std::optional<std::string> ProcessWatcher::CoveringEntry(const std::string& url) const {
    for (const std::string& entry : exclude_.Items()) {
        // An empty entry would match every address and silently switch the blocker off.
        if (entry.empty()) continue;
        if (StartsWithNoCase(url, entry)) return entry;
    }
    return std::nullopt;
}

StoreStatus ProcessWatcher::AppendExcludeEntry(const std::string& entry) {
    Registry registry(ports_.store);
    const std::string key(schema::kExcludeKey);
    int32_t n = 0;
    for (;; ++n) {
        if (n > INT16_MAX) return StoreStatus::Failed;  // the list is read no further than this
        SettingValue value;
        const StoreStatus status = registry.ReadStatus(schema::kStoreRoot, key, ExcludeValueName(n), value);
        if (status == StoreStatus::Missing) break;
        // Without its end the entry could be written over one of the user's.
        if (status != StoreStatus::Done) return StoreStatus::Failed;
    }
    const StoreStatus saved = registry.SaveTextStatus(schema::kStoreRoot, key, ExcludeValueName(n), entry);
    if (saved == StoreStatus::Done) exclude_.Add(entry);
    return saved;
}

void ProcessWatcher::ReportBlocked(const std::string& url) {
    WriteLog(url);
    if (onKilled_) onKilled_(0, url);
}

void ProcessWatcher::Kill(WindowHandle window, const std::string& report) {
    ports_.windows.PostClose(window);
    ports_.pump.DoEvents();
    if (window != lastKilled_) {
        WriteLog(report);
        if (onKilled_) onKilled_(window, report);
    }
    lastKilled_ = window;
}

void ProcessWatcher::LoadExcludeList() {
    Registry registry(ports_.store);
    StringList list;
    // One variable serves every read: a value stored without data repeats the text read before it.
    SettingValue value = std::string();
    if (registry.Read(schema::kStoreRoot, std::string(schema::kBrowserMainKey),
                      std::string(schema::kStartPage), value)) {
        list.Add(value.Text());
    }
    for (int32_t n = 0; n <= INT16_MAX; ++n) {
        if (!registry.Read(schema::kStoreRoot, std::string(schema::kExcludeKey), ExcludeValueName(n), value))
            break;
        list.Add(value.Text());
    }
    exclude_ = std::move(list);
}

void ProcessWatcher::OpenLog() {
    try {
        logFileName_ = ports_.files.ExeFolder() + "\\" + std::string(texts::kLogFileName);
        log_ = ports_.files.CreateLog(logFileName_);
    } catch (...) {
        log_.reset();  // the log is best effort: kills are still reported
    }
}

void ProcessWatcher::WriteLog(const std::string& text) {
    if (!log_) return;
    try {
        log_->WriteLine(EncodeLogLine(text));
    } catch (...) {
    }
}

void ProcessWatcher::CloseLog() {
    log_.reset();
}

}  // namespace velmora::engine
