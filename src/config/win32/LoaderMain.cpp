// VelmoraConfigLoader.exe: started at log-on by the Run entry; brings the configuration manager up hidden
// (ConfigInstance with 2) and ends. The manager stays, as its window keeps it running.
#include <string>

#include "config/ConfigManager.h"
#include "config/ConfigTexts.h"
#include "shared/win32/WinInclude.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/LateBound.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int exitCode = 1;
    {
        const std::wstring progId = velmora::com::ToWide(velmora::config::texts::kProgIdConfigControl);
        HRESULT hr = S_OK;
        auto control = velmora::com::CreateByProgId(progId.c_str(), CLSCTX_LOCAL_SERVER, &hr);
        if (control) {
            int32_t nShowType = velmora::config::FormHide;
            velmora::com::Variant config;
            hr = velmora::com::InvokeByName(control.Get(), L"ConfigInstance", DISPATCH_METHOD,
                                            {velmora::com::LongReference(&nShowType)}, config.Get(), nullptr);
            if (SUCCEEDED(hr)) exitCode = 0;
        }
    }
    CoUninitialize();
    return exitCode;
}
