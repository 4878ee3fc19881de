/*
 * Takes a growable array of fixed-size raw elements through its life, from creation and growth to
 * removal, clearing and destruction. Elements are passed by address and copied in and out, so the
 * element size must match the type pushed and has to be chosen first, because setting it empties
 * the array. Refused calls are recognised by the text that DiagCapture collects and by the array
 * staying as it was.
 */
#include "base/array.h"

#include <gtest/gtest.h>

#include "support/diag_capture.h"

namespace {

struct Position {
    int32_t x, y;
};

Array* position_array()
{
    Array* array = array_new();
    array_set_size(array, sizeof(Position));
    return array;
}

}  // namespace

TEST(Array, NewArrayHasTwoSlotsOfFourBytes)
{
    Array* array = array_new();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity, 2);
    EXPECT_EQ(array->element_size, 4);
    EXPECT_EQ(array->count, 0);
    array_destroy(&array);
}

TEST(Array, GrowsByDoublingAndKeepsPushOrder)
{
    Array* array = position_array();
    // A push that finds the array full doubles it first: the third goes from 2 to 4, the fifth
    // from 4 to 8.
    const int32_t expected_capacity[] = {2, 2, 4, 4, 8};
    for (int32_t i = 0; i < 5; i++) {
        Position p{i, -i * 10};
        array_push(array, &p);
        EXPECT_EQ(array->capacity, expected_capacity[i]) << "after push " << i + 1;
    }
    for (int32_t i = 0; i < 5; i++) {
        Position p{};
        array_get(array, &p, i);
        EXPECT_EQ(p.x, i);
        EXPECT_EQ(p.y, -i * 10);
    }
    array_destroy(&array);
}

TEST(Array, RemoveClosesTheGapInOrder)
{
    Array* array = position_array();
    for (int32_t i = 0; i < 5; i++) {
        Position p{i, i};
        array_push(array, &p);
    }
    array_remove(array, 1);
    ASSERT_EQ(array->count, 4);
    const int32_t left[] = {0, 2, 3, 4};
    for (int32_t i = 0; i < 4; i++) {
        Position p{};
        array_get(array, &p, i);
        EXPECT_EQ(p.x, left[i]);
    }
    array_remove(array, 3);   // the last index only shortens the array
    EXPECT_EQ(array->count, 3);
    array_destroy(&array);
}

TEST(Array, IndexOutsideTheElementsIsRefused)
{
    Array* array = position_array();
    Position p{7, 8};
    array_push(array, &p);
    // With one element stored, these are the nearest invalid indexes on either side.
    for (int32_t index : {-1, 1}) {
        DiagCapture diag(array_diagnostics);
        // The 99s show that a refused get leaves the caller's buffer alone.
        Position out{99, 99};
        array_get(array, &out, index);
        array_remove(array, index);
        EXPECT_EQ(diag.output(), "ARRAY error\nARRAY error\n");
        EXPECT_EQ(out.x, 99);
        EXPECT_EQ(array->count, 1);
    }
    array_destroy(&array);
}

TEST(Array, ClearKeepsCapacityAndZeroesUsedSlots)
{
    Array* array = position_array();
    for (int32_t i = 0; i < 5; i++) {
        Position p{i + 1, i + 1};
        array_push(array, &p);
    }
    array_clear(array);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->capacity, 8);
    // Five elements of 8 bytes had been used, so 40 bytes must read zero.
    for (int32_t i = 0; i < 5 * 8; i++) EXPECT_EQ(array->data[i], 0);
    for (int32_t i = 0; i < 8; i++) {
        Position p{i, i};
        array_push(array, &p);
    }
    EXPECT_EQ(array->capacity, 8);   // no growth until the old capacity is reached
    array_destroy(&array);
}

TEST(Array, SetSizeKeepsCapacityAndEmpties)
{
    Array* array = array_new();
    // The default element size of 4 fits an int32_t, so no size is set here. Nine pushes grow the
    // capacity 2, 4, 8, 16.
    for (int32_t i = 0; i < 9; i++) array_push(array, &i);
    ASSERT_EQ(array->capacity, 16);
    array_set_size(array, 8);
    // Capacity counts elements, not bytes: it stays 16 although each element is now twice as
    // large.
    EXPECT_EQ(array->capacity, 16);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->element_size, 8);
    array_destroy(&array);
}

TEST(Array, DestroyNullsTheOwnerAndRefusesTwice)
{
    Array* array = array_new();
    array_destroy(&array);
    EXPECT_EQ(array, nullptr);
    DiagCapture diag(array_diagnostics);
    // The first call set the pointer to null through its address, so this one is refused with a
    // single line.
    array_destroy(&array);
    EXPECT_EQ(diag.output(), "ARRAY error\n");
}
