/*
 * Builds automation errors from a number, a source and a description. The two-argument constructor
 * takes its description from StandardDescription. The helpers build the missing-object error and
 * the text of the error box.
 */
#include "shared/AutomationError.h"

namespace velmora {

std::string_view StandardDescription(int32_t number) {
    switch (number) {
        case kInvalidProcedureCall:
            return "Invalid procedure call or argument";
        case kOverflow:
            return "Overflow";
        case kSubscriptOutOfRange:
            return "Subscript out of range";
        case kTypeMismatch:
            return "Type mismatch";
        case kObjectNotSet:
            return "Object variable or With block variable not set";
        case kKeyAlreadyAssociated:
            return "This key is already associated with an element of this collection";
        // Other numbers get an empty description. For example, 429 has no entry here.
        default:
            return {};
    }
}

// The description is also passed to runtime_error, so what() returns the same text.
AutomationError::AutomationError(int32_t number, std::string source, std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

AutomationError::AutomationError(int32_t number, std::string source)
    : AutomationError(number, std::move(source), std::string(StandardDescription(number))) {}

AutomationError MissingObjectError() {
    // This error has an empty source.
    return AutomationError(kObjectNotSet, "");
}

std::string ErrorBoxText(const AutomationError& error) {
    // For example, kTypeMismatch gives "Error: 13 Description: Type mismatch".
    return "Error: " + std::to_string(error.Number()) + " Description: " + error.Description();
}

}  // namespace velmora
