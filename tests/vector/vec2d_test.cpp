/*
 * Checks point arithmetic, fixed-point rotation, and the squared length at the limits of 32-bit
 * coordinates. It also covers allocation, freeing and the refusal of null.
 */
#include "vector/vec2d.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/diag_capture.h"

TEST(Vec2D, NewIsWhiteAtTheOrigin)
{
    Vec2D* p = vec2d_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 0);
    EXPECT_EQ(p->y, 0);
    EXPECT_EQ(p->colour, 0xFFFFFFu);
    vec2d_free(&p);
    EXPECT_EQ(p, nullptr);
}

TEST(Vec2D, Arithmetic)
{
    Vec2D p = {3, -4, 7};
    const Vec2D offset = {10, 20, 99};
    // The point changed is the second argument of add and sub but the first of mul; copy goes from
    // first to second.
    vec2d_add(&offset, &p);
    EXPECT_EQ(p.x, 13);
    EXPECT_EQ(p.y, 16);
    vec2d_sub(&offset, &p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -4);
    const Vec2D factors = {2, -3, 0};
    vec2d_mul(&p, &factors);
    EXPECT_EQ(p.x, 6);
    EXPECT_EQ(p.y, 12);
    EXPECT_EQ(p.colour, 7u);   // only copy changes the colour
    Vec2D q = {0, 0, 0};
    vec2d_copy(&p, &q);
    EXPECT_EQ(q.colour, 7u);
    EXPECT_TRUE(vec2d_equal(&p, &q));
    EXPECT_EQ(vec2d_length2(&p), 36 + 144);
}

TEST(Vec2D, Rotation)
{
    // Products are shifted down by 15 bits, so 100 * 32766 = 3276600 gives 99, while the same
    // product negated rounds down to -100.
    struct Case {
        Vec2D point;
        int32_t angle;
        int32_t x, y;
    } cases[] = {
        {{100, 0, 0}, 256, 0, 99},     // cs = 0, sn = 32766
        {{100, 0, 0}, 0, 100, 0},      // angle 0 is skipped, no shrink
        {{100, 0, 0}, 1024, 99, 0},    // a full turn still shrinks
        {{100, 0, 0}, 512, -100, 0},   // -3276600 >> 15 rounds down
        {{0, 100, 0}, 256, -100, 0},
        {{100, 0, 0}, -256, 0, -100},  // negative angles wrap through the mask
    };
    for (const Case& c : cases) {
        Vec2D p = c.point;
        vec2d_rotate(&p, c.angle);
        EXPECT_EQ(p.x, c.x) << c.angle;
        EXPECT_EQ(p.y, c.y) << c.angle;
    }
}

TEST(Vec2D, HugeCoordinatesWrapInsteadOfOverflowing)
{
    Vec2D p = {INT32_MAX, INT32_MIN, 0};
    vec2d_rotate(&p, 100);
    const Vec2D big = {INT32_MAX, INT32_MAX, 0};
    vec2d_mul(&p, &big);
    vec2d_add(&big, &p);
    Vec2D far = {INT32_MIN, INT32_MIN, 0};
    // Each square is 2^62; their sum, 2^63, is one more than int64_t can hold, so the result stops
    // at the maximum.
    EXPECT_EQ(vec2d_length2(&far), INT64_MAX);
    Vec2D edge = {INT32_MIN, INT32_MAX, 0};
    // 2^62 + (2^31 - 1)^2 = 2^63 - 2^32 + 1 still fits, so it must come out exact and not clamped.
    EXPECT_EQ(vec2d_length2(&edge), static_cast<int64_t>(INT32_MIN) * INT32_MIN +
                                        static_cast<int64_t>(INT32_MAX) * INT32_MAX);
}

TEST(Vec2D, NullIsRefused)
{
    DiagCapture diag(vec2d_diagnostics);
    Vec2D p = {1, 1, 0};
    vec2d_add(nullptr, &p);
    vec2d_rotate(nullptr, 3);
    // A squared length cannot be negative, so -1 is distinct from any real result.
    EXPECT_EQ(vec2d_length2(nullptr), -1);
    EXPECT_EQ(diag.output(), "VEC2D error\nVEC2D error\nVEC2D error\n");
    // The refused add left its other operand untouched.
    EXPECT_EQ(p.x, 1);
}
