#pragma once
// The engine's entry point: hands out the one killer, counts clients, ends the engine with the last one.
#include <cstdint>
#include <memory>

#include "engine/Engine.h"
#include "engine/Popup.h"

namespace velmora::engine {

class PopupController {
  public:
    explicit PopupController(Engine& engine) : engine_(engine) {}

    // Error 457 from "PopupController" when lngHwnd is 0. nType is not changed.
    std::shared_ptr<Popup> PopupInstance(int32_t lngHwnd, int32_t lngMemLoc, int32_t& nType);
    void Release(int32_t lngHwnd, int32_t lngObjectPtr, int32_t& nType);
    int32_t RefCount() const { return engine_.refCount; }
    bool ConfigStatus() const { return engine_.configStatus; }
    void SetPauseKey();

    // The open browser frames, plus 1 while the configuration manager is connected.
    int32_t CountBrowserClients();
    int32_t CountBrowserFrames();
    // The toolbars that obtained the engine and have not released it, those whose window is gone left out.
    int32_t CountLiveBrowserClients();
    // Browser windows that close together each see the others still open when their toolbars release,
    // so that none of those releases counts as the last. A while after a browser release that ended
    // nothing, the frames and the live toolbars are counted again; when neither is left, this does what
    // the last release would have done. While either is there it changes nothing.
    void RecountAfterBrowserRelease();
    bool ReadStopPopSetting();
    void SaveStopPopSetting();
    std::string ReadStartupMode();

  private:
    void CreateSharedKiller(int32_t nType);
    // The configuration manager alone left, or nobody: true when the count called for either.
    bool DecideOnCount(int32_t nType);
    void ScheduleRecount();
    void LeaveOnlyConfigManager();
    void EndEngine(int32_t nType);

    Engine& engine_;
};

}  // namespace velmora::engine
