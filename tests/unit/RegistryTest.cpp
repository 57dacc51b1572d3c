/*
 * Checks Registry, which converts between SettingValue and the typed raw values of a registry
 * store, using an in-memory MemoryRegistryStore. Reads decode each stored type, and saves encode
 * text and integers and create missing keys with their class. Status variants tell a missing or
 * refused entry from a store error. Deletes remove values or childless keys. The static byte
 * helpers turn 32-bit integers into four-byte strings and back in either order, and cut text at
 * its first NUL.
 */
#include <gtest/gtest.h>

#include "fakes/MemoryRegistryStore.h"
#include "shared/AutomationError.h"
#include "shared/Registry.h"

namespace velmora {
namespace {

constexpr RootKey kRoot = RootKey::CurrentUser;
const std::string kKey = "Software\\VelmoraTest";

// Builds a string from byte codes so test data can hold NUL and bytes above 127; each code is
// narrowed to char.
std::string Bytes(std::initializer_list<int> codes) {
    std::string text;
    for (int c : codes) text.push_back(static_cast<char>(c));
    return text;
}

class RegistryTest : public ::testing::Test {
  protected:
    // Reads through the full overload, discarding the reported type and key class.
    bool Read(const std::string& name, SettingValue& value) {
        int32_t type = -1;
        std::string keyClass;
        return registry.Read(kRoot, kKey, name, value, type, keyClass);
    }

    // Declared before registry, which is built on it.
    fakes::MemoryRegistryStore store;
    Registry registry{store};
};

TEST_F(RegistryTest, ReadConvertsEachTypeAsStored) {
    // Worked: DWORD bytes 0 0 0 0x80 read low byte first are 0x80000000, INT32_MIN; the short
    // bytes 1 1 read as 1 + 1*256 = 257; big-endian 0 0 1 0 is 0x100 = 256.
    struct Case {
        int32_t type;
        std::string data;
        SettingValue expected;
    } cases[] = {
        {kRegSz, "5000", "5000"},
        {kRegSz, Bytes({'5', '0', '0', '0', 0}), "5000"},
        {kRegSz, Bytes({'a', 'b', 0, 'c', 'd'}), "ab"},
        {kRegExpandSz, "%TEMP%\\x", "%TEMP%\\x"},
        {kRegBinary, Bytes({1, 0, 2}), Bytes({1, 0, 2})},
        {kRegMultiSz, Bytes({'a', 0, 'b', 0, 0}), Bytes({'a', 0, 'b', 0, 0})},
        {kRegDword, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), SettingValue(int32_t{-1})},
        {kRegDword, Bytes({0, 0, 0, 0x80}), SettingValue(INT32_MIN)},
        {kRegDwordBigEndian, Bytes({0, 0, 1, 0}), SettingValue(int32_t{256})},
        // Malformed integers too short for four bytes still read, without raising.
        {kRegDword, Bytes({1, 1}), SettingValue(int32_t{257})},
        {99, Bytes({'x', 0}), "x"},
    };
    // String types must stop at the first NUL, binary and multi-string data come back byte for
    // byte, and an unknown type reads as text.
    for (const Case& c : cases) {
        store.SetRaw(kRoot, kKey, "v", RawValue{c.type, c.data});
        SettingValue value;
        EXPECT_TRUE(Read("v", value)) << c.type;
        EXPECT_EQ(value, c.expected) << c.type;
    }
}

// A false return leaves value, type and key class as they were; empty data returns true yet also
// leaves the value unchanged.
TEST_F(RegistryTest, MissingKeyMissingValueAndEmptyDataKeepTheCallersValue) {
    SettingValue value = "fallback";
    int32_t type = 77;
    std::string keyClass = "untouched";
    EXPECT_FALSE(registry.Read(kRoot, kKey, "v", value, type, keyClass));
    EXPECT_EQ(value, SettingValue("fallback"));
    EXPECT_EQ(type, 77);
    EXPECT_EQ(keyClass, "untouched");

    store.SetText(kRoot, kKey, "other", "x");
    EXPECT_FALSE(Read("v", value));
    EXPECT_EQ(value, SettingValue("fallback"));

    store.SetRaw(kRoot, kKey, "empty", RawValue{kRegSz, ""});
    EXPECT_TRUE(Read("empty", value));
    EXPECT_EQ(value, SettingValue("fallback"));
}

// Missing means the key or value is absent, Failed that the store errored on the numbered call;
// only Done may change the value.
TEST_F(RegistryTest, ReadStatusTellsMissingFromAStoreThatCannotAnswer) {
    store.SetText(kRoot, kKey, "v", "x");
    struct Case {
        const char* what;
        std::string key, name;
        int failCall;  // 1 the open of the key, 2 the query of the value
        StoreStatus expected;
    } cases[] = {
        {"read", kKey, "v", 0, StoreStatus::Done},
        {"value missing", kKey, "w", 0, StoreStatus::Missing},
        {"key missing", kKey + "\\Absent", "v", 0, StoreStatus::Missing},
        {"key cannot be opened", kKey, "v", 1, StoreStatus::Failed},
        {"value cannot be queried", kKey, "v", 2, StoreStatus::Failed},
    };
    for (const Case& c : cases) {
        // Resetting the counter makes failCall count from this read's first store call.
        store.calls = 0;
        store.failCall = c.failCall;
        SettingValue value = "fallback";
        EXPECT_EQ(registry.ReadStatus(kRoot, c.key, c.name, value), c.expected) << c.what;
        EXPECT_EQ(value, SettingValue(c.expected == StoreStatus::Done ? "x" : "fallback")) << c.what;
    }
}

// Key and value names match without case, and a trailing backslash names the same key; the integer
// 500 comes back as the text 500.
TEST_F(RegistryTest, NamesCompareWithoutCaseAndTrailingBackslashNamesTheSameKey) {
    ASSERT_TRUE(registry.SaveText(kRoot, kKey + "\\", "txtSpeed", int32_t{500}));
    SettingValue value;
    EXPECT_TRUE(registry.Read(kRoot, "SOFTWARE\\velmoratest", "txtspeed", value));
    EXPECT_EQ(value, SettingValue("500"));
}

// As text, booleans become True and False; as a DWORD, 5000 is 0x1388 stored low byte first as
// 0x88 0x13 0 0, "2.5" is stored as 2 and true as -1.
TEST_F(RegistryTest, SaveWritesTextWithoutTerminatorAndIntegersAsFourBytes) {
    struct Case {
        SettingValue value;
        int32_t type;
        std::string stored;
    } cases[] = {
        {SettingValue(true), kRegSz, "True"},
        {SettingValue(false), kRegSz, "False"},
        {SettingValue(int32_t{5000}), kRegSz, "5000"},
        {SettingValue("5000"), kRegDword, Bytes({0x88, 0x13, 0, 0})},
        {SettingValue("2.5"), kRegDword, Bytes({2, 0, 0, 0})},
        {SettingValue(true), kRegDword, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {SettingValue(int32_t{256}), kRegDwordBigEndian, Bytes({0, 0, 1, 0})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(registry.Save(kRoot, kKey, "", "v", c.value, c.type));
        auto raw = store.Value(kRoot, kKey, "v");
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->type, c.type);
        EXPECT_EQ(raw->data, c.stored) << c.value.Text();
    }
}

// Every missing key on the path is created, and the class passed to Save is read back from the
// final key.
TEST_F(RegistryTest, SaveCreatesEveryMissingKeyWithItsClass) {
    ASSERT_TRUE(registry.Save(kRoot, "A\\B\\C", "MyClass", "v", "x", kRegSz));
    EXPECT_TRUE(store.HasKey(kRoot, "A"));
    EXPECT_TRUE(store.HasKey(kRoot, "A\\B"));
    SettingValue value;
    int32_t type = 0;
    std::string keyClass;
    EXPECT_TRUE(registry.Read(kRoot, "A\\B\\C", "v", value, type, keyClass));
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(keyClass, "MyClass");
}

// A text that will not convert raises a type mismatch before anything is stored; 4294967296 is
// 2^32, one past four unsigned bytes, and also raises.
TEST_F(RegistryTest, SaveOfANonNumberAsIntegerRaisesAndWritesNothing) {
    try {
        registry.Save(kRoot, kKey, "", "v", "abc", kRegDword);
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), kTypeMismatch);
    }
    EXPECT_FALSE(store.Value(kRoot, kKey, "v").has_value());
    EXPECT_THROW(registry.Save(kRoot, kKey, "", "v", "4294967296", kRegDword), AutomationError);
}

// With writes denied, the plain save just reports false.
TEST_F(RegistryTest, SaveReportsAStoreThatCannotBeWritten) {
    store.denyWrites = true;
    EXPECT_FALSE(registry.SaveText(kRoot, kKey, "v", "x"));
}

// A refusal for lack of rights is told apart from a failure, whether the key or the value is refused.
TEST_F(RegistryTest, SaveStatusTellsARefusedWriteFromAFailedOne) {
    struct Case {
        const char* name;
        bool deny;
        int failCall;  // the store's calls: 1 creates the key, 2 writes the value
        StoreStatus expected;
    } cases[] = {
        {"written", false, 0, StoreStatus::Done},
        {"refused", true, 0, StoreStatus::Denied},
        {"key creation fails", false, 1, StoreStatus::Failed},
        {"value write fails", false, 2, StoreStatus::Failed},
    };
    // A fresh store per case so failCall counts from this save; denyWrites is cleared afterwards
    // so the check can read whatever was written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::MemoryRegistryStore fresh;
        fresh.denyWrites = c.deny;
        fresh.failCall = c.failCall;
        Registry writer(fresh);
        EXPECT_EQ(writer.SaveTextStatus(kRoot, kKey, "v", "x"), c.expected);
        fresh.denyWrites = false;
        EXPECT_EQ(fresh.Text(kRoot, kKey, "v").has_value(), c.expected == StoreStatus::Done);
    }
}

// An empty value name deletes the key itself, which fails while it has a sub-key; value names
// match without case, and deleting again, under an empty path or under a missing key returns
// false.
TEST_F(RegistryTest, DeleteRemovesValuesAndLeafKeysOnly) {
    store.SetText(kRoot, kKey, "v", "x");
    store.SetText(kRoot, kKey + "\\Child", "w", "y");
    EXPECT_FALSE(registry.Delete(kRoot, "", "v"));
    EXPECT_TRUE(registry.Delete(kRoot, kKey, "V"));
    EXPECT_FALSE(registry.Delete(kRoot, kKey, "v"));
    EXPECT_FALSE(registry.Delete(kRoot, "Software\\Missing", "v"));
    EXPECT_FALSE(registry.Delete(kRoot, kKey, ""));  // it has a sub-key
    EXPECT_TRUE(registry.Delete(kRoot, kKey + "\\Child", ""));
    EXPECT_TRUE(registry.Delete(kRoot, kKey, ""));
    EXPECT_FALSE(store.HasKey(kRoot, kKey));
}

// The big-endian form is the little-endian one reversed, and 16777216 = 2^24 gives 0 0 0 1;
// decoding reads the first four bytes, ignores the rest and raises on fewer.
TEST(RegistryBytes, FourByteFormsRoundTripInBothOrders) {
    struct Case {
        int32_t value;
        std::string little;
    } cases[] = {
        {-1, Bytes({255, 255, 255, 255})},  {16777216, Bytes({0, 0, 0, 1})},
        {INT32_MIN, Bytes({0, 0, 0, 128})}, {INT32_MAX, Bytes({255, 255, 255, 127})},
        {5000, Bytes({0x88, 0x13, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Registry::MKLLittleEndian(c.value), c.little);
        std::string big(c.little.rbegin(), c.little.rend());
        EXPECT_EQ(Registry::MKLBigEndian(c.value), big);
        EXPECT_EQ(Registry::CVLLittleEndian(c.little + "ignored"), c.value);
        EXPECT_EQ(Registry::CVLBigEndian(big), c.value);
    }
    try {
        Registry::CVLLittleEndian("abc");
        FAIL() << "no error";
    } catch (const AutomationError& error) {
        EXPECT_EQ(error.Number(), kInvalidProcedureCall);
    }
    EXPECT_THROW(Registry::CVLBigEndian(""), AutomationError);
}

// UnsignedLong reads the 32 bits as unsigned, so -1 becomes 4294967295 and INT32_MIN 2147483648;
// ASCIIZ keeps text up to the first NUL, or all of it when there is none.
TEST(RegistryBytes, UnsignedLongAndAsciiz) {
    EXPECT_EQ(Registry::UnsignedLong(-1), 4294967295.0);
    EXPECT_EQ(Registry::UnsignedLong(INT32_MIN), 2147483648.0);
    EXPECT_EQ(Registry::UnsignedLong(2147483647), 2147483647.0);
    EXPECT_EQ(Registry::UnsignedLong(0), 0.0);
    EXPECT_EQ(Registry::ASCIIZ(""), SettingValue(""));
    EXPECT_EQ(Registry::ASCIIZ(Bytes({0, 'a'})), SettingValue(""));
    EXPECT_EQ(Registry::ASCIIZ("abc"), SettingValue("abc"));
    EXPECT_EQ(Registry::ASCIIZ(Bytes({'a', 'b', 0, 'c'})), SettingValue("ab"));
}

}  // namespace
}  // namespace velmora
