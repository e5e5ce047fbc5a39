// Doubly linked list of untyped pointers; items are owned, payloads are not.
#include <cstdlib>

#include "morvane/morvane-list.h"

extern "C" {

morvane_list *morvane_create_list(void) {
    // calloc zeroes first and last, which is the empty list. The answer is null when allocation
    // fails.
    return static_cast<morvane_list *>(std::calloc(1, sizeof(morvane_list)));
}

// Frees the items and the list but never the payloads they point to.
void morvane_list_free(morvane_list *list) {
    if (list == nullptr)
        return;
    morvane_list_item *item = list->first;
    while (item != nullptr) {
        morvane_list_item *next = item->next;
        std::free(item);
        item = next;
    }
    std::free(list);
}

// Appends at the tail in constant time. The same payload may be added more than once.
morvane_list_item *morvane_list_add(morvane_list *list, void *ptr) {
    if (list == nullptr)
        return nullptr;
    auto *item = static_cast<morvane_list_item *>(std::calloc(1, sizeof(morvane_list_item)));
    if (item == nullptr)
        return nullptr;
    item->ptr = ptr;
    if (list->last != nullptr) {
        item->prev = list->last;
        list->last->next = item;
    } else {
        list->first = item;
    }
    list->last = item;
    return item;
}

// The item must belong to this list: the links are rewired without any check.
uint8_t morvane_list_remove(morvane_list *list, morvane_list_item *item) {
    if (list == nullptr || item == nullptr)
        return 0;
    if (item->prev != nullptr)
        item->prev->next = item->next;
    if (item->next != nullptr)
        item->next->prev = item->prev;
    if (item == list->first)
        list->first = item->next;
    if (item == list->last)
        list->last = item->prev;
    std::free(item);
    return 1;
}

// Walks the whole list on every call.
uint32_t morvane_list_count(morvane_list *list) {
    if (list == nullptr)
        return 0;
    uint32_t count = 0;
    for (morvane_list_item *item = list->first; item != nullptr; item = item->next) ++count;
    return count;
}

// Returns the match nearest the head.
morvane_list_item *morvane_list_find(morvane_list *list, void *ptr) {
    if (list == nullptr)
        return nullptr;
    for (morvane_list_item *item = list->first; item != nullptr; item = item->next)
        if (item->ptr == ptr)
            return item;
    return nullptr;
}

uint8_t morvane_list_remove_ptr(morvane_list *list, void *ptr) {
    // Removes only the first item holding ptr. When none does, find gives null and the answer is
    // 0.
    return morvane_list_remove(list, morvane_list_find(list, ptr));
}

}  // extern "C"
