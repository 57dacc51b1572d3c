#include "engine/OrderedList.h"

#include <algorithm>

#include "engine/EngineTexts.h"

namespace velmora::engine {

StringList::StringList() : OrderedList(std::string(texts::kSourceStringList)) {}

DistinctLongList::DistinctLongList() : OrderedList(std::string(texts::kSourceDistinctLongList)) {}

bool DistinctLongList::Contains(int32_t value) const {
    return std::find(items().begin(), items().end(), value) != items().end();
}

void DistinctLongList::Add(int32_t RHS) {
    if (Contains(RHS)) {
        throw AutomationError(kKeyAlreadyAssociated, source(),
                              std::string(StandardDescription(kKeyAlreadyAssociated)));
    }
    Append(RHS);
}

}  // namespace velmora::engine
