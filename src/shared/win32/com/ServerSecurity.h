#pragma once
// Who may call an exe server's objects. A browser tab in Protected Mode runs at low integrity, and COM
// refuses a caller whose integrity is below the server's label (without one, medium): each server admits
// the user it runs as and SYSTEM, local calls only, at any integrity down to low, and no one else. Launch
// rights are left to the system and Internet Explorer's elevation policies.
#include "shared/win32/WinInclude.h"

#include <memory>
#include <vector>

namespace velmora::com {

// COM's access rights: a local call needs both.
inline constexpr DWORD kLocalCallRights = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL;

// An absolute security descriptor for the whole server process: owner and group the user, a DACL granting
// kLocalCallRights to the user and to SYSTEM, a SACL with a low mandatory label and no-execute-up (no SACL
// where Windows has no integrity levels).
class ServerAccess {
  public:
    // Null when the user's identity cannot be read.
    static std::unique_ptr<ServerAccess> ForCurrentUser();
    ServerAccess(const ServerAccess&) = delete;
    ServerAccess& operator=(const ServerAccess&) = delete;

    PSECURITY_DESCRIPTOR Descriptor() { return &descriptor_; }

  private:
    ServerAccess() = default;
    bool Build();
    bool SetLabel();

    std::vector<BYTE> user_;
    std::vector<BYTE> system_;
    std::vector<BYTE> lowLabel_;
    std::vector<BYTE> dacl_;
    std::vector<BYTE> sacl_;
    SECURITY_DESCRIPTOR descriptor_{};
};

// Sets the process's COM security to ServerAccess, once, after CoInitializeEx/OleInitialize and before the
// first object is offered. A failure leaves COM's default, which admits fewer callers, never more.
HRESULT SecureServerProcess();

}  // namespace velmora::com
