/*
 * Plays the landscape scene in the headless harness and measures its frames by counting pixels of
 * the material colours. A hook samples frame 1 and frame 400, so that growth shows as a difference
 * between two counts. TitleMask holds the pixels that the title overlay would draw, which lets the
 * long run check that the overlay stays away even though current_title is set. The shorter tests
 * feed keys and look at when the scene stops and which switches it leaves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "effects/partixel.h"
#include "image/pnm.h"
#include "platform/xkbd.h"
#include "support/headless.h"
#include "vector/font.h"

namespace {

// Compares whole words, so a pixel with anything in its top byte does not count as the plain
// colour.
int count_of(const Image* frame, uint32_t colour)
{
    return static_cast<int>(std::count(frame->pixels, frame->pixels + img_pixel_count(frame), colour));
}

// Where the title overlay would draw, and in which colours.
struct TitleMask {
    std::vector<uint32_t> pixels;
    int size = 0;

    // Draws the title into a scratch image by pointing the shared title_font at it. The font gets
    // its former target back before the scratch is destroyed, or it would be left with a dangling
    // pointer. The pen position and the keyed mode are not put back.
    TitleMask()
    {
        Image* scratch = img_new();
        img_resize(scratch, DEMO_WIDTH, DEMO_HEIGHT);
        Image* target = title_font->target;
        title_font->pen_x = 0;
        title_font->pen_y = 0;
        title_font->mode = FONT_MODE_KEYED;
        title_font->target = scratch;
        font_draw_text(title_font, "FINITE STATE");
        title_font->target = target;
        pixels.assign(scratch->pixels, scratch->pixels + img_pixel_count(scratch));
        size = static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; }));
        img_destroy(&scratch);
    }
    // Share of the title's pixels that the frame shows in the title's colours.
    double found_in(const Image* frame) const
    {
        int same = 0;
        // Zero marks the places the title leaves alone, and they count neither here nor in size.
        // With a size of 120, 30 equal pixels give 0.25.
        for (size_t i = 0; i < pixels.size(); i++) same += pixels[i] != 0 && frame->pixels[i] == pixels[i];
        return static_cast<double>(same) / size;
    }
};

}  // namespace

TEST(SceneFiniteState, GrowsItsLandscapeForTwoThousandFiveHundredFramesWithoutATitle)
{
    headless_demo_start();
    const TitleMask title;
    // found_in divides by this size, and a mask of a few pixels could match the landscape by
    // chance.
    ASSERT_GT(title.size, 100);
    int presented = 0, titled_frames = 0, fire_frames = 0;
    int grass_first = 0, grass_later = 0, water_first = 0, water_later = 0, trees_later = 0;
    double worst_title = 0, control = 0;
    bool title_set = true;
    const char* dir = std::getenv("QUON_FINITE_STATE_FRAMES");
    headless_frame_hook = [&](const Image* frame) {
        presented++;
        title_set = title_set && std::string(current_title) == "FINITE STATE";
        // The bit is set for 512 counts out of every 1024. 2500 frames in a row hold two full
        // rounds, so at least 1024 of them come here wherever the clock started.
        if (frame_clock->frame_count & 0x200) {   // the title overlay would show now
            titled_frames++;
            worst_title = std::max(worst_title, title.found_in(frame));
        }
        fire_frames += count_of(frame, PARTIXEL_FIRE) > 0;
        if (presented == 1) {
            grass_first = count_of(frame, PARTIXEL_GRASS);
            water_first = count_of(frame, PARTIXEL_WATER);
            EXPECT_GT(count_of(frame, PARTIXEL_EARTH), 256 * 10);
            EXPECT_GT(count_of(frame, PARTIXEL_ROCK), 256 * 5);
            EXPECT_GT(count_of(frame, 0xA0A0A0), 256 * 10);   // bedrock
            // The detector sees a title drawn over this frame.
            Image* copy = img_clone(frame);
            Image* target = title_font->target;
            title_font->target = copy;
            // The pen has to stand where it stood for the mask, or the copy's title would not line
            // up with it.
            title_font->pen_x = 0;
            title_font->pen_y = 0;
            font_draw_text(title_font, "FINITE STATE");
            title_font->target = target;
            control = title.found_in(copy);
            img_destroy(&copy);
        }
        if (presented == 400) {
            grass_later = count_of(frame, PARTIXEL_GRASS);
            water_later = count_of(frame, PARTIXEL_WATER);
            trees_later = count_of(frame, PARTIXEL_WOOD) + count_of(frame, PARTIXEL_LEAF);
        }
        if (dir && (presented == 1 || presented % 250 == 0))
            img_save_ppm(frame, (std::string(dir) + "/fs_" + std::to_string(presented) + ".ppm").c_str());
    };
    srand(7);
    srandom(7);
    const int32_t before = frame_clock->frame_count;
    headless_play(scene_finite_state);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 2500);
    EXPECT_EQ(frame_clock->frame_count, before + 2500);
    EXPECT_TRUE(title_set);
    EXPECT_STREQ(current_title, "");
    EXPECT_GT(titled_frames, 1000);
    // A full match on the copy shows that a low worst_title means an absent title and not a blind
    // detector.
    EXPECT_EQ(control, 1.0);
    EXPECT_LT(worst_title, 0.5);
    EXPECT_GT(grass_first, 0);
    EXPECT_GT(grass_later, grass_first);
    EXPECT_GT(water_first, 100);
    EXPECT_GT(water_later, 0);
    EXPECT_GT(trees_later, 8);
    // Up to 99 of the 2500 frames may be without fire.
    EXPECT_GT(fire_frames, 2400);
    EXPECT_EQ(display_settings.clear, 1);
    EXPECT_EQ(display_settings.fade, 0);
    EXPECT_EQ(display_settings.rasters, 0);
}

TEST(SceneFiniteState, SpaceEndsItAfterTheFirstFrame)
{
    headless_demo_start();
    int presented = 0;
    headless_frame_hook = [&](const Image*) { presented++; };
    const int32_t before = frame_clock->frame_count;
    xkbd_feed(' ');
    headless_play(scene_finite_state);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(frame_clock->frame_count, before);
    EXPECT_STREQ(current_title, "");
}

TEST(SceneFiniteState, KeysFAndWHaveNoLastingEffect)
{
    headless_demo_start();
    int presented = 0;
    bool cleared = true;
    headless_frame_hook = [&](const Image*) {
        presented++;
        if (presented == 3) xkbd_feed('f');
        if (presented == 6) xkbd_feed('w');
        // Looks at frames 9 and 10, after both keys have been fed.
        if (presented > 8) cleared = cleared && display_settings.clear == 1 && display_settings.fade == 0;
        if (presented == 10) xkbd_feed(' ');
    };
    headless_play(scene_finite_state);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 10);   // the space fed while frame 10 is shown ends it there
    EXPECT_TRUE(cleared);   // every frame sets the switches back before it is presented
}
