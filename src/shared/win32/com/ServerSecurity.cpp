#include "shared/win32/com/ServerSecurity.h"

#include <objbase.h>

#include "shared/win32/Handles.h"
#include "shared/win32/SystemFunctions.h"

namespace velmora::com {
namespace {

std::vector<BYTE> CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const win32::UniqueHandle<win32::KernelHandleTraits> owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) return {};
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

DWORD AceSize(const std::vector<BYTE>& sid) {
    // Each ACE holds its SID in place of its SidStart member.
    return static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid.size());
}

}  // namespace

std::unique_ptr<ServerAccess> ServerAccess::ForCurrentUser() {
    std::unique_ptr<ServerAccess> access(new ServerAccess());
    if (!access->Build()) return nullptr;
    return access;
}

bool ServerAccess::Build() {
    user_ = CurrentUserSid();
    system_ = WellKnownSid(WinLocalSystemSid);
    if (user_.empty() || system_.empty()) return false;

    dacl_.resize(sizeof(ACL) + AceSize(user_) + AceSize(system_));
    auto* dacl = reinterpret_cast<ACL*>(dacl_.data());
    return InitializeAcl(dacl, static_cast<DWORD>(dacl_.size()), ACL_REVISION) &&
           AddAccessAllowedAce(dacl, ACL_REVISION, kLocalCallRights, user_.data()) &&
           AddAccessAllowedAce(dacl, ACL_REVISION, kLocalCallRights, system_.data()) &&
           InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorOwner(&descriptor_, user_.data(), FALSE) &&
           SetSecurityDescriptorGroup(&descriptor_, user_.data(), FALSE) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl, FALSE) && SetLabel() &&
           IsValidSecurityDescriptor(&descriptor_);
}

// Windows without integrity levels (XP) has no label to set, and would not know the label's ACE: there the
// descriptor has no SACL at all.
bool ServerAccess::SetLabel() {
    if (!win32::HasMandatoryLabels()) return true;
    // The low label's SID: S-1-16-4096 (WinLowLabelSid is not declared for XP).
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
    lowLabel_.resize(GetSidLengthRequired(1));
    if (!InitializeSid(lowLabel_.data(), &authority, 1)) return false;
    *GetSidSubAuthority(lowLabel_.data(), 0) = SECURITY_MANDATORY_LOW_RID;
    sacl_.resize(sizeof(ACL) + AceSize(lowLabel_));
    auto* sacl = reinterpret_cast<ACL*>(sacl_.data());
    return InitializeAcl(sacl, static_cast<DWORD>(sacl_.size()), ACL_REVISION) &&
           win32::AddMandatoryLabel(sacl, SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP, lowLabel_.data()) &&
           SetSecurityDescriptorSacl(&descriptor_, TRUE, sacl, FALSE);
}

HRESULT SecureServerProcess() {
    // COM keeps the descriptor for the process's life.
    static const std::unique_ptr<ServerAccess> access = ServerAccess::ForCurrentUser();
    if (!access) return E_FAIL;
    return CoInitializeSecurity(access->Descriptor(), -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
}

}  // namespace velmora::com
