/** @file
 * A doubly linked list of untyped pointers. The list owns its items, never
 * the payloads. Not synchronised: users lock around a shared list. */
#ifndef MORVANE_LIST_H
#define MORVANE_LIST_H

#include <stdint.h>

#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/** One item of a morvane_list. */
typedef struct morvane_list_item {
    void *ptr;                      /**< the payload */
    struct morvane_list_item *next; /**< the next item, or null */
    struct morvane_list_item *prev; /**< the previous item, or null */
} morvane_list_item;

/** A list: its first and last item. */
typedef struct morvane_list {
    morvane_list_item *first; /**< the first item, or null */
    morvane_list_item *last;  /**< the last item, or null */
} morvane_list;

/** @return a new empty list; free it with morvane_list_free. */
MORVANE_API morvane_list *morvane_create_list(void);
/** Frees the list and its items, not the payloads.
 * @param list the list, or null */
MORVANE_API void morvane_list_free(morvane_list *list);
/** Appends a payload.
 * @param list the list
 * @param ptr the payload
 * @return the new item */
MORVANE_API morvane_list_item *morvane_list_add(morvane_list *list, void *ptr);
/** Removes and frees one item.
 * @param list the list
 * @param item an item of the list
 * @return 1 when it was removed, 0 otherwise */
MORVANE_API uint8_t morvane_list_remove(morvane_list *list, morvane_list_item *item);
/** @param list the list, or null
 * @return the number of items; 0 for null */
MORVANE_API uint32_t morvane_list_count(morvane_list *list);
/** @param list the list, or null
 * @param ptr the payload to look for
 * @return the first item holding `ptr`, or null */
MORVANE_API morvane_list_item *morvane_list_find(morvane_list *list, void *ptr);
/** Removes the first item holding `ptr`.
 * @param list the list, or null
 * @param ptr the payload
 * @return 1 when an item was removed, 0 otherwise */
MORVANE_API uint8_t morvane_list_remove_ptr(morvane_list *list, void *ptr);

MORVANE_EXTERN_C_END

#endif
