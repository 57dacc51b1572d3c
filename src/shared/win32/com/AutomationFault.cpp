/*
 * Converts AutomationError into DISP_E_EXCEPTION with a filled EXCEPINFO for a server's Invoke,
 * and turns a failed call's HRESULT and EXCEPINFO back into an AutomationError for a client, using
 * the same 0x800A0000 numbering in both directions.
 */
#include "shared/win32/com/AutomationFault.h"

#include "shared/win32/com/ComText.h"

namespace velmora::com {

HRESULT ReportAutomationError(const AutomationError& error, std::string_view defaultSource, EXCEPINFO* info) {
    if (info != nullptr) {
        *info = EXCEPINFO{};
        info->wCode = 0;
        info->scode = kAutomationErrorBase + error.Number();
        const std::string_view source = error.Source().empty() ? defaultSource : error.Source();
        info->bstrSource = Bstr(source).Detach();
        info->bstrDescription = Bstr(error.Description()).Detach();
    }
    return DISP_E_EXCEPTION;
}

namespace {

// 0x800A.... carries an automation error number in its low word.
bool IsAutomationCode(HRESULT code) {
    return HRESULT_FACILITY(code) == FACILITY_CONTROL && FAILED(code);
}

int32_t NumberOf(HRESULT code) {
    // Example: 0x800A000B gives 11, while any other code, such as E_FAIL, is kept whole as the
    // number.
    return IsAutomationCode(code) ? static_cast<int32_t>(HRESULT_CODE(code)) : static_cast<int32_t>(code);
}

}  // namespace

AutomationError ToAutomationError(HRESULT hr, const EXCEPINFO& info, std::string_view fallbackSource) {
    if (hr == DISP_E_EXCEPTION) {
        const HRESULT code = info.scode != 0 ? info.scode : static_cast<HRESULT>(info.wCode);
        std::string source =
            info.bstrSource != nullptr ? ToUtf8(info.bstrSource) : std::string(fallbackSource);
        return AutomationError(NumberOf(code), std::move(source), ToUtf8(info.bstrDescription));
    }
    return AutomationError(NumberOf(hr), std::string(fallbackSource));
}

ExcepInfo::~ExcepInfo() {
    SysFreeString(info_.bstrSource);
    SysFreeString(info_.bstrDescription);
    SysFreeString(info_.bstrHelpFile);
}

}  // namespace velmora::com
