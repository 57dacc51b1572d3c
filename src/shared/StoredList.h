#pragma once
// A list kept in the store as numbered rows of text values, rewritten whole. Row n's values are named by
// a prefix, n in decimal and a field suffix: "0", "1"... (the excluded sites), "LastSearch0"... (the search
// history), "1Name", "1Width"... (the banner sizes and search engines).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/Registry.h"

namespace velmora {

struct ListLayout {
    std::string key;
    std::string prefix;
    int32_t first = 0;
    // The suffixes of one row; a list of single values has the one suffix "".
    std::vector<std::string> fields{std::string()};
    // The field whose absence ends the old list when the list is rewritten.
    size_t last = 0;

    std::string ValueName(int32_t n, size_t field) const;
};

// One row: a text per field.
using ListRow = std::vector<std::string>;

// Replaces the list in the store with rows: the new rows are written over the old ones, then the old rows
// past them are deleted up to and including the first whose last field is missing (what lies past that
// gap was never part of the list and is left). A call that fails puts every old value back, so the store
// holds the old list or the new one, never a mixture. False when it holds the old one afterwards; when
// the old list cannot be read nothing is written, since it could not be put back.
bool RewriteList(Registry& registry, const ListLayout& layout, const std::vector<ListRow>& rows);

}  // namespace velmora
