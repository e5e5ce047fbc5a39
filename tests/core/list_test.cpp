/*
 * Tests the doubly linked list of untyped payload pointers: create, add, count, find, remove by
 * item or by payload, and free. Null lists are tolerated by every call. After each removal the
 * chain is walked both ways to check the links. Each list is owned by a unique_ptr, so it is freed
 * even when an ASSERT ends a test early.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "morvane/morvane-list.h"

namespace {

// Lets unique_ptr call morvane_list_free on every exit path of a test.
struct ListDeleter {
    void operator()(morvane_list *list) const { morvane_list_free(list); }
};
using ListPtr = std::unique_ptr<morvane_list, ListDeleter>;

std::vector<void *> payloads(morvane_list *list) {
    std::vector<void *> out;
    // Follows the next links from first, so the result is the forward order of payloads.
    for (auto *item = list->first; item != nullptr; item = item->next) out.push_back(item->ptr);
    return out;
}

// Walks the chain backwards and checks both directions agree.
void expect_consistent(morvane_list *list) {
    std::vector<void *> backwards;
    // Inserting at the front rebuilds the forward order from the prev links, so a broken prev link
    // shows as a mismatch with payloads().
    for (auto *item = list->last; item != nullptr; item = item->prev)
        backwards.insert(backwards.begin(), item->ptr);
    EXPECT_EQ(payloads(list), backwards);
    if (list->first != nullptr) {
        EXPECT_EQ(list->first->prev, nullptr);
    }
    if (list->last != nullptr) {
        EXPECT_EQ(list->last->next, nullptr);
    }
}

// Only the addresses of these globals matter: they serve as three distinct payloads.
int a, b, c;

TEST(List, NewListIsEmpty) {
    ListPtr list(morvane_create_list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->first, nullptr);
    EXPECT_EQ(list->last, nullptr);
    EXPECT_EQ(morvane_list_count(list.get()), 0u);
}

TEST(List, NullListIsHarmless) {
    EXPECT_EQ(morvane_list_add(nullptr, &a), nullptr);
    EXPECT_EQ(morvane_list_count(nullptr), 0u);
    EXPECT_EQ(morvane_list_find(nullptr, &a), nullptr);
    EXPECT_EQ(morvane_list_remove(nullptr, nullptr), 0);
    EXPECT_EQ(morvane_list_remove_ptr(nullptr, &a), 0);
    morvane_list_free(nullptr);
}

// name becomes the test's suffix, remove_index selects one of the three added items, and remaining
// is the expected forward order afterwards.
struct RemoveCase {
    const char *name;
    int remove_index;
    std::vector<void *> remaining;
};

class ListRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(ListRemove, KeepsChainConsistent) {
    ListPtr list(morvane_create_list());
    std::vector<morvane_list_item *> items = {morvane_list_add(list.get(), &a),
                                              morvane_list_add(list.get(), &b),
                                              morvane_list_add(list.get(), &c)};
    // Removing by item handle returns 1; each case removes the first, middle or last position.
    EXPECT_EQ(morvane_list_remove(list.get(), items[GetParam().remove_index]), 1);
    EXPECT_EQ(payloads(list.get()), GetParam().remaining);
    expect_consistent(list.get());
}

INSTANTIATE_TEST_SUITE_P(Positions, ListRemove,
                         ::testing::Values(RemoveCase{"first", 0, {&b, &c}},
                                           RemoveCase{"middle", 1, {&a, &c}},
                                           RemoveCase{"last", 2, {&a, &b}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(List, RemovingTheOnlyItemEmptiesTheList) {
    ListPtr list(morvane_create_list());
    morvane_list_item *item = morvane_list_add(list.get(), &a);
    EXPECT_EQ(morvane_list_remove(list.get(), item), 1);
    EXPECT_EQ(list->first, nullptr);
    EXPECT_EQ(list->last, nullptr);
    EXPECT_EQ(morvane_list_count(list.get()), 0u);
}

// Adding the same payload twice creates two items. find and remove_ptr both match the earliest
// one, and remove_ptr returns 0 when no item holds the payload.
TEST(List, DuplicatePayloadsAreSeparateItemsAndRemovePtrTakesTheFirst) {
    ListPtr list(morvane_create_list());
    morvane_list_item *first = morvane_list_add(list.get(), &a);
    morvane_list_add(list.get(), &b);
    morvane_list_item *second = morvane_list_add(list.get(), &a);
    EXPECT_EQ(morvane_list_count(list.get()), 3u);
    EXPECT_EQ(morvane_list_find(list.get(), &a), first);
    EXPECT_EQ(morvane_list_remove_ptr(list.get(), &a), 1);
    EXPECT_EQ(payloads(list.get()), (std::vector<void *>{&b, &a}));
    EXPECT_EQ(morvane_list_find(list.get(), &a), second);
    EXPECT_EQ(morvane_list_remove_ptr(list.get(), &c), 0);
    expect_consistent(list.get());
}

}  // namespace
