#include "shared/StoredList.h"

#include "shared/Schema.h"

namespace velmora {
namespace {

// The values of one row as they are in the store; nothing for a missing value.
using StoredRow = std::vector<std::optional<std::string>>;

// The old rows from the first up to the last one the rewrite touches; nothing when the store cannot
// answer, since what cannot be read cannot be put back.
std::optional<std::vector<StoredRow>> ReadOldRows(Registry& registry, const ListLayout& layout,
                                                  size_t newRows) {
    std::vector<StoredRow> old;
    for (int32_t n = layout.first;; ++n) {
        StoredRow row(layout.fields.size());
        for (size_t f = 0; f < layout.fields.size(); ++f) {
            SettingValue value{std::string()};
            switch (registry.ReadStatus(schema::kStoreRoot, layout.key, layout.ValueName(n, f), value)) {
                case StoreStatus::Done:
                    row[f] = value.Text();
                    break;
                case StoreStatus::Missing:
                    break;
                case StoreStatus::Failed:
                case StoreStatus::Denied:  // reads never answer it
                    return std::nullopt;
            }
        }
        const bool endOfOldList = !row[layout.last];
        old.push_back(std::move(row));
        if (endOfOldList && old.size() >= newRows) return old;
    }
}

bool WriteNewRows(Registry& registry, const ListLayout& layout, const std::vector<ListRow>& rows,
                  const std::vector<StoredRow>& old) {
    for (size_t i = 0; i < old.size(); ++i) {
        const int32_t n = layout.first + static_cast<int32_t>(i);
        for (size_t f = 0; f < layout.fields.size(); ++f) {
            const std::string name = layout.ValueName(n, f);
            if (i < rows.size()) {
                if (!registry.SaveText(schema::kStoreRoot, layout.key, name, rows[i].at(f))) return false;
            } else if (old[i][f] && !registry.Delete(schema::kStoreRoot, layout.key, name)) {
                return false;
            }
        }
    }
    return true;
}

void PutBack(Registry& registry, const ListLayout& layout, const std::vector<StoredRow>& old) {
    for (size_t i = 0; i < old.size(); ++i) {
        const int32_t n = layout.first + static_cast<int32_t>(i);
        for (size_t f = 0; f < layout.fields.size(); ++f) {
            const std::string name = layout.ValueName(n, f);
            if (old[i][f]) {
                registry.SaveText(schema::kStoreRoot, layout.key, name, *old[i][f]);
            } else {
                registry.Delete(schema::kStoreRoot, layout.key, name);
            }
        }
    }
}

}  // namespace

std::string ListLayout::ValueName(int32_t n, size_t field) const {
    return prefix + std::to_string(n) + fields.at(field);
}

bool RewriteList(Registry& registry, const ListLayout& layout, const std::vector<ListRow>& rows) {
    auto old = ReadOldRows(registry, layout, rows.size());
    if (!old) return false;
    if (WriteNewRows(registry, layout, rows, *old)) return true;
    PutBack(registry, layout, *old);
    return false;
}

}  // namespace velmora
