/*
 * Runs a soak test of the popup-killing engine: it writes the store settings and test pages, opens
 * the user's browser windows on threads of their own, connects to the engine and starts the
 * killer, then plays rounds of popups and at the end shuts everything down and grades the run. A
 * round's number picks its kind: excluded rounds whose popups must be spared, direct rounds whose
 * popups open without the browser's event and must be closed by the engine, and blocked rounds in
 * which pages ask and the toolbar must block. One ledger, fed by the host's frame and popup
 * observers and by the event listener, keeps per-round counts that AddChecks compares with what
 * the plan expects. Pause-key storms, Apply storms, toolbar churn and a held client killed a third
 * of the way in run beside the rounds, and figures are taken at planned marks.
 */
#include "SoakRun.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>

#include "Automation.h"
#include "Figures.h"
#include "PauseKeyStorm.h"
#include "SoakTexts.h"
#include "shared/win32/com/ComText.h"
#include "Programs.h"
#include "StoreText.h"
#include "shared/Schema.h"
#include "shared/win32/com/LateBound.h"

namespace velmora::soak {

namespace {

namespace wt = velmora::winetest;
namespace schema = velmora::schema;

// With round % 5 == 4, the 0-based rounds 4, 9, 14 and so on are excluded.
constexpr int kExcludedEvery = 5;  // every fifth round: a fifth of the popups on an excluded site
// AddChecks expects each storm's SendInput count to be twice this, 40 keys.
constexpr int kStormPresses = 20;
constexpr DWORD kStormPressMs = 50;
// Ticks an excluded popup is left to the engine before it counts as spared.
constexpr int kJudgeTicks = 6;
// Upper bound on the wait for a round's popups to open or be blocked.
constexpr DWORD kOpenTimeoutMs = 30000;
// Used both for the engine to close a round's popups and for the run's own WM_CLOSE to take
// effect.
constexpr DWORD kCloseTimeoutMs = 20000;
// Used in Shutdown for the browser frames and then the servers to go away.
constexpr DWORD kEndTimeoutMs = 30000;

// UTF-8 form of wide text, for page markup, file names and the messages of the checks.
std::string Narrow(const std::wstring& text) {
    return velmora::com::ToUtf8(text.c_str(), text.size());
}

bool IsExcludedRound(int round) {
    return round % kExcludedEvery == kExcludedEvery - 1;
}

// Of the other rounds, every other one opens its popups without the browser's event, as another program
// would: the engine's watcher closes them. In the rest the pages ask, and the toolbar blocks them.
bool IsDirectRound(int round) {
    // Over rounds 0 to 9 this gives direct rounds 1, 3, 5 and 7, blocked rounds 0, 2, 6 and 8, and
    // excluded rounds 4 and 9.
    return !IsExcludedRound(round) && round % 2 == 1;
}

// count rounds out of the candidates, spread evenly.
std::vector<int> Spread(const std::vector<int>& candidates, int count) {
    // Picks the candidate at (i + 0.5) * size / count; for 10 candidates and a count of 4 that is
    // indexes 1, 3, 6 and 8. A count above the size picks some candidates more than once.
    std::vector<int> chosen;
    if (candidates.empty() || count <= 0) return chosen;
    for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>((i + 0.5) * static_cast<double>(candidates.size()) / count);
        // The clamp keeps a floating-point result that reaches the size inside the vector.
        chosen.push_back(candidates[std::min(at, candidates.size() - 1)]);
    }
    return chosen;
}

// Takes its own copy to sort and reads index floor(fraction * size), clamped to the last: for 20
// values 0.5 reads index 10, 0.95 reads index 19 and 1.0 the largest. Empty input gives 0.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(values.size())))];
}

// Only the title is converted; the body is inserted as it is given.
std::string Page(const std::wstring& title, const std::string& body) {
    return "<html><head><title>" + Narrow(title) + "</title></head><body>" + body + "</body></html>\n";
}

}  // namespace

// With 4 windows of 5 popups a round takes 20 popups, and 2000 popups make (2000 + 19) / 20 = 100
// rounds, while 2001 would make 101.
SoakRun::SoakRun(SoakOptions options) : options_(std::move(options)) {
    expectedPerRound_ = options_.windows * options_.popupsPerPage;
    rounds_ = (options_.popups + expectedPerRound_ - 1) / expectedPerRound_;
    host_.pagesFolder = wt::ExeFolder() + texts::kPagesFolder;
    // Every copy of host_, for the user's windows, the direct popups and the churn, carries these
    // observers, so every frame any of them opens or closes reaches the one ledger.
    host_.frameObserver = [this](HWND frame, const std::wstring& url, bool opened) {
        if (opened) {
            ledger_.Opened(frame, url);
        } else {
            ledger_.Closed(frame);
        }
    };
    host_.popupObserver = [this](const std::wstring& url, bool created) { ledger_.Asked(url, created); };
}

// When Shutdown has not run, the helpers are released first and a held client still running is
// terminated; after Shutdown held_ is already empty.
SoakRun::~SoakRun() {
    churn_.reset();
    applyStorms_.reset();
    events_.reset();
    if (held_) TerminateProcess(held_->process.Get(), 1);
}

// Shutdown, AddChecks and PrintFigures run even when Prepare fails, so the setup problems are
// still graded and printed; the exit code is 0 only when no check failed.
int SoakRun::Run() {
    startMs_ = wt::NowMs();
    std::printf(
        "soak: %d rounds of %d popups (%d browser windows, %d popups a page), every %dth round on an "
        "excluded site; %d pause-key storms, %d Apply storms of %d, toolbar churn of %d windows\n",
        rounds_, expectedPerRound_, options_.windows, options_.popupsPerPage, kExcludedEvery,
        options_.pauseStorms, options_.applyStorms, options_.appliesPerStorm, options_.churnWindows);
    std::fflush(stdout);
    if (Prepare()) {
        PlanStorms();
        Figures("start");
        for (int round = 0; round < rounds_; ++round) {
            RunRound(round);
            // A server gone or doubled ends the rounds early; the remaining rounds are simply not
            // played.
            if (!ServersStillThere(round)) break;
            if (round == heldKillRound_) {
                KillHeldClient();
                std::printf("round %d: the client holding the engine was killed\n", round + 1);
            }
            if (const std::string mark = MarkAfter(round); !mark.empty()) Figures(mark);
            Progress(round);
        }
        // Both are stopped before the end figures are taken; Shutdown calls them again before
        // reading their totals.
        if (churn_) churn_->Stop();
        if (applyStorms_) applyStorms_->Finish();
        Figures("end");
    }
    Shutdown();
    AddChecks();
    PrintFigures();
    const int failed = checks_.Print("soak: " + std::to_string(rounds_ * expectedPerRound_) +
                                     " popups from " + std::to_string(options_.windows) + " browser windows");
    return failed == 0 ? 0 : 1;
}

// ---- Setting up ---------------------------------------------------------------------------------------

bool SoakRun::Prepare() {
    // Settings and pages are written before any browser window is opened.
    if (!WriteSettings() || !WritePages()) {
        setupProblems_.push_back("could not write the settings or the pages");
        return false;
    }
    pauseKey_ = VirtualKeyNamed(texts::kPauseKey);
    // A missing key is only recorded: RunRound then plays no storms, and the storm count check
    // fails against the planned rounds.
    if (pauseKey_ == 0) setupProblems_.push_back(std::string("no key is named ") + texts::kPauseKey);
    // Without all user windows or the engine no round can be played, so Prepare fails; a held
    // client that did not connect is only recorded.
    if (!OpenUserWindows() || !ConnectToEngine()) return false;
    if (!StartHeldClient()) setupProblems_.push_back("the client that holds the engine did not connect");
    applyStorms_ = std::make_unique<ApplyStorms>(options_.appliesPerStorm);
    if (options_.churnWindows > 0) {
        // The churn host is a copy of host_ with its observers, moved off to 500, 300 so it does
        // not sit over the user's windows.
        browser::HostOptions churnHost = host_;
        churnHost.left = 500;
        churnHost.top = 300;
        churn_ = std::make_unique<ToolbarChurn>(churnHost, ledger_, options_.churnWindows);
    }
    return true;
}

// The writes are chained with &&, so the first one that fails ends the chain with false.
// "chkStopPop" False keeps the killer stopped until StartKiller, which ConnectToEngine checks; the
// partner exclusion is the one the excluded rounds rely on.
bool SoakRun::WriteSettings() {
    const std::string settings(schema::kSettingsKey);
    const std::string exclude(schema::kExcludeKey);
    const std::string homeSite = Narrow(texts::kHomeSite);
    // "First Time" keeps the configuration manager from writing its defaults over these.
    return wt::WriteStoreText(settings, schema::kFirstTime, "True") &&
           wt::WriteStoreText(settings, schema::kStartup, schema::kModeRunOnly) &&
           wt::WriteStoreText(settings, schema::kChkStopPop, "False") &&
           wt::WriteStoreText(settings, schema::kChkStopAds, "True") &&
           wt::WriteStoreText(settings, schema::kChkPlaySound, "1") &&
           wt::WriteStoreText(settings, schema::kTxtSpeed, texts::kSpeedMs) &&
           wt::WriteStoreText(settings, schema::kTxtPause, texts::kPauseMs) &&
           wt::WriteStoreText(settings, schema::kPauseKey, texts::kPauseKey) &&
           wt::WriteStoreText(exclude, "0", texts::kOtherExclusion) &&
           wt::WriteStoreText(exclude, "1", texts::kPartnerExclusion) &&
           wt::WriteStoreText(schema::kBrowserMainKey, schema::kStartPage, homeSite);
}

bool SoakRun::WritePages() {
    const std::filesystem::path folder(host_.pagesFolder);
    std::error_code error;
    // A failure to create the folder is left to the file writes below, which then fail.
    std::filesystem::create_directories(folder, error);
    std::string opener;
    // For 5 popups a page, indexes 0, 2 and 4 open from the page's own thread and 1 and 3 ask for
    // a thread of their own; every script opens the popup page by a relative name, so on the
    // opener's site.
    for (int i = 0; i < options_.popupsPerPage; ++i) {
        opener += i % 2 == 0 ? "<script>" : "<script data-thread=\"own\">";
        opener += "window.open(\"" + Narrow(texts::kPopupPage) + "\")</script>";
    }
    const std::pair<const wchar_t*, std::string> pages[] = {
        {texts::kHomePage, Page(L"Start Page", "<h1>Start page</h1><p>The user's own window.</p>")},
        {texts::kOpenerPage, Page(L"Offers", "<h1>Offers</h1>" + opener)},
        {texts::kPopupPage, Page(L"Special Offer",
                                 "<h1>Special offer</h1><img src=\"offer.gif\" width=\"250\" "
                                 "height=\"250\"><p>A window the page opened.</p>")},
    };
    for (const auto& [name, content] : pages) {
        std::ofstream out(folder / name, std::ios::binary);
        out << content;
        // Tested after writing, so a file that could not be opened or written fails the whole
        // step.
        if (!out) return false;
    }
    return true;
}

bool SoakRun::OpenUserWindows() {
    for (int i = 0; i < options_.windows; ++i) {
        browser::HostOptions options = host_;
        // Windows are cascaded 40 pixels right and 30 down from 20, 20; the fourth sits at 140,
        // 110.
        options.left = 20 + 40 * i;
        options.top = 20 + 30 * i;
        const HWND frame =
            browser::OpenBrowserOnThread(options, std::wstring(texts::kHomeSite) + texts::kHomePage);
        // Windows already opened stay in userFrames_ and are closed by Shutdown with the rest.
        if (frame == nullptr) {
            setupProblems_.push_back("browser window " + std::to_string(i + 1) + " did not open");
            return false;
        }
        userFrames_.push_back(frame);
    }
    return true;
}

// The run's own link to the engine (to start the killer and read its log's name) and the listener.
bool SoakRun::ConnectToEngine() {
    // The toolbars of the user's windows ask the engine for its state once their browser threads are idle,
    // and the first of them starts the killer: the run's own client connects after they have, as a user's
    // programs would. A controller alone is no client.
    wt::EngineClient counter;
    // Polls the engine's RefCount until it reaches the number of user windows, for up to 20 s;
    // falling short is recorded but setup goes on.
    const bool counted =
        SUCCEEDED(counter.CreateController()) &&
        wt::PumpUntil(
            [&] {
                wt::Variant count;
                LONG clients = 0;
                return SUCCEEDED(com::InvokeByName(counter.Controller(), L"RefCount", DISPATCH_PROPERTYGET,
                                                   {}, count.Put(), nullptr)) &&
                       count.ToLong(clients) && clients >= options_.windows;
            },
            20000);
    if (!counted) setupProblems_.push_back("the toolbars of the user's windows did not reach the engine");
    // Toolbars that reach for an engine not yet running at the same moment each have Wine start a copy;
    // the copies beside the serving one leave within a few seconds (ServerInstance).
    wt::PumpUntil([] { return wt::ProcessIdsNamed(wt::kEngineExe).size() <= 1; }, 15000);
    // A message-only window for the control client to connect with.
    controlWindow_.Reset(
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
    if (FAILED(control_.Connect(controlWindow_.Get(), wt::kOtherClient))) {
        setupProblems_.push_back("the engine could not be reached");
        return false;
    }
    // The settings wrote "chkStopPop" as "False", so the killer must still be stopped at this
    // point.
    if (control_.LongProperty(L"CurrentStatus", 0) != wt::kStatusStopped) {
        setupProblems_.push_back("the killer ran before it was started (\"chkStopPop\" is \"False\")");
    }
    if (!wt::PumpUntil([] { return !wt::ProcessIdsNamed(wt::kManagerExe).empty(); }, 10000)) {
        setupProblems_.push_back("the engine did not start the configuration manager (\"RunOnly\")");
    }
    // Read now for the line count at the end, when the engine may be gone.
    logFile_ = control_.TextProperty(L"LogFileName");
    const std::vector<DWORD> engines = wt::ProcessIdsNamed(wt::kEngineExe);
    const std::vector<DWORD> managers = wt::ProcessIdsNamed(wt::kManagerExe);
    // The process ids are kept only when exactly one of each runs; ServersStillThere compares
    // against them after every round.
    if (engines.size() == 1) enginePid_ = engines.front();
    if (managers.size() == 1) managerPid_ = managers.front();
    if (engines.size() != 1 || managers.size() != 1) {
        setupProblems_.push_back(std::to_string(engines.size()) + " engines and " +
                                 std::to_string(managers.size()) +
                                 " configuration managers running, one of each expected");
    }
    events_ = std::make_unique<EngineEvents>(ledger_);
    if (!events_->Start()) {
        setupProblems_.push_back("the event listener could not connect");
        return false;
    }
    // Called only once the listener is running, so the Started event that ends this step can reach
    // it.
    control_.Call(L"StartKiller");
    if (!wt::PumpUntil([this] { return events_->Counts().started > 0; }, 10000)) {
        setupProblems_.push_back("StartKiller raised no Started event");
        return false;
    }
    return true;
}

bool SoakRun::StartHeldClient() {
    // The event name carries this process's id, so it is one of its own for each run.
    const std::wstring name = L"VelmoraSoakHeld-" + std::to_wstring(GetCurrentProcessId());
    heldReady_.Reset(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The held client is this same program started with the hold argument and the event's name.
    held_ = wt::StartProgram(self, std::wstring(texts::kHoldArgument) + L" " + name);
    if (!held_ || !heldReady_) return false;
    const HANDLE waits[] = {heldReady_.Get(), held_->process.Get()};
    // Succeeds only when the event is set first; the held process ending or 30 s passing both give
    // false. held_ stays set either way, so KillHeldClient still ends that process.
    return WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
}

void SoakRun::KillHeldClient() {
    if (!held_) return;
    // The ledger's Killed count at the kill; AddChecks then requires the listener's count to have
    // passed it.
    killedBeforeHeldDied_ = ledger_.KilledEvents();
    // heldDied_ holds only when the termination call succeeds and the process is gone within 10 s.
    heldDied_ = TerminateProcess(held_->process.Get(), 9) != FALSE &&
                WaitForSingleObject(held_->process.Get(), 10000) == WAIT_OBJECT_0;
    // Emptied so the second call from Shutdown does nothing.
    held_.reset();
}

// With 100 rounds there are 20 excluded rounds; 10 pause storms take excluded indexes 1, 3 up to
// 19, so rounds 9, 19 up to 99, and 10 Apply storms take rounds 5, 15 up to 95.
void SoakRun::PlanStorms() {
    std::vector<int> excluded, all;
    for (int round = 0; round < rounds_; ++round) {
        all.push_back(round);
        if (IsExcludedRound(round)) excluded.push_back(round);
    }
    // Pause storms are capped at one per excluded round, while Apply storms may pile several into
    // one round.
    for (int round : Spread(excluded, std::min<int>(options_.pauseStorms, static_cast<int>(excluded.size()))))
        pauseStormRounds_[round] = 1;
    for (int round : Spread(all, options_.applyStorms)) ++applyStormRounds_[round];
    // With 100 rounds the held client is killed after 0-based round 33; under 3 rounds that is
    // round 0.
    heldKillRound_ = rounds_ / 3;
}

// ---- One round -------------------------------------------------------------------------------------------

void SoakRun::RunRound(int round) {
    const bool excluded = IsExcludedRound(round);
    const FrameKind kind = excluded ? FrameKind::ExcludedPopup : FrameKind::Popup;
    // Set before anything opens, so every frame, ask and event after this point is counted in this
    // round.
    ledger_.SetRound(round);
    for (int i = 0; i < applyStormRounds_[round]; ++i) applyStorms_->Trigger();
    std::unique_ptr<PauseKeyStorm> keys;
    StormResult storm;
    storm.round = round;
    // Snapshot so the storm's own Paused events can be told from earlier ones.
    const int pausedBefore = events_->Counts().paused;
    if (pauseStormRounds_.count(round) != 0 && pauseKey_ != 0)
        keys = std::make_unique<PauseKeyStorm>(pauseKey_, kStormPresses, kStormPressMs);
    // A round's popups: opened (spared or closed by the watcher), or blocked before they opened.
    const bool blockedRound = !excluded && !IsDirectRound(round);
    // Blocked rounds are done when enough asks were blocked; the other rounds when enough frames
    // of their kind opened.
    auto done = [&] {
        return blockedRound ? ledger_.Blocked(round, FrameKind::Popup) : ledger_.Count(round, kind);
    };
    if (IsDirectRound(round)) {
        OpenWithoutTheEvent();
    } else {
        // Excluded rounds load the opener page from the partner site, blocked rounds from the ad
        // site.
        NavigateOpeners(excluded ? texts::kPartnerSite : texts::kAdSite);
    }
    // A shortfall is recorded with how far the round got, and the round goes on.
    if (!wt::PumpUntil([&] { return done() >= expectedPerRound_; }, kOpenTimeoutMs)) {
        roundProblems_.push_back("round " + std::to_string(round + 1) + ": " + std::to_string(done()) +
                                 " of " + std::to_string(expectedPerRound_) + " popups " +
                                 (blockedRound ? "blocked before they opened" : "opened"));
    }
    // The storm is finished only after the round's popups are in, then the run waits for the
    // killer to be running again.
    if (keys) {
        storm.keys = keys->Finish();
        AwaitKillerStarted(storm);
        storm.pausedEvents = events_->Counts().paused - pausedBefore;
        pauseStorms_.push_back(storm);
    }
    // Blocked rounds also pass through AwaitPopupsClosed, which returns at once when none of their
    // popups opened.
    if (excluded) {
        JudgeExcluded(round);
    } else {
        AwaitPopupsClosed(round);
    }
}

// Each window's page then opens popupsPerPage windows, together the round's expected count; a
// window that can no longer be reached counts as a lost user window.
void SoakRun::NavigateOpeners(const std::wstring& site) {
    for (HWND frame : userFrames_) {
        const bool reached = browser::RunInBrowser(
            frame, [&](browser::BrowserWindow& window) { window.Navigate(site + texts::kOpenerPage); });
        if (!reached) ++userWindowsLost_;
    }
}

// Popups that come without NewWindow3, each on a thread of its own, as another program opens them.
void SoakRun::OpenWithoutTheEvent() {
    // The frames the calls return are not kept; the frame observer records them, and RunRound's
    // wait notices any that did not come.
    for (int i = 0; i < expectedPerRound_; ++i)
        browser::OpenBrowserOnThread(host_, std::wstring(texts::kAdSite) + texts::kPopupPage);
}

void SoakRun::AwaitPopupsClosed(int round) {
    // Leftovers are recorded, then closed by the run so they do not remain into the next round.
    wt::PumpUntil([&] { return ledger_.OpenFrames(round, FrameKind::Popup).empty(); }, kCloseTimeoutMs);
    const std::vector<HWND> left = ledger_.OpenFrames(round, FrameKind::Popup);
    if (left.empty()) return;
    roundProblems_.push_back("round " + std::to_string(round + 1) + ": " + std::to_string(left.size()) +
                             " popups still open after " + std::to_string(kCloseTimeoutMs / 1000) + " s");
    CloseByRun(left);
}

// The engine has had its ticks with these popups titled: the ones still open were spared.
void SoakRun::JudgeExcluded(int round) {
    // Waits kJudgeTicks engine ticks, the tick being the speed written into the settings.
    wt::PumpFor(static_cast<DWORD>(kJudgeTicks * texts::kSpeedMsValue));
    const std::vector<HWND> open = ledger_.OpenFrames(round, FrameKind::ExcludedPopup);
    for (HWND frame : open) ledger_.MarkSpared(frame);
    // Excluded popups counted in the round but no longer open are lost: 20 opened with 19 still
    // open adds 1.
    excludedLost_ += ledger_.Count(round, FrameKind::ExcludedPopup) - static_cast<int>(open.size());
    // Marked spared first, so the run's own closing is not taken for the engine's.
    CloseByRun(open);
}

// The engine and the configuration manager of the start serve the whole run, alone: a crash, an early end
// or a second server started beside them ends the rounds.
bool SoakRun::ServersStillThere(int round) {
    const std::vector<DWORD> engines = wt::ProcessIdsNamed(wt::kEngineExe);
    const std::vector<DWORD> managers = wt::ProcessIdsNamed(wt::kManagerExe);
    // The lists must equal exactly the start's one engine and one manager, so a crash, an early
    // exit or a second copy beside them each fail this.
    const bool same =
        engines == std::vector<DWORD>{enginePid_} && managers == std::vector<DWORD>{managerPid_};
    if (!same) {
        serverProblems_.push_back(
            "after round " + std::to_string(round + 1) + ": " + std::to_string(engines.size()) +
            " engines (the first one " +
            (std::count(engines.begin(), engines.end(), enginePid_) ? "running" : "gone") + "), " +
            std::to_string(managers.size()) + " configuration managers (the first one " +
            (std::count(managers.begin(), managers.end(), managerPid_) ? "running" : "gone") + ")");
    }
    return same;
}

// A storm ends with the killer started again: the pause ends by itself after the pause interval.
void SoakRun::AwaitKillerStarted(StormResult& storm) {
    // Both the last status from the listener and the engine's CurrentStatus must read started,
    // within ten pause intervals.
    storm.resumed = wt::PumpUntil(
        [&] {
            return events_->Counts().lastStatus == wt::kStatusStarted &&
                   control_.LongProperty(L"CurrentStatus", 0) == wt::kStatusStarted;
        },
        static_cast<DWORD>(10 * texts::kPauseMsValue));
    // The frames open at the restart are known; give the next ticks their turn.
    wt::PumpFor(static_cast<DWORD>(2 * texts::kSpeedMsValue));
}

// Each frame is marked as closed by the run before WM_CLOSE is posted, so the ledger does not
// count it against the engine.
void SoakRun::CloseByRun(const std::vector<HWND>& frames) {
    for (HWND frame : frames) {
        ledger_.ClosingByRun(frame);
        PostMessageW(frame, WM_CLOSE, 0, 0);
    }
    // Waits up to kCloseTimeoutMs for every handle to stop naming a window; a timeout is not
    // recorded here.
    wt::PumpUntil(
        [&] {
            return std::none_of(frames.begin(), frames.end(),
                                [](HWND frame) { return IsWindow(frame) != FALSE; });
        },
        kCloseTimeoutMs);
}

void SoakRun::Progress(int round) {
    // Prints after every tenth of the rounds and after the last: with 25 rounds the step is 2, so
    // after rounds 2, 4 up to 24 and then 25.
    const int step = std::max(1, rounds_ / 10);
    if ((round + 1) % step != 0 && round + 1 != rounds_) return;
    const LedgerTotals totals = ledger_.Totals();
    std::printf(
        "round %d/%d at %.0f s: %d popups blocked before they opened of %d asked, %d closed by the engine of "
        "%d, %d excluded spared of %d, %d toolbar windows opened and closed, %d Killed events\n",
        round + 1, rounds_, (wt::NowMs() - startMs_) / 1000, totals.blocked, totals.asked,
        totals.popupsClosedByEngine, totals.popups, totals.excludedSpared, totals.excluded,
        totals.blankClosedByRun, totals.killedEvents);
    std::fflush(stdout);
}

// ---- Figures and the end ---------------------------------------------------------------------------------

// The figures are taken at the start, after every marks-th part of the rounds and at the end.
std::string SoakRun::MarkAfter(int round) const {
    // With 100 rounds and 10 marks round index 9 gives "10%". Where parts share a round only the
    // first is returned, a part that rounds to 0 never marks, and 100% is left to the "end" mark.
    const int marks = std::max(1, options_.figureMarks);
    for (int part = 1; part < marks; ++part) {
        if (round + 1 == rounds_ * part / marks) return std::to_string(100 * part / marks) + "%";
    }
    return {};
}

void SoakRun::Figures(const std::string& mark) {
    // Empty when the run script supplied no figures for this mark.
    std::vector<std::string> lines = wt::MarkAndCollect(mark, options_.figuresFile);
    if (lines.empty()) lines.push_back("(no Linux figures: run through bench/wine-soak/run.sh)");
    lines.push_back("browser process (Windows): " +
                    wt::FormatFigures(wt::FiguresOf(GetCurrentProcess(), GetCurrentProcessId())));
    // Only the first process of each name is measured, and only when it can be opened.
    for (const wchar_t* exe : {wt::kEngineExe, wt::kManagerExe}) {
        const std::vector<DWORD> ids = wt::ProcessIdsNamed(exe);
        win32::UniqueKernelHandle process(
            ids.empty() ? nullptr
                        : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids.front()));
        if (process) {
            lines.push_back(Narrow(exe) +
                            " (Windows): " + wt::FormatFigures(wt::FiguresOf(process.Get(), ids.front())));
        }
    }
    const LedgerTotals totals = ledger_.Totals();
    lines.push_back("run: " + std::to_string(totals.popups + totals.excluded + totals.blocked) + " popups, " +
                    std::to_string(totals.blank) + " toolbar windows, " +
                    std::to_string(static_cast<int>((wt::NowMs() - startMs_) / 1000)) + " s");
    // Every line has the form "label: figures", which PrintFigures groups by label.
    figures_.emplace_back(mark, lines);
}

void SoakRun::Shutdown() {
    // The churn and Apply totals are read before their owners are released.
    if (churn_) {
        churn_->Stop();
        churnCycles_ = churn_->Cycles();
        churnLost_ = churn_->Lost();
    }
    if (applyStorms_) {
        applyStorms_->Finish();
        applyProblems_ = applyStorms_->Problems();
        applyStormsRun_ = applyStorms_->Storms();
        applies_ = applyStorms_->Applies();
    }
    churn_.reset();
    applyStorms_.reset();
    KillHeldClient();
    // The listener goes first: it is no browser window and takes nothing off the engine's count.
    if (events_) events_->Stop();
    control_.Drop();
    // Closes every browser frame still known, the user's windows included.
    for (HWND frame : browser::BrowserFrames()) PostMessageW(frame, WM_CLOSE, 0, 0);
    if (!wt::PumpUntil([] { return browser::BrowserFrames().empty(); }, kEndTimeoutMs)) {
        roundProblems_.push_back("browser windows did not close at the end");
    }
    // The last toolbar's Release stops the killer and closes the configuration manager, whose Release ends
    // the engine.
    wt::PumpUntil([this] { return ProcessesLeft().empty(); }, kEndTimeoutMs);
    processesLeft_ = ProcessesLeft();
    // An engine still running is asked what it counts, to show why it stayed.
    if (!wt::ProcessIdsNamed(wt::kEngineExe).empty()) processesLeft_.push_back(EngineCount());
    // Counted last, once the engine has had its chance to write every line.
    logLines_ = LogLines();
}

// What a running engine counts, read by a controller that registers nothing.
std::string SoakRun::EngineCount() {
    wt::EngineClient probe;
    if (FAILED(probe.CreateController())) return "the engine does not answer";
    wt::Variant count, config;
    // The results of both calls are not tested; the text shows whatever the Variants hold.
    com::InvokeByName(probe.Controller(), L"RefCount", DISPATCH_PROPERTYGET, {}, count.Put(), nullptr);
    com::InvokeByName(probe.Controller(), L"ConfigStatus", DISPATCH_PROPERTYGET, {}, config.Put(), nullptr);
    return "the engine counts " + Narrow(count.ToText()) +
           " clients, configuration manager connected: " + Narrow(config.ToText());
}

std::vector<std::string> SoakRun::ProcessesLeft() const {
    std::vector<std::string> left;
    for (const wchar_t* exe : {wt::kEngineExe, wt::kManagerExe}) {
        for (DWORD id : wt::ProcessIdsNamed(exe))
            left.push_back(Narrow(exe) + " (" + std::to_string(id) + ")");
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring name = std::filesystem::path(self).filename().wstring();
    // Any other copy of this program, such as a held client, is also left over.
    for (DWORD id : wt::ProcessIdsNamed(name.c_str())) {
        if (id != GetCurrentProcessId()) left.push_back(Narrow(name) + " (" + std::to_string(id) + ")");
    }
    return left;
}

int SoakRun::LogLines() const {
    // -1 when the name is unknown or the file cannot be read, and that can never equal a Killed
    // count.
    if (logFile_.empty()) return -1;
    const auto content = wt::ReadSharedFile(logFile_);
    if (!content) return -1;
    // Counts newline characters, so a last line without one is not counted.
    return static_cast<int>(std::count(content->begin(), content->end(), '\n'));
}

void SoakRun::AddChecks() {
    const LedgerTotals t = ledger_.Totals();
    const EventCounts events = events_ ? events_->Counts() : EventCounts{};
    checks_.Add("EverythingStarts", setupProblems_);
    checks_.Add("OneEngineAndOneManagerServeTheWholeRun", serverProblems_);

    // Recounts the kinds as RunRound chose them: 100 rounds give 20 excluded, 40 direct and 40
    // blocked, so 800 direct popups expected at 20 a round.
    long long directRounds = 0, blockedRounds = 0;
    for (int round = 0; round < rounds_; ++round) {
        directRounds += IsDirectRound(round);
        blockedRounds += !IsExcludedRound(round) && !IsDirectRound(round);
    }
    // Timeouts and the end-of-run close failure from all rounds are graded under this check.
    std::vector<std::string> popups = roundProblems_;
    // The direct chain: every popup opened, every one closed by the engine, every closed one named
    // by a Killed event.
    for (auto& p : ExpectEqual("popups on another site opened without the browser's event",
                               directRounds * expectedPerRound_, t.popups))
        popups.push_back(p);
    for (auto& p : ExpectEqual("popups closed by the engine", t.popups, t.popupsClosedByEngine))
        popups.push_back(p);
    for (auto& p :
         ExpectEqual("closed popups named by a Killed event", t.popupsClosedByEngine, t.popupsReported))
        popups.push_back(p);
    checks_.Add("EveryPopupOnAnotherSiteIsClosedAndReported", popups);

    // The blocked chain: every ask arrived, every ask was blocked, and each block has a Killed
    // event without a window.
    std::vector<std::string> blocked =
        ExpectEqual("windows on another site asked for by pages", blockedRounds * expectedPerRound_, t.asked);
    for (auto& p : ExpectEqual("of them blocked before they opened", t.asked, t.blocked))
        blocked.push_back(p);
    for (auto& p : ExpectEqual("Killed events without a window", t.blocked, t.killedNoWindow))
        blocked.push_back(p);
    checks_.Add("EveryPopupAPageAsksForIsBlockedBeforeItOpensAndReported", blocked);

    // Excluded popups must all be spared, with none reported, lost or blocked.
    std::vector<std::string> spared = ExpectEqual("excluded popups spared", t.excluded, t.excludedSpared);
    for (auto& p : ExpectEqual("excluded popups named by a Killed event", 0, t.excludedReported))
        spared.push_back(p);
    for (auto& p : ExpectEqual("excluded popups gone before they were closed", 0, excludedLost_))
        spared.push_back(p);
    for (auto& p : ExpectEqual("excluded popups blocked before they opened", 0, t.excludedBlocked))
        spared.push_back(p);
    checks_.Add("ExcludedPopupsAreSpared", spared);

    std::vector<std::string> others =
        ExpectEqual("toolbar windows named by a Killed event", 0, t.blankReported);
    for (auto& p : ExpectEqual("toolbar windows gone before they were closed", 0, churnLost_))
        others.push_back(p);
    for (auto& p : ExpectEqual("user windows named by a Killed event", 0, t.userWindowsReported))
        others.push_back(p);
    for (auto& p : ExpectEqual("user windows gone during the run", 0, userWindowsLost_)) others.push_back(p);
    for (auto& p : ExpectEqual("Killed events naming no window of the run", 0, t.killedUnknown))
        others.push_back(p);
    checks_.Add("UserWindowsAndToolbarWindowsStayOpen", others);

    // Compares the listener's Killed count with the log's lines, which are -1 when the log could
    // not be read.
    checks_.Add("LogHasOneLinePerKilledEvent",
                ExpectEqual("log lines against Killed events", events.killed, logLines_));

    std::vector<std::string> storms;
    for (const StormResult& storm : pauseStorms_) {
        const std::string at = "storm in round " + std::to_string(storm.round + 1);
        // A storm fails on a short key count, on no Paused event, or on the killer not running
        // again.
        if (storm.keys != 2 * kStormPresses)
            storms.push_back(at + ": SendInput took " + std::to_string(storm.keys) + " keys");
        if (storm.pausedEvents == 0) storms.push_back(at + ": the killer never paused");
        if (!storm.resumed) storms.push_back(at + ": the killer did not start again");
    }
    // Storms planned against storms played, which differ when no pause key was found.
    for (auto& p : ExpectEqual("pause-key storms", static_cast<long long>(pauseStormRounds_.size()),
                               static_cast<long long>(pauseStorms_.size())))
        storms.push_back(p);
    checks_.Add("PauseKeyPausesTheKillerAndItStartsAgain", storms);

    std::vector<std::string> applies = applyProblems_;
    for (auto& p :
         ExpectEqual("Apply clicks", static_cast<long long>(options_.applyStorms) * options_.appliesPerStorm,
                     applies_))
        applies.push_back(p);
    for (auto& p : ExpectEqual("Reset events against Apply clicks", applies_, events.reset))
        applies.push_back(p);
    checks_.Add("EveryApplyResetsTheEngine", applies);

    std::vector<std::string> held;
    if (!heldDied_) held.push_back("the client holding the engine was not killed");
    // Only tested when a ledger count was taken at the kill; the listener must have seen a Killed
    // event since.
    if (killedBeforeHeldDied_ >= 0 && events.killed <= killedBeforeHeldDied_)
        held.push_back("no Killed event reached the listener after the client died");
    checks_.Add("AKilledClientLeavesTheEngineServingTheOthers", held);

    std::vector<std::string> left;
    for (const std::string& process : processesLeft_) left.push_back("still running: " + process);
    checks_.Add("NothingIsLeftRunningAfterTheLastWindow", left);
}

void SoakRun::PrintFigures() const {
    const LedgerTotals t = ledger_.Totals();
    const EventCounts events = events_ ? events_->Counts() : EventCounts{};
    std::printf("\nsoak figures after %.0f s\n", (wt::NowMs() - startMs_) / 1000);
    std::printf(
        "  popups asked for by pages on another site: %d asked, %d blocked before they opened, %d "
        "Killed events without a window\n",
        t.asked, t.blocked, t.killedNoWindow);
    std::printf(
        "  popups on another site opened without the event: %d opened, %d closed by the engine, %d "
        "named by Killed\n",
        t.popups, t.popupsClosedByEngine, t.popupsReported);
    // Percentile with 1.0 reads the largest value, so the third figure is the maximum.
    std::printf("  popup opened to popup gone: median %.0f ms, 95th percentile %.0f ms, max %.0f ms\n",
                Percentile(t.closeLatenciesMs, 0.5), Percentile(t.closeLatenciesMs, 0.95),
                Percentile(t.closeLatenciesMs, 1.0));
    std::printf("  excluded popups: %d opened, %d spared\n", t.excluded, t.excludedSpared);
    std::printf("  toolbar windows opened and closed: %d (%d cycles)\n", t.blank, churnCycles_);
    std::printf("  engine events: Killed %d, Started %d, Stopped %d, Paused %d, Reset %d; log lines %d\n",
                events.killed, events.started, events.stopped, events.paused, events.reset, logLines_);
    std::printf("  pause-key storms: %zu; Apply storms: %d with %d Apply clicks\n", pauseStorms_.size(),
                applyStormsRun_, applies_);
    std::printf("  processes left: %zu\n", processesLeft_.size());
    // One block per program ("label: figures"), one line per mark.
    std::vector<std::string> labels;
    for (const auto& [mark, lines] : figures_) {
        for (const std::string& line : lines) {
            // A label is the text before the first ": "; labels are kept in the order first seen.
            const std::string label = line.substr(0, line.find(": "));
            if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
        }
    }
    for (const std::string& label : labels) {
        std::printf("  %s\n", label.c_str());
        for (const auto& [mark, lines] : figures_) {
            for (const std::string& line : lines) {
                // One row per mark for the label, the mark padded to six columns; a line with no
                // ": " becomes a heading with no rows beneath it.
                if (line.rfind(label + ": ", 0) == 0)
                    std::printf("    %-6s %s\n", mark.c_str(), line.substr(label.size() + 2).c_str());
            }
        }
    }
    std::fflush(stdout);
}

}  // namespace velmora::soak
