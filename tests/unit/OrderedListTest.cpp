/*
 * Checks two ordered lists, StringList and DistinctLongList, that share a 1-based Add, Item and
 * Remove interface. Items stay in insertion order and Items returns a copy. A bad position raises
 * AutomationError whose source names the list class. StringList keeps duplicates, while
 * DistinctLongList refuses them with error 457 and answers Contains; the last test checks Contains
 * after every Add and Remove for short and long lists.
 */
#include <gtest/gtest.h>

#include "engine/OrderedList.h"

namespace velmora::engine {
namespace {

TEST(StringList, AddsInOrderKeepsDuplicatesAndRemovesByPosition) {
    StringList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Items().empty());
    // Positions are 1-based, so after these five adds "a" sits at 1 and the second "b" at 4. The
    // empty string counts as an ordinary item.
    for (const char* s : {"a", "b", "c", "b", ""}) list.Add(s);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Item(1), "a");
    EXPECT_EQ(list.Item(4), "b");
    // Removing position 2 drops the first "b" and shifts later items down, so the former position
    // 5 ("") becomes 4, which the next Remove takes.
    list.Remove(2);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "c", "b", ""}));
    list.Remove(4);
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(StringList, ItemsIsASnapshot) {
    StringList list;
    list.Add("a");
    // items holds its own copy, so the later Add and Remove leave it at {"a"}.
    auto items = list.Items();
    list.Add("b");
    list.Remove(1);
    EXPECT_EQ(items, std::vector<std::string>{"a"});
}

TEST(OrderedLists, PositionErrorsCarryNumberAndClassName) {
    StringList strings;
    DistinctLongList longs;
    struct Case {
        int32_t index;
        int32_t itemError;
        int32_t removeError;
    } cases[] = {{0, 5, 9}, {3, 5, 9}, {-1, 5, 9}};
    for (int32_t v : {10, 20}) {
        strings.Add(std::to_string(v));
        longs.Add(v);
    }
    for (const Case& c : cases) {
        try {
            strings.Item(c.index);
            ADD_FAILURE();
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.Number(), c.itemError);
            EXPECT_EQ(e.Source(), "StringList");
        }
        try {
            longs.Remove(c.index);
            ADD_FAILURE();
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.Number(), c.removeError);
            EXPECT_EQ(e.Source(), "DistinctLongList");
            EXPECT_EQ(e.Description(), "Subscript out of range");
        }
    }
    // The failed Removes left both items in place.
    EXPECT_EQ(longs.Count(), 2);
    StringList empty;
    // Position 1 is out of range on an empty list as well.
    EXPECT_THROW(empty.Remove(1), AutomationError);
}

TEST(OrderedLists, RemovingTheOnlyElementEmptiesTheListWhichThenAcceptsMore) {
    DistinctLongList list;
    list.Add(7);
    list.Remove(1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.Items().empty());
    // Once removed, 7 no longer counts as a duplicate.
    list.Add(7);
    EXPECT_EQ(list.Items(), std::vector<int32_t>{7});
}

TEST(DistinctLongList, RejectsADuplicateAndStaysUnchanged) {
    DistinctLongList list;
    list.Add(1);
    list.Add(-5);
    try {
        list.Add(-5);
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), 457);
        EXPECT_EQ(e.Source(), "DistinctLongList");
        EXPECT_EQ(e.Description(), "This key is already associated with an element of this collection");
    }
    // The refused Add leaves both order and membership as they were.
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{1, -5}));
    EXPECT_TRUE(list.Contains(-5));
    EXPECT_FALSE(list.Contains(2));
}

TEST(DistinctLongList, RemovesAMiddleElementAsTheStringListDoes) {
    DistinctLongList list;
    for (int32_t v : {1, 2, 3}) list.Add(v);
    list.Remove(2);
    EXPECT_EQ(list.Items(), (std::vector<int32_t>{1, 3}));
    list.Add(2);  // a removed value may come back
    EXPECT_EQ(list.Item(3), 2);
}

}  // namespace
}  // namespace velmora::engine

namespace velmora::engine {
namespace {

// Long lists answer membership from an index; it must follow every Add and Remove in both sizes.
TEST(DistinctLongListIndexTest, MembershipFollowsAddAndRemoveInShortAndLongLists) {
    for (int32_t size : {3, 24, 25, 1000}) {
        DistinctLongList list;
        // Values run -50, -43, -36 and on in steps of 7, so -50 is first, (size-1)*7-50 is last
        // and -49 never occurs.
        for (int32_t i = 0; i < size; ++i) list.Add(i * 7 - 50);
        EXPECT_TRUE(list.Contains(-50)) << size;
        EXPECT_TRUE(list.Contains((size - 1) * 7 - 50)) << size;
        EXPECT_FALSE(list.Contains(-49)) << size;
        EXPECT_THROW(list.Add(-50), AutomationError) << size;
        EXPECT_EQ(list.Count(), size);

        // For size 3 the middle position is (3+1)/2 = 2, holding -43; for size 1000 it is position
        // 500.
        const int32_t middle = list.Item((size + 1) / 2);
        list.Remove((size + 1) / 2);
        EXPECT_FALSE(list.Contains(middle)) << size;
        EXPECT_EQ(list.Count(), size - 1);
        list.Add(middle);  // allowed again, now last
        EXPECT_EQ(list.Item(list.Count()), middle) << size;
        // After the removal and re-add Count is back to size, so size+1 is one past the end.
        EXPECT_THROW(list.Remove(size + 1), AutomationError) << size;
        while (list.Count() > 0) list.Remove(1);
        // Emptying the list one position at a time must clear membership as well.
        EXPECT_FALSE(list.Contains(middle)) << size;
    }
}

}  // namespace
}  // namespace velmora::engine
