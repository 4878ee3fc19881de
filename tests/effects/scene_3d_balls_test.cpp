/*
 * Plays the 3D ball scene headless twice and judges it from the frames passed to a hook. The hook
 * gathers counts and flags in local variables, which the test checks once the first run returns.
 * The second run starts with a space already queued and has to stop after one frame.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "image/img.h"
#include "platform/xkbd.h"
#include "support/headless.h"

TEST(Scene3DBalls, BallsPileUpFor750FramesUnderTheLogo)
{
    headless_demo_start();
    int32_t presented = 0, shrinking = 0;
    size_t last_changed = 0;
    uint32_t background = 0;
    bool titled = true, logo_shown = true;
    headless_frame_hook = [&](const Image* frame) {
        presented++;
        // Sampled before the count below, which compares every pixel with it, and kept for the
        // rest of the run.
        if (presented == 1) background = img_get_pixel(frame, 255, 255);
        size_t changed = 0;
        for (size_t p = 0; p < img_pixel_count(frame); p++) changed += frame->pixels[p] != background;
        // Nothing is cleared: the covered area never shrinks by more than a
        // ball drawn in the background colour could explain.
        if (changed + 200 < last_changed) shrinking++;
        last_changed = changed;
        titled = titled && std::string(current_title) == "3D BALLS";
        // The logo is keyed over the balls every frame.
        for (int32_t y = 0; y < ball_texture->height; y += 7)
            for (int32_t x = 0; x < ball_texture->width; x += 5) {
                const uint32_t c = img_get_pixel(ball_texture, x, y);
                // Zero texels are skipped as see-through. The upper bound limits the check to rows
                // below 200: the last sampled y is 133, which lands on row 197.
                if (c && y + 64 > 40 && y + 64 < 200 && img_get_pixel(frame, x, y + 64) != c) logo_shown = false;
            }
    };
    srandom(321);
    const uint32_t first_background = static_cast<uint32_t>(random()) & 0x1F1F1Fu;
    // Seeding again rewinds the generator, so the scene's first draw repeats the one predicted
    // above.
    srandom(321);
    const int32_t before = frame_clock->frame_count;
    headless_play(scene_3d_balls);
    EXPECT_EQ(presented, 750);
    EXPECT_EQ(frame_clock->frame_count, before + 750);
    EXPECT_EQ(shrinking, 0);
    EXPECT_GT(last_changed, img_pixel_count(work_image) / 2);   // the balls cover most of the frame
    EXPECT_TRUE(titled);
    EXPECT_TRUE(logo_shown);
    EXPECT_EQ(background, first_background);
    EXPECT_STREQ(current_title, "");
    EXPECT_EQ(display_settings.clear | display_settings.fade | display_settings.blur | display_settings.glare, 0);

    presented = 0;
    // Queued before the scene starts, so the key is already waiting during its first frame.
    xkbd_feed(' ');
    headless_play(scene_3d_balls);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 1);
    EXPECT_STREQ(current_title, "");
}
