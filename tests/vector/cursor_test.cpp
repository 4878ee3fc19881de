/*
 * Checks a cursor that steps through a text of a given length, wraps at both ends, keeps a saved
 * position and reports bad input as diagnostics.
 */
#include "vector/cursor.h"

#include <gtest/gtest.h>

#include "support/diag_capture.h"

TEST(Cursor, NewWalksTheDefaultWord)
{
    Cursor* cursor = cursor_new();
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(cursor->text, "QUON");
    EXPECT_EQ(cursor->length, 4);
    EXPECT_EQ(cursor->step, 1);
    EXPECT_EQ(cursor->position, 0);
    cursor_free(&cursor);
    EXPECT_EQ(cursor, nullptr);
}

TEST(Cursor, AdvanceWrapsBothWays)
{
    // The result must lie in 0..length-1 whatever the sign of the step: 1 - 12 is -11, which wraps
    // to 9 in a length of 10. In the last row 2147483647 is 1 modulo 7, so position 6 moves on to
    // 0.
    struct Case {
        int32_t length, position, step, expected;
    } cases[] = {
        {10, 8, 5, 3}, {10, 1, -12, 9}, {10, 0, -10, 0}, {10, 9, 1, 0}, {10, 3, 0, 3}, {10, 2, -2, 0},
        {7, 6, 2147483647, 0},   // 6 + INT32_MAX is formed without overflow
    };
    for (const Case& c : cases) {
        Cursor* cursor = cursor_new();
        cursor_init(cursor, "0123456789", c.length, c.step);
        // Set after cursor_init, so that the row's own start position is the one that counts.
        cursor->position = c.position;
        cursor_advance(cursor);
        EXPECT_EQ(cursor->position, c.expected) << c.position << " + " << c.step;
        cursor_free(&cursor);
    }
}

TEST(Cursor, SaveAndRestore)
{
    Cursor* cursor = cursor_new();
    cursor->position = 2;
    cursor_save(cursor);
    cursor_advance(cursor);
    EXPECT_EQ(cursor->position, 3);
    cursor_restore(cursor);
    EXPECT_EQ(cursor->position, 2);
    cursor_free(&cursor);
}

TEST(Cursor, EmptyTextAndNullAreRefused)
{
    DiagCapture diag(cursor_diagnostics);
    Cursor* cursor = cursor_new();
    // A length of 0 leaves nothing to wrap by, so the position has to stay 0.
    cursor_init(cursor, "", 0, 1);
    cursor_advance(cursor);
    EXPECT_EQ(cursor->position, 0);
    cursor_free(&cursor);
    cursor_advance(nullptr);
    EXPECT_EQ(diag.output(), "CURSOR Error.\nCURSOR Error.\n");
}
