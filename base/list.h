// LIST: a growable array of untyped pointers it does not own.
//
// Items are appended at the end, read and replaced by index, and removed from
// any position with the rest closing up. Capacity doubles and never shrinks.
#pragma once

#include <cstdint>

#include "base/diag.h"

struct List {
    int32_t capacity;   // slots allocated, 2 after creation
    int32_t count;      // slots in use
    void** items;       // capacity slots, owned; the items themselves are not
};

extern Diagnostics list_diagnostics;   // "LIST error"

List* list_new();
int32_t list_push(List* list, void* item);   // returns the new count
void* list_get(const List* list, int32_t index);
void list_set(List* list, int32_t index, void* item);
void list_remove(List* list, int32_t index);
void list_set_count(List* list, int32_t count);
void list_destroy(List** list);
