#pragma once
// The one-based ordered list behind StringList and DistinctLongList: one design, one set of errors.
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "shared/AutomationError.h"

namespace velmora::engine {

template <typename T>
class OrderedList {
  public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

    void Remove(int32_t Index) {
        if (Index < 1 || Index > Count()) throw AutomationError(kSubscriptOutOfRange, source());
        items_.erase(items_.begin() + (Index - 1));
        if (items_.empty()) items_.shrink_to_fit();  // an empty list holds no storage
    }

    const T& Item(int32_t Index) const {
        if (Index < 1 || Index > Count()) throw AutomationError(kInvalidProcedureCall, source());
        return items_[Index - 1];
    }

    // A copy, element 1 first; later changes to the list do not reach it.
    std::vector<T> Items() const { return items_; }
    // The elements in place, element 1 first, for reading without a copy; valid until the list changes.
    const std::vector<T>& View() const { return items_; }

  protected:
    // The source names the list in its errors; a fixed text, kept by reference.
    explicit OrderedList(std::string_view source) : source_(source) {}

    // A failure to grow is not reported: the list stays as it was.
    void Append(T value) {
        try {
            items_.push_back(std::move(value));
        } catch (const std::bad_alloc&) {
        }
    }
    const std::vector<T>& items() const { return items_; }
    std::string source() const { return std::string(source_); }

  private:
    std::string_view source_;
    std::vector<T> items_;
};

class StringList : public OrderedList<std::string> {
  public:
    StringList();
    void Add(std::string RHS) { Append(std::move(RHS)); }
};

// Membership is constant time once the list is long (a tick tests every frame against the known list);
// short lists are searched in place, which is faster for them.
class DistinctLongList : public OrderedList<int32_t> {
  public:
    DistinctLongList();
    bool Contains(int32_t value) const;
    // Error 457 when the value is already in the list; the list is then unchanged.
    void Add(int32_t RHS);
    // Add without the error, for callers that skip values already listed: false when it was there.
    bool AddIfMissing(int32_t value);
    void Remove(int32_t Index);

  private:
    static constexpr int32_t kIndexFrom = 24;

    void Index(int32_t value);

    bool indexed_ = false;
    std::unordered_set<int32_t> index_;
};

}  // namespace velmora::engine
