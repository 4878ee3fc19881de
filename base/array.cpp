/*
 * Keeps equal-sized records side by side in one heap block and copies them in and out by value.
 * The element size belongs before the first push, because setting it discards what is stored. A
 * refused push, get or remove reports through array_error and returns no status, so the caller can
 * tell only from an unchanged count or destination.
 */
#include "base/array.h"

#include <cstdlib>
#include <cstring>

Diagnostics array_diagnostics = {"ARRAY error", false};

static void array_error() { diag_report(array_diagnostics); }

static bool array_usable(const Array* array)
{
    return array && array->data && array->capacity >= 1;
}

Array* array_new()
{
    Array* array = static_cast<Array*>(std::calloc(1, sizeof(Array)));
    if (!array) {
        array_error();
        return nullptr;
    }
    // Two slots of four bytes, which must agree with the element_size and capacity set below.
    array->data = static_cast<uint8_t*>(std::calloc(2, 4));
    if (!array->data) {
        std::free(array);
        array_error();
        return nullptr;
    }
    array->element_size = 4;
    array->capacity = 2;
    return array;
}

void array_set_size(Array* array, int32_t element_size)
{
    if (!array || element_size < 1) {
        array_error();
        return;
    }
    std::free(array->data);
    // The old block is gone even if the new one cannot be had: the array then
    // refuses everything until a later set_size succeeds.
    array->data = static_cast<uint8_t*>(
        std::calloc(static_cast<size_t>(array->capacity), static_cast<size_t>(element_size)));
    if (!array->data) {
        array_error();
        return;
    }
    // Set only once the new block exists; capacity stays, so 8 slots of 12-byte elements take 96
    // bytes.
    array->element_size = element_size;
    array->count = 0;
}

void array_push(Array* array, const void* element)
{
    if (!array_usable(array) || !element) {
        array_error();
        return;
    }
    const size_t size = static_cast<size_t>(array->element_size);
    // A full block of 2 slots becomes 4. The old block is freed only after the copy, so a failed
    // allocation leaves the stored elements in place.
    if (array->count == array->capacity) {
        uint8_t* grown = static_cast<uint8_t*>(
            std::calloc(2 * static_cast<size_t>(array->capacity), size));
        if (!grown) {
            array_error();
            return;
        }
        std::memcpy(grown, array->data, static_cast<size_t>(array->count) * size);
        std::free(array->data);
        array->data = grown;
        array->capacity *= 2;
    }
    std::memcpy(array->data + static_cast<size_t>(array->count) * size, element, size);
    array->count++;
}

void array_get(const Array* array, void* destination, int32_t index)
{
    if (!array_usable(array) || !destination || index < 0 || index >= array->count) {
        array_error();
        return;
    }
    const size_t size = static_cast<size_t>(array->element_size);
    std::memcpy(destination, array->data + static_cast<size_t>(index) * size, size);
}

void array_remove(Array* array, int32_t index)
{
    if (!array_usable(array) || index < 0 || index >= array->count) {
        array_error();
        return;
    }
    const size_t size = static_cast<size_t>(array->element_size);
    uint8_t* slot = array->data + static_cast<size_t>(index) * size;
    // Closes the gap and keeps the order: removing index 1 of 4 moves two elements down, removing
    // the last moves none.
    std::memmove(slot, slot + size, static_cast<size_t>(array->count - 1 - index) * size);
    array->count--;
}

void array_clear(Array* array)
{
    if (!array_usable(array)) {
        array_error();
        return;
    }
    std::memset(array->data, 0,
                static_cast<size_t>(array->count) * static_cast<size_t>(array->element_size));
    // The block and its capacity stay for the next pushes.
    array->count = 0;
}

void array_destroy(Array** array)
{
    if (!array || !*array) {
        array_error();
        return;
    }
    std::free((*array)->data);
    std::free(*array);
    *array = nullptr;
}
