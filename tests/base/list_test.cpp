/*
 * Checks how the pointer list grows, closes the gap after a removal, and refuses bad indexes and
 * counts with a diagnostic line. The stored pointers are addresses into a static array, so an
 * entry is recognised by its address and only the list itself needs freeing. Each test ends with
 * list_destroy, which takes the variable's address and leaves it null.
 */
#include "base/list.h"

#include <gtest/gtest.h>

#include "support/diag_capture.h"

namespace {
int items[16];
void* item(int i) { return &items[i]; }
}  // namespace

TEST(List, PushReturnsCountAndDoubles)
{
    List* list = list_new();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 2);
    // Storage doubles only when a push finds it full: the third push takes 2 to 4, the fifth 4 to
    // 8.
    const int32_t expected_capacity[] = {2, 2, 4, 4, 8};
    for (int32_t i = 0; i < 5; i++) {
        EXPECT_EQ(list_push(list, item(i)), i + 1);
        EXPECT_EQ(list->capacity, expected_capacity[i]);
    }
    list_destroy(&list);
    EXPECT_EQ(list, nullptr);
}

TEST(List, RemoveShiftsDownAndNullsTheOldLastSlot)
{
    List* list = list_new();
    for (int i = 0; i < 4; i++) list_push(list, item(i));
    list_remove(list, 1);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list_get(list, 0), item(0));
    EXPECT_EQ(list_get(list, 1), item(2));
    EXPECT_EQ(list_get(list, 2), item(3));
    // Slot 3 now lies past the count, where list_get would refuse it, so the array is read
    // directly.
    EXPECT_EQ(list->items[3], nullptr);
    list_destroy(&list);
}

TEST(List, IndexOutsideIsRefusedWithNull)
{
    List* list = list_new();
    list_push(list, item(0));
    // With one item, index 1 equals the count: the slot exists in the capacity of 2 but is still
    // outside.
    for (int32_t index : {-1, 1}) {
        DiagCapture diag(list_diagnostics);
        EXPECT_EQ(list_get(list, index), nullptr);
        list_set(list, index, item(5));
        list_remove(list, index);
        EXPECT_EQ(diag.output(), "LIST error\nLIST error\nLIST error\n");
    }
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list_get(list, 0), item(0));
    list_destroy(&list);
}

TEST(List, SetCountZeroEmptiesForReuse)
{
    List* list = list_new();
    for (int i = 0; i < 10; i++) list_push(list, item(i));
    list_set_count(list, 0);
    // Ten pushes doubled 2 up to 16, and emptying keeps that storage.
    EXPECT_EQ(list->capacity, 16);
    EXPECT_EQ(list->count, 0);
    list_push(list, item(15));
    EXPECT_EQ(list_get(list, 0), item(15));
    list_destroy(&list);
}

TEST(List, SetCountBeyondCapacityReallocatesExactly)
{
    List* list = list_new();
    list_set_count(list, 5);
    // Exactly 5, not the 8 that doubling would give.
    EXPECT_EQ(list->capacity, 5);
    EXPECT_EQ(list->count, 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(list_get(list, i), nullptr);
    DiagCapture diag(list_diagnostics);
    list_set_count(list, -1);
    EXPECT_EQ(diag.output(), "LIST error\n");
    EXPECT_EQ(list->count, 5);
    list_destroy(&list);
}

TEST(List, StoresTheSamePointerTwice)
{
    List* list = list_new();
    list_push(list, item(3));
    list_push(list, item(3));
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(list_get(list, 0), list_get(list, 1));
    list_destroy(&list);
}
