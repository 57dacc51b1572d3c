#pragma once
// Reads, writes and deletes single registry values; registry failures are reported by the result only.
#include <cstdint>
#include <string>

#include "platform/RegistryStore.h"
#include "shared/SettingValue.h"

namespace velmora {

class Registry {
  public:
    explicit Registry(RegistryStore& store) : store_(store) {}

    // True when the value was read. sValue keeps the caller's content when the key or value is missing
    // or the value has no data.
    bool Read(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey, SettingValue& sValue,
              int32_t& sValueType, std::string& sClass);
    // Convenience for the callers that ignore the type and the class.
    bool Read(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey, SettingValue& sValue);
    // As Read, telling a value that is not there (its key or the value itself missing) from a store that
    // could not answer; Done when the value was read.
    StoreStatus ReadStatus(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                           SettingValue& sValue);

    // Throws Type mismatch or Overflow for types 4 and 5 when sValue is no 32-bit number.
    bool Save(RootKey hKey, const std::string& ItemKey, const std::string& lpClass,
              const std::string& ValueKey, const SettingValue& sValue, int32_t sValueType);
    // As Save, telling a write the store refuses for lack of rights (Denied) from any other failure.
    StoreStatus SaveStatus(RootKey hKey, const std::string& ItemKey, const std::string& lpClass,
                           const std::string& ValueKey, const SettingValue& sValue, int32_t sValueType);
    // Saves text (type 1) with an empty class, as every writer of the store does.
    bool SaveText(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                  const SettingValue& sValue);
    StoreStatus SaveTextStatus(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                               const SettingValue& sValue);

    // An empty ValueName deletes the key itself (only a key without sub-keys).
    bool Delete(RootKey hKey, const std::string& ItemKey, const std::string& ValueName);

    static double UnsignedLong(int32_t l);
    static std::string MKLLittleEndian(int32_t l);
    static std::string MKLBigEndian(int32_t l);
    // Throw Invalid procedure call when d holds fewer than 4 characters.
    static int32_t CVLLittleEndian(const std::string& d);
    static int32_t CVLBigEndian(const std::string& d);
    static SettingValue ASCIIZ(const std::string& text);

  private:
    StoreStatus ReadValue(RootKey hKey, const std::string& ItemKey, const std::string& ValueKey,
                          SettingValue& sValue, int32_t& sValueType, std::string& sClass);
    static std::string EncodeValue(const SettingValue& sValue, int32_t sValueType);

    RegistryStore& store_;
};

}  // namespace velmora
