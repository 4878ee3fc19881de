// ARRAY: a growable sequence of fixed-size elements stored by value.
//
// Elements are opaque byte records copied in and out byte by byte. The block
// grows by doubling and never shrinks; every new byte starts as 0.
#pragma once

#include <cstdint>

#include "base/diag.h"

struct Array {
    int32_t element_size;   // bytes per element, 4 after creation
    int32_t capacity;       // slots in the block, 2 after creation
    int32_t count;          // slots in use
    uint8_t* data;          // capacity * element_size bytes, owned
};

extern Diagnostics array_diagnostics;   // "ARRAY error"

Array* array_new();
void array_set_size(Array* array, int32_t element_size);
void array_push(Array* array, const void* element);
void array_get(const Array* array, void* destination, int32_t index);
void array_remove(Array* array, int32_t index);
void array_clear(Array* array);
void array_destroy(Array** array);
