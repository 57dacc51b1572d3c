#pragma once
// One error type for the whole system: number, source and description, as automation errors carry them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

enum ErrorNumber : int32_t {
    kInvalidProcedureCall = 5,
    kOverflow = 6,
    kSubscriptOutOfRange = 9,
    kTypeMismatch = 13,
    kObjectNotSet = 91,
    kKeyAlreadyAssociated = 457,
};

// The platform's standard text for an error number; empty for numbers it has no text for.
std::string_view StandardDescription(int32_t number);

class AutomationError : public std::runtime_error {
  public:
    AutomationError(int32_t number, std::string source, std::string description);
    // Uses the standard description of the number.
    AutomationError(int32_t number, std::string source);

    int32_t Number() const { return number_; }
    const std::string& Source() const { return source_; }
    const std::string& Description() const { return description_; }

  private:
    int32_t number_;
    std::string source_;
    std::string description_;
};

// Raised where an operation meets an object whose creation failed before.
AutomationError MissingObjectError();

// Text of the message box a trapping procedure shows: "Error: <n> Description: <text>".
std::string ErrorBoxText(const AutomationError& error);

}  // namespace velmora
