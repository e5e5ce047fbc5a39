/* A doubly linked list of untyped pointers. The list owns its items, never
 * the payloads. Not synchronised: users lock around a shared list. */
#ifndef MORVANE_LIST_H
#define MORVANE_LIST_H

#include <stdint.h>

#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

typedef struct morvane_list_item {
    void *ptr;
    struct morvane_list_item *next;
    struct morvane_list_item *prev;
} morvane_list_item;

typedef struct morvane_list {
    morvane_list_item *first;
    morvane_list_item *last;
} morvane_list;

MORVANE_API morvane_list *morvane_create_list(void);
MORVANE_API void morvane_list_free(morvane_list *list);
MORVANE_API morvane_list_item *morvane_list_add(morvane_list *list, void *ptr);
MORVANE_API uint8_t morvane_list_remove(morvane_list *list, morvane_list_item *item);
MORVANE_API uint32_t morvane_list_count(morvane_list *list);
MORVANE_API morvane_list_item *morvane_list_find(morvane_list *list, void *ptr);
MORVANE_API uint8_t morvane_list_remove_ptr(morvane_list *list, void *ptr);

MORVANE_EXTERN_C_END

#endif
