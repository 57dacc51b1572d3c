/*
 * Wraps a RegistryStore with value-level read, save and delete calls that report failure only
 * through bool or StoreStatus. Each call opens or creates its key through store_, works on one
 * value, and lets the key close when it is reset or leaves scope. Reads turn raw bytes into a
 * SettingValue by stored type: binary and multi-string data as they are, 4-byte integers through
 * CVLLittleEndian or CVLBigEndian, anything else through ASCIIZ. Saves go the other way through
 * EncodeValue. The bool forms compare the status forms' result with Done.
 */
#include "shared/Registry.h"

#include "shared/AutomationError.h"
#include "shared/Conversions.h"
#include "shared/StringUtil.h"

namespace velmora {
namespace {

// Key paths may end in a backslash and still name the same key.
std::string KeyPath(const std::string& path) {
    // Strips every trailing backslash, so "Software\\Velmora\\" and "Software\\Velmora" open the
    // same key.
    std::string result = path;
    while (!result.empty() && result.back() == '\\') result.pop_back();
    return result;
}

// A malformed integer value shorter than 4 bytes reads as if its missing high bytes were 0, rather than
// failing a read that must never raise.
std::string PadToFour(std::string data) {
    // Two bytes 01 02 become 01 02 00 00, which CVLLittleEndian reads as 513. Longer data is left
    // whole, and only its first four bytes are decoded.
    if (data.size() < 4) data.resize(4, '\0');
    return data;
}

uint32_t ByteAt(const std::string& d, size_t i) {
    // Goes through unsigned char so that bytes of 0x80 and above are not sign-extended before the
    // shifts.
    return static_cast<unsigned char>(d[i]);
}

}  // namespace

bool Registry::Read(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                    SettingValue& sValue, int32_t& sValueType, std::string& sClass) {
    return ReadValue(hKey, ItemKey, ValueKey, sValue, sValueType, sClass) == StoreStatus::Done;
}

bool Registry::Read(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                    SettingValue& sValue) {
    return ReadStatus(hKey, ItemKey, ValueKey, sValue) == StoreStatus::Done;
}

StoreStatus Registry::ReadStatus(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                                 SettingValue& sValue) {
    // The type and class are read into locals and dropped.
    int32_t type = 0;
    std::string keyClass;
    return ReadValue(hKey, ItemKey, ValueKey, sValue, type, keyClass);
}

StoreStatus Registry::ReadValue(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                                SettingValue& sValue, int32_t& sValueType, std::string& sClass) {
    // Starting at Done lets the checks below turn a failure that sets no status into Failed
    // instead of a false success.
    StoreStatus status = StoreStatus::Done;
    auto key = store_.OpenKey(hKey, KeyPath(ItemKey), KeyAccess::Read, status);
    if (!key) return status == StoreStatus::Done ? StoreStatus::Failed : status;
    std::optional<RawValue> raw = key->QueryValue(ValueKey, status);
    // The class is taken even when the value query failed, cut to 511 characters; sClass stays as
    // given when the key has none.
    if (auto keyClass = key->QueryClass()) sClass = keyClass->substr(0, 511);
    // Cleared before the value check, so a missing value reports type 0.
    sValueType = 0;
    // The key is closed before conversion; nothing below needs it.
    key.reset();
    if (!raw) return status == StoreStatus::Done ? StoreStatus::Failed : status;
    sValueType = raw->type;
    // Empty data counts as read but leaves sValue as the caller set it, while sValueType already
    // holds the stored type.
    if (raw->data.empty()) return StoreStatus::Done;
    switch (raw->type) {
        case kRegBinary:
        case kRegMultiSz:
            sValue = raw->data;
            break;
        case kRegDword:
            sValue = CVLLittleEndian(PadToFour(raw->data));
            break;
        case kRegDwordBigEndian:
            sValue = CVLBigEndian(PadToFour(raw->data));
            break;
        default:
            // Text types and any unknown type go through ASCIIZ.
            sValue = ASCIIZ(raw->data);
            break;
    }
    return StoreStatus::Done;
}

bool Registry::Save(RootKey hKey, const std::string& ItemKey, const std::string& lpClass,
                    const std::string& ValueKey, const SettingValue& sValue, int32_t sValueType) {
    return SaveStatus(hKey, ItemKey, lpClass, ValueKey, sValue, sValueType) == StoreStatus::Done;
}

StoreStatus Registry::SaveStatus(RootKey hKey, const std::string& ItemKey, const std::string& lpClass,
                                 const std::string& ValueKey, const SettingValue& sValue,
                                 int32_t sValueType) {
    StoreStatus status = StoreStatus::Failed;
    auto key = store_.CreateKey(hKey, KeyPath(ItemKey), lpClass, status);
    // A null key with status left at Done still reports Failed.
    if (!key) return status == StoreStatus::Done ? StoreStatus::Failed : status;
    std::string data = EncodeValue(sValue, sValueType);  // may throw; the key closes on unwinding
    // Only a true SetValue gives Done; false with status Done maps to Failed.
    if (key->SetValue(ValueKey, RawValue{sValueType, std::move(data)}, status)) return StoreStatus::Done;
    return status == StoreStatus::Done ? StoreStatus::Failed : status;
}

bool Registry::SaveText(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                        const SettingValue& sValue) {
    return Save(hKey, ItemKey, "", ValueKey, sValue, kRegSz);
}

StoreStatus Registry::SaveTextStatus(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                                     const SettingValue& sValue) {
    return SaveStatus(hKey, ItemKey, "", ValueKey, sValue, kRegSz);
}

bool Registry::Delete(RootKey hKey, const std::string& ItemKey, const std::string& ValueName) {
    // An empty ItemKey fails at once without asking the store.
    if (ItemKey.empty()) return false;
    if (ValueName.empty()) return store_.DeleteKey(hKey, KeyPath(ItemKey));
    // Removing a value needs write access; a key that cannot be opened gives false.
    auto key = store_.OpenKey(hKey, KeyPath(ItemKey), KeyAccess::Write);
    return key && key->DeleteValue(ValueName);
}

std::string Registry::EncodeValue(const SettingValue& sValue, int32_t sValueType) {
    // Types 4 and 5 go through ToLong, so "12" and True (-1) are stored as numbers and "1.5"
    // rounds to 2. Every other type stores the value's text.
    if (sValueType == kRegDword) return MKLLittleEndian(ToLong(sValue));
    if (sValueType == kRegDwordBigEndian) return MKLBigEndian(ToLong(sValue));
    return sValue.Text();
}

double Registry::UnsignedLong(int32_t l) {
    // Reads the bits as unsigned: -1 becomes 4294967295.
    return l >= 0 ? l : static_cast<double>(l) + 4294967296.0;
}

std::string Registry::MKLLittleEndian(int32_t l) {
    uint32_t bits = static_cast<uint32_t>(l);
    std::string result(4, '\0');
    // Byte i takes bits 8i to 8i+7, so 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) result[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return result;
}

std::string Registry::MKLBigEndian(int32_t l) {
    std::string little = MKLLittleEndian(l);
    return std::string(little.rbegin(), little.rend());
}

int32_t Registry::CVLLittleEndian(const std::string& d) {
    if (d.size() < 4) throw AutomationError(kInvalidProcedureCall, "");
    uint32_t bits = ByteAt(d, 0) | ByteAt(d, 1) << 8 | ByteAt(d, 2) << 16 | ByteAt(d, 3) << 24;
    return static_cast<int32_t>(bits);
}

int32_t Registry::CVLBigEndian(const std::string& d) {
    if (d.size() < 4) throw AutomationError(kInvalidProcedureCall, "");
    // Reverses the first four bytes and reuses the little-endian decoder; bytes past the fourth
    // are ignored.
    return CVLLittleEndian(std::string{d[3], d[2], d[1], d[0]});
}

SettingValue Registry::ASCIIZ(const std::string& text) {
    return SettingValue(std::string(UpToNul(text)));
}

}  // namespace velmora
