/*
 * Checks the height field scene on three levels: the mesh built from the grid, the picture drawn
 * from the view, and a whole run through the scene player. The first two tests reset, then update,
 * and the second also draws into the work image without closing a frame. The run test instead
 * counts presentations through the frame hook, and the globals it reads are shared with the scene
 * code.
 */
#include "driver/scene_height_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio/sample.h"

#include "driver/demo.h"
#include "driver/schedule.h"
#include "image/img.h"
#include "platform/xkbd.h"
#include "support/headless.h"
#include "vector/obj2d.h"

namespace {

// Items are stored untyped, so the cast holds only for an object whose list contains Seg2D
// entries.
Seg2D* segment_of(const Obj2D* object, int32_t k) { return static_cast<Seg2D*>(object->segments->items[k]); }

}  // namespace

TEST(HeightField, MeshSegmentsFollowTheGrid)
{
    headless_demo_start();
    height_field_reset();
    height_field_update();
    ASSERT_NE(height_mesh, nullptr);
    // Two segments for each of the 64 x 64 grid points: 4096 along the rows, then 4096 down the
    // columns.
    ASSERT_EQ(height_mesh->segments->count, 8192);
    for (int32_t i = 0; i < 64; i++)
        for (int32_t j = 0; j < 64; j++) {
            ASSERT_EQ(grid_x[i][j], 6 * j);
            ASSERT_LE(grid_y[i][j] - 6 * i, 54) << i << "," << j;   // two waves of at most 27 each
            ASSERT_GE(grid_y[i][j] - 6 * i, -54) << i << "," << j;
        }
    // In the first half k = 64 * i + j joins (i, j) to (i, j + 1), so 327 is row 5, columns 7 to
    // 8. From 4096 on, the segment joins (i, j) to (i + 1, j). The last column and the last row
    // have no neighbour, and their segments end where they start.
    struct Case {
        int32_t k, i1, j1, i2, j2;
    } cases[] = {
        {0, 0, 0, 0, 1},        {62, 0, 62, 0, 63},     {63, 0, 63, 0, 63},    {64 * 5 + 7, 5, 7, 5, 8},
        {64 * 64, 0, 0, 1, 0},  {64 * 64 + 63, 0, 63, 1, 63}, {64 * 126 + 9, 62, 9, 63, 9},
        {64 * 127, 63, 0, 63, 0}, {8191, 63, 63, 63, 63},
    };
    for (const Case& c : cases) {
        const Seg2D* s = segment_of(height_mesh, c.k);
        EXPECT_EQ(s->a->x, grid_x[c.i1][c.j1]) << c.k;
        EXPECT_EQ(s->a->y, grid_y[c.i1][c.j1]) << c.k;
        EXPECT_EQ(s->b->x, grid_x[c.i2][c.j2]) << c.k;
        EXPECT_EQ(s->b->y, grid_y[c.i2][c.j2]) << c.k;
    }
}

TEST(HeightField, GridIsMirroredIntoTheRightHalf)
{
    headless_demo_start();
    height_field_reset();
    height_field_update();
    img_fill(work_image, 0xFFFFFF);
    height_field_draw();
    // Column 63 lands at x = 134, column 43 at x = 254; nothing lies left of 134.
    for (int32_t i = 0; i < 64; i++) {
        // On screen x is 512 - grid_x, so column 43 gives 512 - 258 = 254, and y is grid_y - 64.
        // The waves can push a row's point off the picture, hence the range checks before reading
        // a pixel.
        const int32_t y63 = grid_y[i][63] - 64, y43 = grid_y[i][43] - 64;
        if (y63 >= 0 && y63 < 256) {
            EXPECT_NE(img_get_pixel(work_image, 134, y63), 0xFFFFFFu) << "row " << i;
        }
        if (y43 >= 0 && y43 < 256) {
            EXPECT_NE(img_get_pixel(work_image, 254, y43), 0xFFFFFFu) << "row " << i;
        }
    }
    for (int32_t y = 0; y < 256; y++)
        for (int32_t x = 0; x < 134; x++) ASSERT_EQ(img_get_pixel(work_image, x, y), 0xFFFFFFu) << x << "," << y;
    // The rainbow runs 16 ramp entries per column and per two rows, 10 per frame.
    const int32_t n = frame_clock->frame_count;
    for (int32_t k : {0, 1, 63, 128, 4100, 8191}) {
        // For k = 4100 the offsets are 16 * 32 + 16 * 4 = 576, plus 10 per counted frame. The
        // modulo wraps the 1536-entry ramp: k = 8191 gives 2016, which becomes 480.
        const int32_t index = (10 * n + 16 * (k / 128) + 16 * (k % 64)) % 1536;
        EXPECT_EQ(segment_of(height_view, k)->a->colour, static_cast<uint32_t>(rainbow_ramp->items[index])) << k;
    }
}

TEST(HeightField, Runs501FramesOnWhiteAndSpaceEndsIt)
{
    headless_demo_start();
    int32_t presented = 0;
    bool titled = true, white_corner = true;
    headless_frame_hook = [&](const Image* frame) {
        presented++;
        if (presented > 33) {   // after the fade-out and the first frame, drawn over its darkness
            titled = titled && std::string(current_title) == "HEIGHT FIELD";
            white_corner = white_corner && img_get_pixel(frame, 5, 100) == 0xFFFFFFu;
        }
    };
    const int32_t before = frame_clock->frame_count;
    headless_play(scene_height_field);
    EXPECT_EQ(presented, 32 + 501);
    // The 32 fade-out frames are presented but not counted by the frame clock.
    EXPECT_EQ(frame_clock->frame_count, before + 501);
    EXPECT_TRUE(titled);
    EXPECT_TRUE(white_corner);
    EXPECT_STREQ(current_title, "HEIGHT FIELD");   // no end step
    EXPECT_EQ(display_settings.background, 0xFFFFFFu);

    presented = 0;
    // The key waits in the queue through the fade-out and is obeyed when the first scene frame
    // closes.
    xkbd_feed(' ');
    headless_play(scene_height_field);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 32 + 1);
}
