#include "toolbar/SearchBox.h"

#include "shared/Conversions.h"
#include "shared/Registry.h"
#include "shared/Schema.h"
#include "shared/StoredList.h"
#include "shared/StringUtil.h"
#include "shared/Texts.h"
#include "toolbar/ToolbarTexts.h"

namespace velmora::toolbar {
namespace {

const std::string kSearch(schema::kSearchKey);

const std::string kLowIntegritySearch(schema::kLowIntegritySearchKey);

const ListLayout kHistoryList{kSearch, std::string(schema::kLastSearch), 0, {""}, 0};

// Characters an address may hold in its query without changing its meaning: RFC 3986's unreserved ones
// and the marks that are only data in a query. '&', '+', '=', ';' and '?' are left out, since a search
// engine reads them as separators or as a blank. Bytes beyond ASCII are those of UTF-8 text, and
// percent-encoded UTF-8 is what search engines expect.
bool KeptInQuery(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$'()*,/:@").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string EncodeSearchQuery(std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(query.size());
    for (const char ch : query) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInQuery(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

std::string SearchAddress(std::string_view engineUrl, std::string_view query) {
    if (engineUrl.empty()) return std::string(query);
    return std::string(engineUrl) + EncodeSearchQuery(query);
}

SearchBox::StateLocation SearchBox::State(bool writing) {
    if (state_.m_protectedMode) {
        if (writing) return {writeable_, kSearch};
        StoreStatus status = StoreStatus::Missing;
        if (writeable_ != nullptr) writeable_->OpenKey(schema::kStoreRoot, kSearch, KeyAccess::Read, status);
        return {status == StoreStatus::Missing ? &store_ : writeable_, kSearch};
    }
    if (!state_.m_storeRefused) return {&store_, kSearch};
    if (writing) return {&store_, kLowIntegritySearch};
    StoreStatus status = StoreStatus::Failed;
    store_.OpenKey(schema::kStoreRoot, kLowIntegritySearch, KeyAccess::Read, status);
    return {&store_, status == StoreStatus::Missing ? kSearch : kLowIntegritySearch};
}

void SearchBox::LoadSearchEngines() {
    Registry registry(store_);
    m_searchUrls = {std::string()};
    // A missing URL or Name of an engine in use keeps the text read for the previous one.
    SettingValue url{std::string()};
    SettingValue name{std::string()};
    size_t count = 0;
    try {
        for (int32_t n = 1;; ++n) {
            SettingValue use;
            if (!registry.Read(schema::kStoreRoot, kSearch, schema::RowValueName(n, schema::kSuffixUse), use))
                break;
            if (!use.IsText() || use.AsText() != velmora::texts::kTrue) continue;
            registry.Read(schema::kStoreRoot, kSearch, schema::RowValueName(n, schema::kSuffixUrl), url);
            const bool nameRead = registry.Read(schema::kStoreRoot, kSearch,
                                                schema::RowValueName(n, schema::kSuffixName), name);
            m_searchUrls.resize(count + 1);
            m_searchUrls[count] = url.Text();
            m_searchMenu.push_back(std::string(texts::kSearchEntryPrefix) + name.Text());
            ++count;
            if (!nameRead) break;
        }
    } catch (...) {
        m_searchUrls = {std::string()};  // the entries already in the menu stay
    }
}

void SearchBox::LoadSearchIndex() {
    try {
        const StateLocation where = State(false);
        Registry registry(*where.store);
        SettingValue text;
        if (!registry.Read(schema::kStoreRoot, where.key, std::string(schema::kLastSearchIndex), text))
            return;
        if (text.IsEmpty() || (text.IsText() && text.AsText().empty())) {
            state_.m_searchIndex = -1;
            return;
        }
        state_.m_searchIndex = ToInteger(text);
        const int32_t index = state_.m_searchIndex;
        if (index >= 1 && index <= static_cast<int32_t>(m_searchMenu.size())) {
            view_.SetSearchTooltip(m_searchMenu[index - 1]);
        }
    } catch (...) {
        // an unusable stored index leaves the current one
    }
}

void SearchBox::LoadSearchHistory() {
    const StateLocation where = State(false);
    Registry registry(*where.store);
    historyIncomplete_ = true;  // until its end has been seen
    const std::string& key = where.key;
    // The history holds ten distinct queries; a damaged store's repeats and entries beyond the tenth go
    // with the next search, which rewrites it.
    for (int32_t i = 0; view_.HistoryCount() < kHistorySize; ++i) {
        SettingValue entry;
        const StoreStatus status =
            registry.ReadStatus(schema::kStoreRoot, key, kHistoryList.ValueName(i, 0), entry);
        if (status != StoreStatus::Done) {
            historyIncomplete_ = status == StoreStatus::Failed;
            return;
        }
        const std::string text = entry.Text();
        if (FindHistory(text) < 0) view_.InsertHistory(view_.HistoryCount(), text);
    }
    historyIncomplete_ = false;
}

int32_t SearchBox::FindHistory(const std::string& text) {
    // Compared as the list holds it: up to a NUL, letter case counting.
    const std::string_view shown = UpToNul(text);
    for (int32_t i = 0; i < view_.HistoryCount(); ++i) {
        if (view_.HistoryItem(i) == shown) return i;
    }
    return -1;
}

void SearchBox::DoSearch(int16_t& iSrchIndex) {
    if (iSrchIndex == 0) iSrchIndex = 1;
    std::string query;
    try {
        query = view_.SearchText();
        if (iSrchIndex >= 1 && iSrchIndex <= static_cast<int32_t>(m_searchUrls.size())) {
            navigate_(SearchAddress(m_searchUrls[iSrchIndex - 1], query));
        }
    } catch (...) {
    }
    try {
        SetSearchIndex(iSrchIndex);
    } catch (...) {
    }
    try {
        if (view_.HistorySelection() < 0 && !query.empty()) AddToHistory(query);
    } catch (...) {
    }
}

void SearchBox::SetSearchIndex(int16_t index) {
    try {
        const StateLocation where = State(true);
        if (where.store != nullptr) {
            Registry registry(*where.store);
            registry.SaveText(schema::kStoreRoot, where.key, std::string(schema::kLastSearchIndex),
                              std::to_string(index));
        }
    } catch (...) {
    }
    state_.m_searchIndex = index;
    if (index >= 1 && index <= static_cast<int32_t>(m_searchMenu.size()))
        view_.SetSearchTooltip(m_searchMenu[index - 1]);
}

void SearchBox::AddToHistory(const std::string& text) {
    // The query moves to the top; an older copy goes first, so that a repeated query never pushes the
    // oldest entry out.
    for (int32_t i = view_.HistoryCount() - 1; i >= 0; --i) {
        if (view_.HistoryItem(i) == text) view_.RemoveHistory(i);
    }
    view_.InsertHistory(0, text);
    while (view_.HistoryCount() > kHistorySize) view_.RemoveHistory(view_.HistoryCount() - 1);

    // A history that could not be read whole is not written over the stored one, whose older entries
    // this window never got.
    if (historyIncomplete_) return;
    const StateLocation where = State(true);
    if (where.store == nullptr) return;
    std::vector<ListRow> rows;
    for (int32_t i = 0; i < view_.HistoryCount(); ++i) rows.push_back({view_.HistoryItem(i)});
    Registry registry(*where.store);
    ListLayout layout = kHistoryList;
    layout.key = where.key;
    RewriteList(registry, layout, rows);
}

}  // namespace velmora::toolbar
