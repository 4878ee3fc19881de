/*
 * Keeps an ordered array of pointers without ever following or freeing them; only the array and
 * the List record are its own. Pushing doubles a full array, while list_set_count sets the length
 * directly. Both grow through list_reallocate.
 */
#include "base/list.h"

#include <cstdlib>
#include <cstring>

Diagnostics list_diagnostics = {"LIST error", false};

static void list_error() { diag_report(list_diagnostics); }

// Moves the items in use into a zeroed array of `slots` pointers.
static bool list_reallocate(List* list, int32_t slots)
{
    void** items = static_cast<void**>(std::calloc(static_cast<size_t>(slots), sizeof(void*)));
    // Nothing has changed yet, so a failed growth leaves the list as it was.
    if (!items) return false;
    if (list->count > 0)
        std::memcpy(items, list->items, static_cast<size_t>(list->count) * sizeof(void*));
    std::free(list->items);
    list->items = items;
    list->capacity = slots;
    return true;
}

List* list_new()
{
    List* list = static_cast<List*>(std::calloc(1, sizeof(List)));
    // The zeroed record has count 0 and null items, so list_reallocate copies nothing and frees
    // null.
    if (!list || !list_reallocate(list, 2)) {
        std::free(list);
        list_error();
        return nullptr;
    }
    return list;
}

int32_t list_push(List* list, void* item)
{
    if (!list || !list->items) {
        list_error();
        return 0;
    }
    if (list->count == list->capacity && !list_reallocate(list, 2 * list->capacity)) {
        list_error();
        // The unchanged count is the caller's sign that the item was not added.
        return list->count;
    }
    list->items[list->count++] = item;
    return list->count;
}

void* list_get(const List* list, int32_t index)
{
    if (!list || index < 0 || index >= list->count) {
        list_error();
        return nullptr;
    }
    return list->items[index];
}

void list_set(List* list, int32_t index, void* item)
{
    if (!list || index < 0 || index >= list->count) {
        list_error();
        return;
    }
    list->items[index] = item;
}

void list_remove(List* list, int32_t index)
{
    if (!list || index < 0 || index >= list->count) {
        list_error();
        return;
    }
    // Later items move down one place in order: removing index 0 of 3 moves two pointers.
    std::memmove(list->items + index, list->items + index + 1,
                 static_cast<size_t>(list->count - 1 - index) * sizeof(void*));
    list->count--;
    list->items[list->count] = nullptr;
}

void list_set_count(List* list, int32_t count)
{
    if (!list || count < 0) {
        list_error();
        return;
    }
    // Growing goes to exactly `count` slots, not to a doubling.
    if (count > list->capacity && !list_reallocate(list, count)) {
        list_error();
        return;
    }
    // Shrinking only lowers the count; the array keeps its capacity.
    list->count = count;
}

void list_destroy(List** list)
{
    if (!list || !*list) {
        list_error();
        return;
    }
    std::free((*list)->items);
    std::free(*list);
    *list = nullptr;
}
