#pragma once
// Automation errors at the COM boundary: DISP_E_EXCEPTION with an EXCEPINFO whose scode is
// 0x800A0000 + the error number, as automation clients read such numbers.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>

#include <string_view>

#include "shared/AutomationError.h"

namespace velmora::com {

inline constexpr HRESULT kAutomationErrorBase = static_cast<HRESULT>(0x800A0000);

// Fills info (when given) from the error; an empty source becomes defaultSource. Returns DISP_E_EXCEPTION.
HRESULT ReportAutomationError(const AutomationError& error, std::string_view defaultSource, EXCEPINFO* info);

// The error a failed call stands for: the callee's own error when it raised one, else the HRESULT as the
// number.
AutomationError ToAutomationError(HRESULT hr, const EXCEPINFO& info, std::string_view fallbackSource);

// Owns the strings of one EXCEPINFO.
class ExcepInfo {
  public:
    ExcepInfo() : info_{} {}
    ExcepInfo(const ExcepInfo&) = delete;
    ExcepInfo& operator=(const ExcepInfo&) = delete;
    ~ExcepInfo();

    EXCEPINFO* Get() { return &info_; }
    const EXCEPINFO& operator*() const { return info_; }

  private:
    EXCEPINFO info_;
};

}  // namespace velmora::com
