/*
 * Checks a 2D line object: how its point list and farthest-point index grow as segments are added,
 * what baking, colouring, copying and cloning change, and which pixels a draw leaves. Small
 * helpers build segments, reach a point by index and count lit pixels. An added segment belongs to
 * its object, so the tests free only the objects, lists and images. Drawing is checked both
 * against pixels worked out by hand and against the single segment operations applied in turn.
 */
#include "vector/obj2d.h"

#include <gtest/gtest.h>

#include <random>

#include "support/diag_capture.h"

namespace {

// The caller owns the segment until obj2d_add_segment takes it over. Both endpoints get the same
// colour.
Seg2D* segment(int32_t ax, int32_t ay, int32_t bx, int32_t by, uint32_t colour = 0xFFFFFF)
{
    Seg2D* s = seg2d_new();
    *s->a = {ax, ay, colour};
    *s->b = {bx, by, colour};
    return s;
}

// Points lie in the order they were added, a before b, so segment k has points 2k and 2k + 1. The
// index is not checked here.
Vec2D* point(const Obj2D* o, int32_t i) { return static_cast<Vec2D*>(o->points->items[i]); }

// Pixels of the image that are not black.
int32_t lit(const Image* image)
{
    int32_t n = 0;
    // A line drawn in colour 0 would not be counted.
    for (size_t i = 0; i < img_pixel_count(image); i++) n += image->pixels[i] != 0;
    return n;
}

}  // namespace

TEST(Obj2D, NewHasTheCreationValues)
{
    Obj2D* o = obj2d_new();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->position->x, 0);
    EXPECT_EQ(o->position->y, 0);
    EXPECT_EQ(o->size->x, 16);
    EXPECT_EQ(o->size->y, 16);
    EXPECT_EQ(o->scale->x, 1);
    EXPECT_EQ(o->scale->y, 1);
    EXPECT_EQ(o->angle, 0);
    EXPECT_EQ(o->colour, 0u);
    // The field is an index into the points, where 0 is a real point, so an empty object holds -1.
    EXPECT_EQ(o->farthest, -1);
    EXPECT_EQ(o->points->count, 0);
    EXPECT_EQ(o->name, nullptr);
    obj2d_free(&o);
    EXPECT_EQ(o, nullptr);
}

TEST(Obj2D, AddSegmentSharesPointsAndTiesKeepTheEarlierFarthest)
{
    Obj2D* o = obj2d_new();
    Seg2D* first = segment(0, 0, 3, 4);
    obj2d_add_segment(o, first);
    // The end (3, 4) has the squared distance 9 + 16 = 25 from the origin and stands at index 1.
    EXPECT_EQ(o->farthest, 1);
    obj2d_add_segment(o, segment(0, 0, 5, 0));   // 25 again: no change
    EXPECT_EQ(o->farthest, 1);
    obj2d_add_segment(o, segment(0, 0, 0, 6));   // 36
    // The third segment's second point: 2 * 2 + 1.
    EXPECT_EQ(o->farthest, 5);
    ASSERT_EQ(o->points->count, 6);
    EXPECT_EQ(point(o, 0), first->a);
    EXPECT_EQ(point(o, 1), first->b);
    point(o, 1)->x = 9;   // a point is the segment's endpoint itself
    EXPECT_EQ(first->b->x, 9);
    obj2d_free(&o);
}

TEST(Obj2D, AddSegmentWithoutObjectDropsIt)
{
    DiagCapture diag(obj2d_diagnostics);
    obj2d_add_segment(nullptr, segment(0, 0, 1, 1));   // freed: the leak checker would see it otherwise
    EXPECT_EQ(diag.output(), "OBJ2D error\n");
}

TEST(Obj2D, BakePositionMovesThePointsNotThePosition)
{
    Obj2D* o = obj2d_new();
    obj2d_add_segment(o, segment(0, 0, 7, 7));
    *o->position = {-4, -4, 0};
    obj2d_bake_position(o);
    EXPECT_EQ(point(o, 0)->x, -4);
    EXPECT_EQ(point(o, 0)->y, -4);
    EXPECT_EQ(point(o, 1)->x, 3);
    EXPECT_EQ(point(o, 1)->y, 3);
    // The position stays set, so a draw after baking would add it a second time unless the caller
    // resets it.
    EXPECT_EQ(o->position->x, -4);
    EXPECT_EQ(o->position->y, -4);
    obj2d_free(&o);
}

TEST(Obj2D, SetColourReachesEveryPoint)
{
    Obj2D* o = obj2d_new();
    // Two different starting colours, so that a segment left out by the call would show.
    obj2d_add_segment(o, segment(0, 0, 1, 1, 1));
    obj2d_add_segment(o, segment(2, 2, 3, 3, 2));
    obj2d_set_colour(o, 0x123456);
    EXPECT_EQ(o->colour, 0x123456u);
    for (int32_t i = 0; i < 4; i++) EXPECT_EQ(point(o, i)->colour, 0x123456u) << i;
    obj2d_free(&o);
}

TEST(Obj2D, CopyStateNeedsEqualPointCounts)
{
    Obj2D* four = obj2d_new();
    Obj2D* six = obj2d_new();
    for (int i = 0; i < 2; i++) obj2d_add_segment(four, segment(1, 1, 2, 2));
    for (int i = 0; i < 3; i++) obj2d_add_segment(six, segment(5, 5, 6, 6));
    four->angle = 100;
    *four->position = {7, 7, 0};
    // Four points against six: the copy is refused as a whole, so neither the state nor the points
    // of the target may change.
    obj2d_copy_state(four, six);
    EXPECT_EQ(six->angle, 0);
    EXPECT_EQ(six->position->x, 0);
    EXPECT_EQ(point(six, 0)->x, 5);
    obj2d_free(&four);
    obj2d_free(&six);
}

TEST(Obj2D, CloneCopiesPointsAndStateAndSharesTexts)
{
    // Each s takes the four coordinates of one segment, so this object has four points. The
    // returned list owns it.
    List* parsed = obj2d_parse_text("{ name star\n s 1 2 3 4 s 5 6 7 8 }\n");
    Obj2D* source = static_cast<Obj2D*>(parsed->items[0]);
    source->angle = 12;
    *source->scale = {2, 3, 0};
    obj2d_set_colour(source, 0xABCDEF);
    Obj2D* clone = obj2d_clone(source);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->points->count, 4);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(point(clone, i)->x, point(source, i)->x);
        EXPECT_EQ(point(clone, i)->y, point(source, i)->y);
        EXPECT_EQ(point(clone, i)->colour, 0xABCDEFu);
        // Equal values but separate memory: moving the clone's points must not move the source's.
        EXPECT_NE(point(clone, i), point(source, i));
    }
    EXPECT_EQ(clone->angle, 12);
    EXPECT_EQ(clone->scale->y, 3);
    EXPECT_EQ(clone->colour, 0xABCDEFu);
    EXPECT_EQ(clone->farthest, source->farthest);
    EXPECT_EQ(clone->name, source->name);
    // Freeing the clone must leave the shared name to its owner.
    obj2d_free(&clone);
    EXPECT_STREQ(source->name, "star");
    obj2d_free_list(&parsed);
}

TEST(Obj2D, DrawScalesThenTranslatesWithoutTouchingThePoints)
{
    Image* image = img_new();
    img_resize(image, 40, 40);
    Obj2D* o = obj2d_new();
    obj2d_add_segment(o, segment(1, 1, 4, 5, 0x00FF00));
    *o->scale = {2, 3, 0};
    *o->position = {10, 20, 0};
    // Start: 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23. End: 4 * 2 + 10 = 18 and 5 * 3 + 20 = 35.
    obj2d_draw(o, image);
    // The line (12, 23) to (18, 35): 13 pixels, mostly vertical.
    EXPECT_EQ(img_get_pixel(image, 12, 23), 0x00FF00u);
    EXPECT_EQ(img_get_pixel(image, 18, 35), 0x00FF00u);
    // One pixel for each row from 23 to 35.
    EXPECT_EQ(lit(image), 13);
    EXPECT_EQ(point(o, 0)->x, 1);
    EXPECT_EQ(point(o, 1)->y, 5);
    obj2d_free(&o);
    img_destroy(&image);
}

TEST(Obj2D, DrawRotatesAboutTheOriginAndGoesLastToFirst)
{
    Image* image = img_new();
    img_resize(image, 40, 40);
    Obj2D* o = obj2d_new();
    obj2d_add_segment(o, segment(0, 0, 100, 0, 0x0000FF));   // drawn last, wins the shared pixels
    obj2d_add_segment(o, segment(0, 0, 100, 0, 0xFF0000));
    o->angle = 256;   // (100, 0) turns to (0, 99)
    *o->position = {5, -80, 0};
    obj2d_draw(o, image);
    EXPECT_EQ(img_get_pixel(image, 5, 0), 0x0000FFu);
    EXPECT_EQ(img_get_pixel(image, 5, 19), 0x0000FFu);
    EXPECT_EQ(img_get_pixel(image, 5, 20), 0u);   // the end is at row 99 - 80 = 19
    // The turned line runs down column 5 from row -80; the rows above the image are clipped, which
    // leaves 0 to 19.
    EXPECT_EQ(lit(image), 20);
    obj2d_free(&o);
    img_destroy(&image);
}

// The draw against the segment operations applied one by one: random
// segments, each transform (mirror, turn, scale, move).
TEST(Obj2D, DrawIsTheSegmentOperationsInTurn)
{
    // The fixed seed lets a failure be repeated with the same build. The generator runs on across
    // the transforms, so each gets other segments.
    std::mt19937 gen(3);
    // The range reaches far outside the 64 x 48 images, so clipping is compared as well.
    std::uniform_int_distribution<int32_t> coordinate(-300, 300);
    struct Transform {
        int32_t angle, scale_x, scale_y, x, y;
    } transforms[] = {{0, -1, 1, 40, 20}, {100, 2, 3, 20, 30}, {-700, 1, -1, 60, 90}, {3, -3, 2, 100, 10}};
    for (const Transform& t : transforms) {
        Image* fast = img_new();
        Image* plain = img_new();
        img_resize(fast, 64, 48);
        img_resize(plain, 64, 48);
        Obj2D* o = obj2d_new();
        for (int32_t k = 0; k < 300; k++)
            obj2d_add_segment(o, segment(coordinate(gen), coordinate(gen), coordinate(gen), coordinate(gen),
                                         static_cast<uint32_t>(gen())));
        o->angle = t.angle;
        *o->scale = {t.scale_x, t.scale_y, 0};
        *o->position = {t.x, t.y, 0};
        obj2d_draw(o, fast);
        // Last to first, as the draw goes: where segments cross, the one drawn later keeps the
        // pixel, so another order would give another picture.
        for (int32_t k = o->segments->count - 1; k >= 0; k--) {
            // The operations change a segment in place, so they work on a clone and leave the
            // object's own points alone.
            Seg2D* s = seg2d_clone(static_cast<Seg2D*>(o->segments->items[k]));
            // Scaling has to come before the turn: with unequal factors such as 2 and 3, the other
            // order gives different points.
            seg2d_scale(s, o->scale);
            seg2d_rotate(s, o->angle);
            seg2d_translate(s, o->position);
            seg2d_draw(s, plain);
            seg2d_free(&s);
        }
        // Guards against a comparison that passes because both images stayed black.
        EXPECT_GT(lit(plain), 100) << t.angle;
        for (size_t i = 0; i < img_pixel_count(plain); i++)
            ASSERT_EQ(fast->pixels[i], plain->pixels[i]) << t.angle << " at " << i;
        obj2d_free(&o);
        img_destroy(&fast);
        img_destroy(&plain);
    }
}

TEST(Obj2D, UpdateFarthestScansAllPoints)
{
    Obj2D* o = obj2d_new();
    obj2d_add_segment(o, segment(9, 9, 1, 1));
    // The start (9, 9) is farther, 162 against 2, but adding passes it over; the full scan below
    // finds it at index 0.
    EXPECT_EQ(o->farthest, 1);   // only second endpoints count when adding
    obj2d_update_farthest(o);
    EXPECT_EQ(o->farthest, 0);
    obj2d_free(&o);
}

TEST(Obj2D, NullObjectsAreRefused)
{
    DiagCapture diag(obj2d_diagnostics);
    obj2d_set_colour(nullptr, 1);
    obj2d_bake_position(nullptr);
    obj2d_draw(nullptr, nullptr);
    EXPECT_EQ(obj2d_clone(nullptr), nullptr);
    // Two null arguments still give one message, so the five calls print five lines.
    obj2d_copy_state(nullptr, nullptr);
    EXPECT_EQ(diag.output(), "OBJ2D error\nOBJ2D error\nOBJ2D error\nOBJ2D error\nOBJ2D error\n");
}
