// Taking items out of a morvane_list while walking it.
#pragma once

#include <cstring>

#include "morvane/morvane-list.h"

namespace morvane::standalone {

// Walks `list` in order; each payload for which `take` answers true leaves
// the list and goes to `taken`. The caller holds the list's lock.
template <typename T, typename Take, typename Taken>
void remove_if(morvane_list *list, Take take, Taken taken) {
    morvane_list_item *item = list->first;
    while (item != nullptr) {
        morvane_list_item *next = item->next;
        auto *payload = static_cast<T *>(item->ptr);
        if (take(payload)) {
            morvane_list_remove(list, item);
            taken(payload);
        }
        item = next;
    }
}

inline bool same_text(const char *a, const char *b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace morvane::standalone
