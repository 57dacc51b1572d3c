// The run-time lookups of functions newer than Windows XP, and the XP paths they lead to. The suite runs as
// it is (Wine has every newer function) and with VELMORA_AS_WINDOWS_XP=1 (tests/wine/xp), where every
// lookup answers "absent": each case holds in both.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestRegistry.h"
#include "shared/win32/SystemFunctions.h"

namespace velmora {
namespace {

using wintest::KeyExists;
using wintest::PutRaw;

const std::string kLookupsBase = "Software\\VelmoraFoundationTest\\SystemFunctions";

bool SwitchInEnvironment() {
    char value[8] = {};
    return GetEnvironmentVariableA("VELMORA_AS_WINDOWS_XP", value, sizeof value) == 1 && value[0] == '1';
}

TEST(SystemFunctions, LookupsAnswerAbsentExactlyWhenTheXpPathsAreForced) {
    const bool forced = SwitchInEnvironment();
    ASSERT_EQ(win32::WindowsXpPathsForced(), forced);
    // Functions this Windows (Wine) has: found unless forced.
    for (const auto& [module, name] :
         {std::pair{L"kernel32.dll", "GetTickCount64"}, std::pair{L"kernel32.dll", "GetTickCount"},
          std::pair{L"advapi32.dll", "AddMandatoryAce"}}) {
        EXPECT_EQ(win32::LoadedModuleFunction(module, name) == nullptr, forced) << name;
    }
    EXPECT_EQ(win32::HasMandatoryLabels(), !forced);
    // Never found: no such function, and a module the process has not loaded (never loaded for the asking).
    EXPECT_EQ(win32::LoadedModuleFunction(L"kernel32.dll", "VelmoraNoSuchFunction"), nullptr);
    EXPECT_EQ(win32::LoadedModuleFunction(L"velmora-not-loaded.dll", "Anything"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"velmora-not-loaded.dll"), nullptr);
}

TEST(SystemFunctions, WithoutLabelsAddingOneFailsAndLeavesTheAclEmpty) {
    if (win32::HasMandatoryLabels()) GTEST_SKIP() << "this run has integrity labels (see the XP run)";
    BYTE buffer[64] = {};
    auto* acl = reinterpret_cast<ACL*>(buffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof sid;
    ASSERT_TRUE(CreateWellKnownSid(WinLowLabelSid, nullptr, sid, &size));
    SetLastError(0);
    EXPECT_FALSE(win32::AddMandatoryLabel(acl, SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP, sid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(acl->AceCount, 0);
}

TEST(SystemFunctions, TickCount64FollowsTheSystemCountAndNeverGoesBack) {
    const DWORD before = GetTickCount();
    const ULONGLONG wide = win32::TickCount64();
    const DWORD after = GetTickCount();
    // The low half is the system's count (read between the two), the high half its wraps: none this early.
    EXPECT_LE(static_cast<DWORD>(wide) - before, after - before);
    EXPECT_EQ(wide >> 32, GetTickCount64() >> 32);

    // Read from several threads at once, as the threads runtime does through the import slot.
    std::vector<std::thread> readers;
    std::vector<int> backwards(4, 0);
    for (int& count : backwards) {
        readers.emplace_back([&count] {
            ULONGLONG last = win32::TickCount64();
            for (int i = 0; i < 20000; ++i) {
                const ULONGLONG now = win32::TickCount64();
                if (now < last) ++count;
                last = now;
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    for (int count : backwards) EXPECT_EQ(count, 0);
}

class RegistryFunctions : public ::testing::Test {
  protected:
    void SetUp() override { wintest::DeleteTree(HKEY_CURRENT_USER, kLookupsBase); }
    void TearDown() override { wintest::DeleteTree(HKEY_CURRENT_USER, kLookupsBase); }
};

// The value's bytes exactly as given (the W function stores text bytes as they are; the A one would convert
// them from the ANSI code page).
LONG PutBytes(const std::string& name, DWORD type, const std::string& bytes) {
    const std::wstring path(kLookupsBase.begin(), kLookupsBase.end());
    const std::wstring wideName(name.begin(), name.end());
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name.empty() ? nullptr : wideName.c_str(), 0, type,
                            reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
    return status;
}

TEST_F(RegistryFunctions, ReadRegistryTextReadsTextValuesOnlyAndAlwaysEndsThem) {
    const auto utf16 = wintest::Utf16Bytes;
    const std::string nul(2, '\0');
    ASSERT_EQ(PutBytes("", REG_SZ, utf16("default") + nul), 0);
    ASSERT_EQ(PutBytes("plain", REG_SZ, utf16("C:\\x\\Ospry.exe") + nul), 0);
    ASSERT_EQ(PutBytes("empty", REG_SZ, ""), 0);
    ASSERT_EQ(PutBytes("unterminated", REG_SZ, utf16("ab")), 0);
    ASSERT_EQ(PutBytes("odd", REG_SZ, utf16("ab") + "c"), 0);
    ASSERT_EQ(PutBytes("number", REG_DWORD, std::string("\x01\0\0\0", 4)), 0);
    ASSERT_EQ(PutBytes("expand", REG_EXPAND_SZ, utf16("%TEMP%") + nul), 0);
    const std::wstring base(kLookupsBase.begin(), kLookupsBase.end());
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        std::optional<std::wstring> text;
    } cases[] = {
        {L"", nullptr, L"default"},
        {L"", L"plain", L"C:\\x\\Ospry.exe"},
        {L"", L"empty", L""},
        {L"", L"unterminated", L"ab"},
        {L"", L"odd", L"ab"},
        {L"", L"number", std::nullopt},
        {L"", L"expand", std::nullopt},
        {L"", L"missing", std::nullopt},
        {L"\\NoSuchKey", L"plain", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::wstring path = base + c.path;
        EXPECT_EQ(win32::ReadRegistryText(HKEY_CURRENT_USER, path.c_str(), c.name), c.text)
            << (c.name ? std::string(c.name, c.name + wcslen(c.name)) : "(default)");
    }
}

TEST_F(RegistryFunctions, DeleteRegistryTreeRemovesTheKeyWithEverythingBelowAndNothingBeside) {
    ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kLookupsBase + "\\Tree", "a", REG_SZ, "x"), 0);
    ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kLookupsBase + "\\Tree\\Inner\\Deeper", "b", REG_SZ, "y"), 0);
    ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kLookupsBase + "\\Tree2", "c", REG_SZ, "z"), 0);
    const std::wstring tree(kLookupsBase.begin(), kLookupsBase.end());
    EXPECT_EQ(win32::DeleteRegistryTree(HKEY_CURRENT_USER, (tree + L"\\Tree").c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kLookupsBase + "\\Tree"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kLookupsBase + "\\Tree2"));
    EXPECT_EQ(win32::DeleteRegistryTree(HKEY_CURRENT_USER, (tree + L"\\Tree").c_str()), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace velmora
