/*
 * Gives each SettingValue its stored text, with Booleans spelled by the shared True/False names.
 */
#include "shared/SettingValue.h"

#include "shared/Texts.h"

namespace velmora {

std::string SettingValue::Text() const {
    if (IsText()) return AsText();
    if (IsInteger()) return std::to_string(AsInteger());
    if (IsBoolean()) return std::string(AsBoolean() ? texts::kTrue : texts::kFalse);
    return {};
}

}  // namespace velmora
