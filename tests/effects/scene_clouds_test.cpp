/*
 * Plays the cloud scene in the headless harness and judges it by the frames it presents. A hook
 * sees each frame while the scene runs; the checks on the clock, the title and the display
 * switches follow once headless_play has returned. One test lets the scene run to its end, and the
 * other two feed a space first to cut it short.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/overlay.h"
#include "image/pnm.h"
#include "platform/xkbd.h"
#include "support/headless.h"

namespace {

// The greys of the top layers of a white cloud stack: nothing else in the
// scene draws them.
int cloud_pixels(const Image* frame)
{
    return static_cast<int>(std::count_if(frame->pixels, frame->pixels + img_pixel_count(frame),
                                          [](uint32_t p) { return p == 0xFFFFFF || p == 0xDFDFDF; }));
}

}  // namespace

TEST(SceneClouds, DriftsForItsFramesUnderTheScrollText)
{
    headless_demo_start();
    int presented = 0, with_clouds = 0, moved = 0;
    std::vector<uint32_t> previous;
    bool title_ok = true;
    const char* dir = std::getenv("QUON_CLOUDS_FRAMES");   // a folder for every 100th frame
    headless_frame_hook = [&](const Image* frame) {
        presented++;
        if (presented <= 32) return;   // the fade-out of the set-up
        title_ok = title_ok && std::string(current_title) == "CLOUDS";
        with_clouds += cloud_pixels(frame) > 500;
        std::vector<uint32_t> now(frame->pixels, frame->pixels + img_pixel_count(frame));
        // On the first counted frame previous is still empty, so that frame differs too: moved
        // reaches 1250, not 1249.
        moved += now != previous;
        previous = std::move(now);
        if (dir && presented % 100 == 0)
            img_save_ppm(frame, (std::string(dir) + "/cl_" + std::to_string(presented) + ".ppm").c_str());
    };
    srand(21);
    srandom(21);
    const int32_t before = frame_clock->frame_count;
    headless_play(scene_clouds);
    // The hook holds references to locals of this test, so it must be gone before they are.
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 32 + 1250);
    // The 32 fade-out frames are presented but do not advance the clock.
    EXPECT_EQ(frame_clock->frame_count, before + 1250);
    EXPECT_TRUE(title_ok);
    EXPECT_STREQ(current_title, "CLOUDS");   // left as it is
    EXPECT_EQ(with_clouds, 1250);
    EXPECT_EQ(moved, 1250);
    EXPECT_EQ(display_settings.rasters, 1);
    EXPECT_EQ(display_settings.scroll, 1);
    EXPECT_EQ(display_settings.clear, 1);
    EXPECT_TRUE(display_settings.background == 0x000000 || display_settings.background == 0x00CCFF);
    ASSERT_NE(scroll_strip, nullptr);
    EXPECT_GE(scroll_strip->y, 32);
    EXPECT_LE(scroll_strip->y, 223);
}

TEST(SceneClouds, SpaceEndsItAfterTheFirstFrame)
{
    headless_demo_start();
    int presented = 0;
    headless_frame_hook = [&](const Image*) { presented++; };
    const int32_t before = frame_clock->frame_count;
    xkbd_feed(' ');
    headless_play(scene_clouds);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 32 + 1);
    // The frame on which the space ends the scene is shown but not counted by the clock.
    EXPECT_EQ(frame_clock->frame_count, before);
}

TEST(SceneClouds, TheSkyIsBlueOrBlackWithEvenOdds)
{
    headless_demo_start();
    headless_frame_hook = nullptr;
    int blue = 0, black = 0;
    for (unsigned seed = 1; seed <= 8; seed++) {
        srand(seed);
        srandom(seed);
        // A space per round keeps each play to one cloud frame; the sky colour can still be read
        // from display_settings afterwards.
        xkbd_feed(' ');
        headless_play(scene_clouds);
        (display_settings.background == 0x00CCFF ? blue : black)++;
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(black, 0);
}
