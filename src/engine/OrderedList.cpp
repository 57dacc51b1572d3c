/*
 * Gives each list its error source text and keeps DistinctLongList's values unique. A hash set of
 * the values is built once the list reaches kIndexFrom elements and is kept in step on each add
 * and remove; below that size, or after the set fails to grow, membership is a linear search.
 */
#include "engine/OrderedList.h"

#include <algorithm>

#include "engine/EngineTexts.h"

namespace velmora::engine {

StringList::StringList() : OrderedList(texts::kSourceStringList) {}

DistinctLongList::DistinctLongList() : OrderedList(texts::kSourceDistinctLongList) {}

bool DistinctLongList::Contains(int32_t value) const {
    if (indexed_) return index_.count(value) != 0;
    return std::find(items().begin(), items().end(), value) != items().end();
}

void DistinctLongList::Add(int32_t RHS) {
    if (!AddIfMissing(RHS)) {
        throw AutomationError(kKeyAlreadyAssociated, source(),
                              std::string(StandardDescription(kKeyAlreadyAssociated)));
    }
}

bool DistinctLongList::AddIfMissing(int32_t value) {
    if (Contains(value)) return false;
    const int32_t before = Count();
    Append(value);
    // Append swallows an allocation failure, so only a value that actually went in is indexed.
    if (Count() != before) Index(value);
    return true;
}

void DistinctLongList::Remove(int32_t Index) {
    // The value is read before the base removes it; an index out of range reads 0, the base then
    // throws, and the set is left untouched.
    const int32_t value = Index >= 1 && Index <= Count() ? items()[Index - 1] : 0;
    OrderedList::Remove(Index);  // error 9 out of range
    if (indexed_) index_.erase(value);
}

void DistinctLongList::Index(int32_t value) {
    try {
        if (indexed_) {
            index_.insert(value);
        } else if (Count() >= kIndexFrom) {
            // The first index is built from every element, the new one included, so the 24th value
            // switches lookup to the set.
            index_.insert(items().begin(), items().end());
            indexed_ = true;
        }
    } catch (const std::bad_alloc&) {
        // Searching in place stays correct.
        indexed_ = false;
        index_.clear();
    }
}

}  // namespace velmora::engine
