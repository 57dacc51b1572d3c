// The exe servers' process security, built and read back: who is granted what, and the label that lets a
// Protected Mode browser (low integrity) call them. Wine applies neither COM's access check nor integrity
// levels, so the descriptor is checked as Windows would read it, and by AccessCheck for the rights.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/win32/Handles.h"
#include "shared/win32/SystemFunctions.h"
#include "shared/win32/com/ServerSecurity.h"

namespace {

using velmora::com::kLocalCallRights;
using velmora::com::ServerAccess;

std::vector<BYTE> Sid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
    sid.resize(size);
    return sid;
}

std::vector<BYTE> ProcessUser() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const velmora::win32::UniqueHandle<velmora::win32::KernelHandleTraits> owned(token);
    BYTE buffer[256] = {};
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size));
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

struct Ace {
    BYTE type;
    ACCESS_MASK mask;
    std::vector<BYTE> sid;
};

std::vector<Ace> Aces(const ACL* acl) {
    std::vector<Ace> aces;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, &raw)) break;
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);  // the label ACE has the same layout
        const auto* sid = reinterpret_cast<const BYTE*>(&ace->SidStart);
        aces.push_back({ace->Header.AceType, ace->Mask,
                        std::vector<BYTE>(sid, sid + GetLengthSid(const_cast<BYTE*>(sid)))});
    }
    return aces;
}

// The rights AccessCheck grants this process's user under the descriptor, asking for desired.
ACCESS_MASK Granted(PSECURITY_DESCRIPTOR descriptor, ACCESS_MASK desired) {
    HANDLE process = nullptr;
    HANDLE impersonation = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process));
    EXPECT_TRUE(DuplicateToken(process, SecurityIdentification, &impersonation));
    const velmora::win32::UniqueHandle<velmora::win32::KernelHandleTraits> ownedProcess(process);
    const velmora::win32::UniqueHandle<velmora::win32::KernelHandleTraits> owned(impersonation);
    GENERIC_MAPPING mapping{kLocalCallRights, kLocalCallRights, kLocalCallRights, kLocalCallRights};
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof(privileges);
    DWORD granted = 0;
    BOOL allowed = FALSE;
    EXPECT_TRUE(AccessCheck(descriptor, impersonation, desired, &mapping, &privileges, &privilegesSize,
                            &granted, &allowed));
    return allowed ? granted : 0;
}

TEST(ServerSecurity, TheUserAndSystemMayCallLocallyFromLowIntegrityAndNoOneElse) {
    const std::unique_ptr<ServerAccess> access = ServerAccess::ForCurrentUser();
    ASSERT_NE(access, nullptr);
    PSECURITY_DESCRIPTOR descriptor = access->Descriptor();
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_EQ(control & SE_SELF_RELATIVE, 0);  // COM takes it in absolute form

    const std::vector<BYTE> user = ProcessUser();
    PSID owner = nullptr;
    PSID group = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    ASSERT_TRUE(GetSecurityDescriptorGroup(descriptor, &group, &defaulted));
    ASSERT_TRUE(owner != nullptr && group != nullptr);
    EXPECT_TRUE(EqualSid(owner, const_cast<BYTE*>(user.data())));
    EXPECT_TRUE(EqualSid(group, const_cast<BYTE*>(user.data())));

    BOOL present = FALSE;
    ACL* dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr);  // a null DACL would admit everyone
    const std::vector<Ace> granted = Aces(dacl);
    ASSERT_EQ(granted.size(), 2u);
    const std::vector<BYTE> expectedSids[] = {user, Sid(WinLocalSystemSid)};
    for (size_t i = 0; i < granted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(granted[i].type, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(granted[i].mask, static_cast<ACCESS_MASK>(COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL));
        EXPECT_EQ(granted[i].sid, expectedSids[i]);
    }
    for (const WELL_KNOWN_SID_TYPE other :
         {WinWorldSid, WinAnonymousSid, WinNetworkSid, WinAuthenticatedUserSid}) {
        const std::vector<BYTE> sid = Sid(other);
        for (const Ace& ace : granted) EXPECT_NE(ace.sid, sid) << other;
    }

    // The low label where Windows has integrity levels; on Windows XP (the lookup answering "absent") no
    // SACL at all, which XP's COM would not take with an ACE type it does not know.
    ACL* sacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted));
    if (!velmora::win32::HasMandatoryLabels()) {
        EXPECT_FALSE(present) << "a SACL on a Windows without integrity levels";
    } else {
        ASSERT_TRUE(present && sacl != nullptr);
        const std::vector<Ace> label = Aces(sacl);
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(label[0].type, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
        EXPECT_EQ(label[0].mask, static_cast<ACCESS_MASK>(SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP));
        EXPECT_EQ(label[0].sid, Sid(WinLowLabelSid));
    }

    // Local calls are granted to this user; remote ones to no one.
    EXPECT_EQ(Granted(descriptor, kLocalCallRights), kLocalCallRights);
    EXPECT_EQ(Granted(descriptor, COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_REMOTE), 0u);
}

}  // namespace
