#pragma once
// The value passed to and returned by the registry access: empty, text, 32-bit integer or Boolean.
#include <cstdint>
#include <string>
#include <variant>

namespace velmora {

class SettingValue {
  public:
    SettingValue() = default;
    SettingValue(std::string text) : value_(std::move(text)) {}
    SettingValue(const char* text) : value_(std::string(text)) {}
    SettingValue(int32_t number) : value_(number) {}
    SettingValue(bool flag) : value_(flag) {}

    bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool IsText() const { return std::holds_alternative<std::string>(value_); }
    bool IsInteger() const { return std::holds_alternative<int32_t>(value_); }
    bool IsBoolean() const { return std::holds_alternative<bool>(value_); }

    const std::string& AsText() const { return std::get<std::string>(value_); }
    int32_t AsInteger() const { return std::get<int32_t>(value_); }
    bool AsBoolean() const { return std::get<bool>(value_); }

    // "5000", "-1", "True"/"False", the text itself, or "" when empty.
    std::string Text() const;

    friend bool operator==(const SettingValue&, const SettingValue&) = default;

  private:
    std::variant<std::monostate, std::string, int32_t, bool> value_;
};

}  // namespace velmora
