/*
 * Checks a segment through its two endpoints: their starting values, scaling, moving and turning,
 * cloning, drawing into a small image, and the refusal of null arguments.
 */
#include "vector/seg2d.h"

#include <gtest/gtest.h>

#include "support/diag_capture.h"

TEST(Seg2D, NewRunsFromOriginToOneOne)
{
    Seg2D* s = seg2d_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->a->x, 0);
    EXPECT_EQ(s->a->y, 0);
    EXPECT_EQ(s->b->x, 1);
    EXPECT_EQ(s->b->y, 1);
    EXPECT_EQ(s->a->colour, 0xFFFFFFu);
    EXPECT_EQ(s->b->colour, 0xFFFFFFu);
    seg2d_free(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(Seg2D, TransformsApplyToBothEnds)
{
    Seg2D* s = seg2d_new();
    *s->a = {1, 2, 5};
    *s->b = {3, 4, 6};
    const Vec2D factors = {2, 3, 0};
    const Vec2D offset = {10, 20, 0};
    // The order shows in the result: a goes from (1, 2) to (2, 6) by the factors, then to (12, 26)
    // by the offset. Translating first would give (22, 66).
    seg2d_scale(s, &factors);
    seg2d_translate(s, &offset);
    EXPECT_EQ(s->a->x, 12);
    EXPECT_EQ(s->a->y, 26);
    EXPECT_EQ(s->b->x, 16);
    EXPECT_EQ(s->b->y, 32);
    seg2d_rotate(s, 512);   // a half turn: about (-x, -y), one lower for the shrink
    EXPECT_EQ(s->a->x, -12);
    EXPECT_EQ(s->b->y, -32);
    Seg2D* clone = seg2d_clone(s);
    EXPECT_EQ(clone->b->x, s->b->x);
    EXPECT_EQ(clone->b->colour, 6u);
    // The clone has an endpoint record of its own, so moving one segment leaves the other where it
    // was.
    EXPECT_NE(clone->a, s->a);
    seg2d_free(&clone);
    seg2d_free(&s);
}

TEST(Seg2D, DrawsInTheFirstEndpointsColour)
{
    Image* image = img_new();
    img_resize(image, 8, 8);
    Seg2D* s = seg2d_new();
    *s->a = {0, 0, 0x112233};
    *s->b = {3, 1, 0x445566};
    seg2d_draw(s, image);
    // The walk has already stepped to row 1 at x = 1, so (1, 0) must keep the 0 of the fresh
    // image.
    const int32_t walk[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};
    for (const auto& p : walk) EXPECT_EQ(img_get_pixel(image, p[0], p[1]), 0x112233u);
    EXPECT_EQ(img_get_pixel(image, 1, 0), 0u);
    seg2d_free(&s);
    img_destroy(&image);
}

TEST(Seg2D, NullIsRefused)
{
    DiagCapture diag(seg2d_diagnostics);
    seg2d_draw(nullptr, nullptr);
    seg2d_copy(nullptr, nullptr);
    EXPECT_EQ(diag.output(), "SEG2D error\nSEG2D error\n");
}
