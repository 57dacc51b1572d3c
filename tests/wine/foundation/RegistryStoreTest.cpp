// The registry access class over the advapi32 store, against the real registry of the prefix.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "TestRegistry.h"
#include "shared/AutomationError.h"
#include "shared/Registry.h"
#include "shared/win32/WideText.h"
#include "shared/win32/Win32RegistryStore.h"

namespace velmora {
namespace {

using wintest::GetRaw;
using wintest::KeyExists;
using wintest::PutRaw;

constexpr RootKey kRoot = RootKey::CurrentUser;
const std::string kBase = "Software\\VelmoraFoundationTest";

std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class RegistryOverWin32 : public ::testing::Test {
  protected:
    void SetUp() override {
        wintest::DeleteTree(HKEY_CURRENT_USER, kBase);
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kBase.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        wintest::DeleteTree(HKEY_CURRENT_USER, kBase);
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBase));
    }
    void Put(const std::string& name, DWORD type, const std::string& data) {
        ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kBase, name, type, data), ERROR_SUCCESS) << name;
    }

    win32::Win32RegistryStore store_;
    Registry registry_{store_};
    HKEY key_ = nullptr;
};

struct ReadCase {
    const char* name;
    DWORD type;
    std::string stored;
    SettingValue expected;
};

TEST_F(RegistryOverWin32, ReadsEveryValueTypeAsItsDataStands) {
    const ReadCase cases[] = {
        {"TextWithNul", REG_SZ, std::string("hello\0", 6), "hello"},
        {"TextWithoutNul", REG_SZ, "hello", "hello"},
        {"TextCutAtFirstNul", REG_SZ, std::string("ab\0cd", 5), "ab"},
        {"ExpandNotExpanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15), "%SystemRoot%\\x"},
        {"BinaryKeptWhole", REG_BINARY, std::string("a\0b\xff\0", 5), std::string("a\0b\xff\0", 5)},
        {"DwordAllOnes", REG_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},
        {"DwordSignBitOnly", REG_DWORD, Bytes({0x00, 0x00, 0x00, 0x80}), INT_MIN},
        {"DwordLittleEndian", REG_DWORD, Bytes({0x88, 0x13, 0x00, 0x00}), 5000},
        {"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes({0x00, 0x00, 0x01, 0x00}), 256},
        {"MultiKeptWhole", REG_MULTI_SZ, std::string("one\0two\0\0", 9), std::string("one\0two\0\0", 9)},
        // Malformed and foreign values must read without harm.
        {"ShortDword", REG_DWORD, Bytes({0x01, 0x02}), 0x0201},
        {"Qword", REG_QWORD, Bytes({0x41, 0x42, 0, 0, 0, 0, 0, 0}), "AB"},
    };
    for (const ReadCase& c : cases) Put(c.name, c.type, c.stored);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingValue value = "untouched";
        int32_t type = -1;
        std::string keyClass;
        EXPECT_TRUE(registry_.Read(kRoot, kBase, c.name, value, type, keyClass));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(type, static_cast<int32_t>(c.type));
    }
}

// The store holds text as UTF-16: text of every script goes in and comes out whole, under names and in
// keys of any script; text an earlier version wrote in the code page (Western European in the prefix)
// reads as it did.
TEST_F(RegistryOverWin32, TextOfEveryScriptRoundTripsAndCodePageTextReadsAsWritten) {
    const struct Case {
        const char* what;
        std::string text;
        const wchar_t* stored;
    } cases[] = {
        {"Latin with accents", "Zürich Ärger", L"Zürich Ärger"},
        {"Cyrillic", "http://журнал.рф/Ж", L"http://журнал.рф/Ж"},
        {"Greek", "Αθήνα", L"Αθήνα"},
        {"CJK", "http://例え.テスト/", L"http://例え.テスト/"},
        {"beyond the BMP", "\U00010400\U0001F600", L"\U00010400\U0001F600"},
        {"empty", "", L""},
    };
    const std::string sub = kBase + "\\Ключ例";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("Wert ") + c.what + " ж";
        ASSERT_TRUE(registry_.SaveText(kRoot, sub, name, c.text));
        SettingValue value = "untouched";
        EXPECT_TRUE(registry_.Read(kRoot, sub, name, value));
        EXPECT_EQ(value, SettingValue(c.text.empty() ? "untouched" : c.text));
        // What the system holds, read with the system's own wide function.
        wchar_t data[64] = {};
        DWORD bytes = sizeof(data) - sizeof(wchar_t);
        ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, win32::ToWide(sub).c_str(), win32::ToWide(name).c_str(),
                               RRF_RT_REG_SZ, nullptr, data, &bytes),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::wstring_view(data), std::wstring_view(c.stored));
    }
    Put("Earlier", REG_SZ, "Z\xfcrich \xc4rger caf\xe9");  // the A function, in the code page
    SettingValue earlier;
    EXPECT_TRUE(registry_.Read(kRoot, kBase, "Earlier", earlier));
    EXPECT_EQ(earlier, SettingValue("Zürich Ärger café"));
}

TEST_F(RegistryOverWin32, ValueWithoutDataReadsTrueAndKeepsCallersValue) {
    Put("EmptyText", REG_SZ, "");
    Put("EmptyDword", REG_DWORD, "");
    for (const char* name : {"EmptyText", "EmptyDword"}) {
        SettingValue value = "kept";
        EXPECT_TRUE(registry_.Read(kRoot, kBase, name, value)) << name;
        EXPECT_EQ(value, SettingValue("kept")) << name;
    }
}

TEST_F(RegistryOverWin32, NamesMatchInAnyLetterCase) {
    Put("MixedCase", REG_SZ, "found");
    SettingValue value;
    EXPECT_TRUE(registry_.Read(kRoot, "SOFTWARE\\velmorafoundationtest\\", "mIXEDcASE", value));
    EXPECT_EQ(value, SettingValue("found"));
}

TEST_F(RegistryOverWin32, MissingKeyAndMissingValueReadFalseAndKeepCallersValue) {
    Put("Present", REG_SZ, "x");
    const std::pair<std::string, std::string> cases[] = {
        {kBase + "\\NoSuchKey", "Present"},
        {kBase, "NoSuchValue"},
    };
    for (const auto& [path, name] : cases) {
        SettingValue value = 42;
        EXPECT_FALSE(registry_.Read(kRoot, path, name, value)) << path << " / " << name;
        EXPECT_EQ(value, SettingValue(42)) << path << " / " << name;
    }
}

TEST_F(RegistryOverWin32, SaveCreatesEveryMissingKeyAndWritesExactlyTheDataBytes) {
    const std::string deep = kBase + "\\One\\Two\\Three";
    ASSERT_TRUE(registry_.Save(kRoot, deep, "", "Text", "abc", kRegSz));
    ASSERT_TRUE(registry_.Save(kRoot, deep, "", "Flag", true, kRegSz));
    ASSERT_TRUE(registry_.Save(kRoot, deep, "", "Number", 5000, kRegDword));
    ASSERT_TRUE(registry_.Save(kRoot, deep, "", "Big", 256, kRegDwordBigEndian));
    ASSERT_TRUE(registry_.Save(kRoot, deep, "", "Blob", std::string("x\0y", 3), kRegBinary));

    const struct {
        const char* name;
        DWORD type;
        std::string data;
    } expected[] = {
        {"Text", REG_SZ, wintest::Utf16Bytes("abc")},  // no terminator added
        {"Flag", REG_SZ, wintest::Utf16Bytes("True")},
        {"Number", REG_DWORD, Bytes({0x88, 0x13, 0x00, 0x00})},
        {"Big", REG_DWORD_BIG_ENDIAN, Bytes({0x00, 0x00, 0x01, 0x00})},
        {"Blob", REG_BINARY, std::string("x\0y", 3)},
    };
    for (const auto& e : expected) {
        auto raw = wintest::GetStored(HKEY_CURRENT_USER, deep, e.name);
        ASSERT_TRUE(raw.has_value()) << e.name;
        EXPECT_EQ(raw->type, e.type) << e.name;
        EXPECT_EQ(raw->data, e.data) << e.name;
    }
}

TEST_F(RegistryOverWin32, SaveOfTextAsDwordThrowsTypeMismatchAndWritesNothing) {
    try {
        registry_.Save(kRoot, kBase, "", "Speed", "abc", kRegDword);
        FAIL() << "no error raised";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), kTypeMismatch);
    }
    EXPECT_FALSE(GetRaw(HKEY_CURRENT_USER, kBase, "Speed").has_value());
}

TEST_F(RegistryOverWin32, SaveGivesANewKeyItsClassText) {
    const std::string path = kBase + "\\Classy";
    ASSERT_TRUE(registry_.Save(kRoot, path, "VelmoraClass", "v", "1", kRegSz));
    SettingValue value;
    int32_t type = 0;
    std::string keyClass = "before";
    ASSERT_TRUE(registry_.Read(kRoot, path, "v", value, type, keyClass));
    EXPECT_EQ(keyClass, "VelmoraClass");
}

TEST_F(RegistryOverWin32, DeleteRemovesValuesAndKeysAndReportsWhatWasNotThere) {
    Put("Doomed", REG_SZ, "x");
    Put("Kept", REG_SZ, "y");
    ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kBase + "\\Leaf", "v", REG_SZ, "z"), ERROR_SUCCESS);
    ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kBase + "\\Parent\\Child", "v", REG_SZ, "z"), ERROR_SUCCESS);

    EXPECT_TRUE(registry_.Delete(kRoot, kBase, "Doomed"));
    EXPECT_FALSE(GetRaw(HKEY_CURRENT_USER, kBase, "Doomed").has_value());
    EXPECT_TRUE(GetRaw(HKEY_CURRENT_USER, kBase, "Kept").has_value());

    EXPECT_FALSE(registry_.Delete(kRoot, kBase, "Doomed"));
    EXPECT_FALSE(registry_.Delete(kRoot, kBase + "\\NoSuchKey", "v"));

    EXPECT_TRUE(registry_.Delete(kRoot, kBase + "\\Leaf", ""));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBase + "\\Leaf"));

    // Only a key without sub-keys goes.
    EXPECT_FALSE(registry_.Delete(kRoot, kBase + "\\Parent", ""));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kBase + "\\Parent\\Child"));

    EXPECT_FALSE(registry_.Delete(kRoot, "", ""));
    EXPECT_FALSE(registry_.Delete(kRoot, "", "Kept"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kBase));
}

TEST_F(RegistryOverWin32, LargeValueReadsBackWhole) {
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + (i >> 11));
    Put("Big", REG_BINARY, big);
    SettingValue value;
    ASSERT_TRUE(registry_.Read(kRoot, kBase, "Big", value));
    ASSERT_TRUE(value.IsText());
    EXPECT_EQ(value.AsText().size(), big.size());
    EXPECT_TRUE(value.AsText() == big);
}

// A value rewritten with other sizes while it is read: every read sees one whole version, never a failure
// or a cut, whichever way the size query and the read interleave with the writes.
TEST_F(RegistryOverWin32, ValueChangingSizeDuringReadsIsReadWhole) {
    const std::string versions[] = {std::string(10, 'a'), std::string(5000, 'b'), std::string(70000, 'c')};
    Put("Moving", REG_BINARY, versions[0]);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (size_t i = 0; !stop; ++i)
            PutRaw(HKEY_CURRENT_USER, kBase, "Moving", REG_BINARY, versions[i % 3]);
    });
    int failures = 0;
    int cut = 0;
    for (int i = 0; i < 2000; ++i) {
        SettingValue value;
        if (!registry_.Read(kRoot, kBase, "Moving", value)) {
            ++failures;
            continue;
        }
        const std::string& text = value.AsText();
        if (text != versions[0] && text != versions[1] && text != versions[2]) ++cut;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(cut, 0);
}

TEST(Win32RegistryStore, KeyOpenedForReadingCannotWrite) {
    win32::Win32RegistryStore store;
    ASSERT_EQ(PutRaw(HKEY_CURRENT_USER, kBase, "v", REG_SZ, "x"), ERROR_SUCCESS);
    StoreStatus status = StoreStatus::Failed;
    auto key = store.OpenKey(kRoot, kBase, KeyAccess::Read, status);
    ASSERT_TRUE(key);
    EXPECT_EQ(status, StoreStatus::Done);
    EXPECT_TRUE(key->QueryValue("v", status).has_value());
    EXPECT_EQ(status, StoreStatus::Done);
    // Not there is "missing", which is no failure of the store.
    EXPECT_FALSE(key->QueryValue("absent", status).has_value());
    EXPECT_EQ(status, StoreStatus::Missing);
    EXPECT_FALSE(store.OpenKey(kRoot, kBase + "\\Absent\\Deeper", KeyAccess::Read, status));
    EXPECT_EQ(status, StoreStatus::Missing);
    EXPECT_FALSE(key->SetValue("w", RawValue{kRegSz, "y"}));
    key.reset();
    wintest::DeleteTree(HKEY_CURRENT_USER, kBase);
}

}  // namespace
}  // namespace velmora
