/*
 * Builds the configuration manager's two late-bound automation objects. Each member is a
 * DispatchTable entry of name, DISPID, kind, argument count and handler. Config takes its type
 * information from the library and offers one connection point for its event interface;
 * ConfigControl forwards ConfigInstance and ReleaseConfig to ConfigApplication. Config's
 * ShellIconClass and ConfigForm properties hand out small ViewObject instances whose getters ask
 * the manager when they are read, so a view taken earlier still reports the window loaded now.
 */
#include "config/win32/ConfigObject.h"

#include "Osprycon.h"
#include "config/ConfigTexts.h"
#include "config/win32/ConfigApplication.h"
#include "shared/win32/HandleConversion.h"
#include "shared/win32/com/Ownership.h"

namespace velmora::config::win32 {
namespace {

using com::DispatchArgs;
using com::DispatchResult;
using com::MemberKind;

enum ConfigDispId : DISPID { kShellIconClass = 1, kConfigForm = 2, kConfigHwnd = 3 };
enum ControlDispId : DISPID { kConfigInstance = 1, kReleaseConfig = 2 };
enum ViewDispId : DISPID { kHwnd = 1, kVisible = 2, kToolTip = 3, kIconAdded = 4, kAnimating = 5 };

// A late-bound view of the settings window or of its tray icon, as Config's properties hand them out.
class ViewObject final : public com::DispatchObject {
  public:
    // Each read of ShellIconClass or ConfigForm makes a new ViewObject; it is given no type
    // information, only its table.
    static Microsoft::WRL::ComPtr<IDispatch> Create(com::DispatchTable members) {
        auto* object = new ViewObject();
        object->SetMembers(std::move(members));
        return com::TakeOwnership(static_cast<IDispatch*>(object));
    }

  private:
    ViewObject() : DispatchObject(IID_IDispatch, nullptr, std::string(texts::kSourceConfig)) {}
};

}  // namespace

Microsoft::WRL::ComPtr<IDispatch> ConfigObject::Create(ConfigApplication& app) {
    // The inner cast takes the IDispatch reached through DispatchObject, since ConfigObject also
    // derives from the connection point container.
    return com::TakeOwnership(
        static_cast<IDispatch*>(static_cast<com::DispatchObject*>(new ConfigObject(app))));
}

ConfigObject::ConfigObject(ConfigApplication& app)
    : DispatchObject(DIID__Config, app.TypeInfo(DIID__Config), std::string(texts::kSourceConfig)),
      SingleConnectionPointContainer(DIID___Config),
      app_(app) {
    // The table is set in the constructor, so the object answers calls as soon as Create hands it
    // out.
    SetMembers(Members());
}

IUnknown* ConfigObject::FindInterface(REFIID iid) {
    // Adds the connection point container to the interfaces DispatchObject answers; any other
    // interface asked of this hook gets null.
    if (IsEqualIID(iid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
}

com::DispatchTable ConfigObject::Members() {
    return {
        {L"ShellIconClass", kShellIconClass, MemberKind::PropertyGet, 0,
         [this](const DispatchArgs&, DispatchResult& result) {
             // The manager is looked up once per read; the view's getters keep referring to it.
             ConfigManager& manager = app_.Manager();
             result.SetObject(
                 ViewObject::Create({
                                        {L"ToolTip", kToolTip, MemberKind::PropertyGet, 0,
                                         [&manager](const DispatchArgs&, DispatchResult& r) {
                                             SettingsWindow* w = manager.Window();
                                             // With no loaded window or no tray icon the tip reads
                                             // as an empty string, and the two flags below as
                                             // false.
                                             r.SetString(w && w->ShellIcon() ? w->ShellIcon()->ToolTip : "");
                                         }},
                                        {L"IconAdded", kIconAdded, MemberKind::PropertyGet, 0,
                                         [&manager](const DispatchArgs&, DispatchResult& r) {
                                             SettingsWindow* w = manager.Window();
                                             r.SetBool(w && w->ShellIcon() && w->ShellIcon()->IconAdded());
                                         }},
                                        {L"Animating", kAnimating, MemberKind::PropertyGet, 0,
                                         [&manager](const DispatchArgs&, DispatchResult& r) {
                                             SettingsWindow* w = manager.Window();
                                             r.SetBool(w && w->ShellIcon() && w->ShellIcon()->Animating());
                                         }},
                                    })
                     .Get());
         }},
        {L"ConfigForm", kConfigForm, MemberKind::PropertyGet, 0,
         [this](const DispatchArgs&, DispatchResult& result) {
             ConfigManager& manager = app_.Manager();
             result.SetObject(ViewObject::Create({
                                                     {L"hWnd", kHwnd, MemberKind::PropertyGet, 0,
                                                      [&manager](const DispatchArgs&, DispatchResult& r) {
                                                          r.SetLong(manager.ConfigHwnd());
                                                      }},
                                                     {L"Visible", kVisible, MemberKind::PropertyGet, 0,
                                                      [&manager](const DispatchArgs&, DispatchResult& r) {
                                                          SettingsWindow* w = manager.Window();
                                                          // False when no settings window is loaded.
                                                          r.SetBool(w && w->View().Visible());
                                                      }},
                                                 })
                                  .Get());
         }},
        {L"ConfigHwnd", kConfigHwnd, MemberKind::PropertyGet, 0,
         [this](const DispatchArgs&, DispatchResult& result) {
             result.SetLong(app_.Manager().ConfigHwnd());
         }},
    };
}

Microsoft::WRL::ComPtr<ConfigControlObject> ConfigControlObject::Create(ConfigApplication& app) {
    return com::TakeOwnership(new ConfigControlObject(app));
}

ConfigControlObject::ConfigControlObject(ConfigApplication& app)
    : DispatchObject(DIID__ConfigControl, app.TypeInfo(DIID__ConfigControl),
                     std::string(texts::kSourceConfig)),
      app_(app) {
    SetMembers(Members());
}

com::DispatchTable ConfigControlObject::Members() {
    return {
        {L"ConfigInstance", kConfigInstance, MemberKind::Method, 1,
         [this](const DispatchArgs& a, DispatchResult& result) {
             // The one argument is the show type, read as a 32-bit integer.
             const int32_t nShowType = a.Long(0);
             // Callers get the same Config object while ConfigApplication keeps it; once the
             // process is ending the call fails there.
             Microsoft::WRL::ComPtr<IDispatch> config = app_.ConfigInstance(nShowType);
             result.SetObject(config.Get());
         }},
        {L"ReleaseConfig", kReleaseConfig, MemberKind::Method, 0,
         [this](const DispatchArgs&, DispatchResult&) { app_.ReleaseConfig(); }},
    };
}

}  // namespace velmora::config::win32
