#pragma once
// The web search box: the search engines in use with their menu, the current engine, the history of the
// last ten queries, and the search itself.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolbar/ModuleState.h"
#include "toolbar/ToolbarPorts.h"

namespace velmora::toolbar {

inline constexpr int32_t kHistorySize = 10;

// The query as it goes into an engine's address: what would change the meaning of the address (blank,
// '%', '&', '+', '#', '?', '=', ';', control characters and the characters an address may not hold) is
// percent-encoded; letters, digits, the other marks and characters beyond ASCII stay as typed.
std::string EncodeSearchQuery(std::string_view query);
// Where a search goes: the engine's address followed by the encoded query; without an address (no engine
// in use) the text typed is itself the address and goes as typed.
std::string SearchAddress(std::string_view engineUrl, std::string_view query);

class SearchBox {
  public:
    using Navigate = std::function<void(const std::string& url)>;

    SearchBox(RegistryStore& store, ToolbarView& view, ModuleState& state, Navigate navigate)
        : store_(store), view_(view), state_(state), navigate_(std::move(navigate)) {}

    // In Protected Mode: the store of the part of the user's registry the browser lets it write, where the
    // history and the current engine are kept (null: they last for this window only).
    void SetWriteableStore(RegistryStore* store) { writeable_ = store; }

    void LoadSearchEngines();
    void LoadSearchIndex();
    void LoadSearchHistory();
    // iSrchIndex becomes 1 when it was 0.
    void DoSearch(int16_t& iSrchIndex);
    void SetSearchIndex(int16_t index);
    void AddToHistory(const std::string& text);

    // Entries of the search menu, in order: "Search " + the engine's name.
    const std::vector<std::string>& SearchMenu() const { return m_searchMenu; }
    const std::vector<std::string>& SearchUrls() const { return m_searchUrls; }

  private:
    // Where the history and the current engine are: the store's key; in Protected Mode the browser's
    // writable part of the user's registry, and for a toolbar the store refuses, its own corner (each read
    // from the store's key until it exists). A null store: nowhere to write.
    struct StateLocation {
        RegistryStore* store;
        std::string key;
    };
    StateLocation State(bool writing);
    // The position of the text in the history, or -1.
    int32_t FindHistory(const std::string& text);

    RegistryStore& store_;
    ToolbarView& view_;
    ModuleState& state_;
    RegistryStore* writeable_ = nullptr;
    Navigate navigate_;
    std::vector<std::string> m_searchUrls{std::string()};
    std::vector<std::string> m_searchMenu;
    // The stored history has not been read whole (or not yet): this window does not write its own over it.
    bool historyIncomplete_ = true;
};

}  // namespace velmora::toolbar
