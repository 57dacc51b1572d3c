/*
 * Joins a row number in decimal and a suffix into value names.
 */
#include "shared/Schema.h"

namespace velmora::schema {

std::string RowValueName(int32_t row, std::string_view suffix) {
    return std::to_string(row) + std::string(suffix);
}

}  // namespace velmora::schema
