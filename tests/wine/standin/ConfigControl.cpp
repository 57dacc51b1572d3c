// The stand-in's automation object: the two members the engine calls, served by the shared COM plumbing.
#include <string>

#include "StandinServer.h"
#include "StandinTexts.h"
#include "shared/win32/com/DispatchObject.h"

namespace velmora::standin {

namespace {

using com::DispatchArgs;
using com::DispatchResult;
using com::MemberKind;

enum : DISPID { kDispConfigInstance = 1, kDispReleaseConfig = 2 };

class ConfigControl final : public com::DispatchObject {
  public:
    // No type library: the engine calls these members by name.
    explicit ConfigControl(StandinState& state)
        : DispatchObject(IID_IDispatch, nullptr, "Osprycon"), state_(state) {
        SetMembers({
            {texts::kConfigInstance, kDispConfigInstance, MemberKind::Method, 1,
             [this](const DispatchArgs& a, DispatchResult&) { ConfigInstance(a.Long(0)); }},
            {texts::kReleaseConfig, kDispReleaseConfig, MemberKind::Method, 0,
             [this](const DispatchArgs&, DispatchResult&) { ReleaseConfig(); }},
        });
    }

  private:
    void ConfigInstance(LONG showType);
    void ReleaseConfig();
    void ConnectEngine();

    StandinState& state_;
};

void ConfigControl::ConfigInstance(LONG showType) {
    AppendLogLine(state_.logPath, texts::kConfigInstanceLine + std::to_string(showType));
    if (!state_.engine) ConnectEngine();
    // The settings object the real one returns is dropped by every caller: returning nothing is enough.
}

// As the real configuration manager's settings window does when it is created.
void ConfigControl::ConnectEngine() {
    auto engine = std::make_unique<winetest::EngineClient>();
    if (SUCCEEDED(engine->Connect(state_.window, winetest::kConfigManagerClient)))
        state_.engine = std::move(engine);
}

void ConfigControl::ReleaseConfig() {
    AppendLogLine(state_.logPath, texts::kReleaseConfigLine);
    // The engine may end inside this call, when it was the last client: its failure is expected.
    if (state_.engine) state_.engine->Release();
    state_.engine.reset();
    // The reply to this call goes out before the loop sees the quit request.
    PostQuitMessage(0);
}

}  // namespace

IDispatch* NewConfigControl(StandinState& state) {
    return new ConfigControl(state);
}

}  // namespace velmora::standin
