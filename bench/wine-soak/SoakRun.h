#pragma once
// The soak run: the user's browser windows open on the start page, each on a thread of its own, with the
// real toolbar, which brings up the real engine, which brings up the real configuration manager ("RunOnly").
// Then, round after round, every window opens a page that opens popups (on its own thread and on threads
// of their own): the browser announces each (NewWindow3) and the toolbar has the engine block it before
// it opens. Every other such round the popups come without the event instead, as another program opens
// them, and the engine's watcher closes them; every fifth round the pages and popups are on an excluded
// site and open. Meanwhile: pause-key
// storms, Apply storms on the settings window, toolbars opening and closing, and a client of the engine
// killed while it holds it. At the end the user's windows close and everything must go with them.
//
// The engine judges a new window by the address most recently navigated to in any window, so a round is
// all of one kind: popups of another site and popups of an excluded site never meet in one tick.
#include "shared/win32/WinInclude.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApplyStorms.h"
#include "BrowserHost.h"
#include "CheckList.h"
#include "EngineClient.h"
#include "EngineEvents.h"
#include "FrameLedger.h"
#include "Programs.h"
#include "SoakOptions.h"
#include "ToolbarChurn.h"
#include "shared/win32/Handles.h"

namespace velmora::soak {

class SoakRun {
  public:
    explicit SoakRun(SoakOptions options);
    SoakRun(const SoakRun&) = delete;
    SoakRun& operator=(const SoakRun&) = delete;
    ~SoakRun();

    // The exit code: 0 when every check passed.
    int Run();

  private:
    struct StormResult {
        int round = 0;
        int keys = 0;
        int pausedEvents = 0;
        bool resumed = false;
    };

    bool Prepare();
    bool WriteSettings();
    bool WritePages();
    bool OpenUserWindows();
    bool ConnectToEngine();
    bool StartHeldClient();
    void KillHeldClient();
    void PlanStorms();

    void RunRound(int round);
    void NavigateOpeners(const std::wstring& site);
    void OpenWithoutTheEvent();
    void AwaitPopupsClosed(int round);
    void JudgeExcluded(int round);
    void AwaitKillerStarted(StormResult& storm);
    bool ServersStillThere(int round);
    void CloseByRun(const std::vector<HWND>& frames);
    void Progress(int round);

    std::string MarkAfter(int round) const;
    void Figures(const std::string& mark);
    void Shutdown();
    std::vector<std::string> ProcessesLeft() const;
    static std::string EngineCount();
    int LogLines() const;
    void AddChecks();
    void PrintFigures() const;

    SoakOptions options_;
    int rounds_ = 0;
    int expectedPerRound_ = 0;
    FrameLedger ledger_;
    browser::HostOptions host_;
    std::vector<HWND> userFrames_;
    win32::UniqueHwnd controlWindow_;
    winetest::EngineClient control_;
    std::unique_ptr<EngineEvents> events_;
    std::unique_ptr<ApplyStorms> applyStorms_;
    std::unique_ptr<ToolbarChurn> churn_;
    std::optional<winetest::StartedProgram> held_;
    win32::UniqueKernelHandle heldReady_;
    WORD pauseKey_ = 0;
    std::wstring logFile_;

    std::map<int, int> pauseStormRounds_;  // round -> storms there (at most one)
    std::map<int, int> applyStormRounds_;  // round -> storms triggered there
    int heldKillRound_ = 0;
    int killedBeforeHeldDied_ = -1;
    bool heldDied_ = false;
    std::vector<StormResult> pauseStorms_;
    int excludedLost_ = 0;
    std::vector<std::string> setupProblems_;
    std::vector<std::string> serverProblems_;
    DWORD enginePid_ = 0, managerPid_ = 0;
    std::vector<std::string> roundProblems_;
    std::vector<std::pair<std::string, std::vector<std::string>>> figures_;
    std::vector<std::string> processesLeft_;
    int logLines_ = -1;
    int userWindowsLost_ = 0;
    int churnCycles_ = 0, churnLost_ = 0;
    int applyStormsRun_ = 0, applies_ = 0;
    std::vector<std::string> applyProblems_;
    double startMs_ = 0;
    CheckList checks_;
};

}  // namespace velmora::soak
