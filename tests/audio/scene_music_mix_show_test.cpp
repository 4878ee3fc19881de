#include "audio/scene_music_mix_show.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/music.h"
#include "audio/samdraw.h"
#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/schedule.h"
#include "image/imgfx.h"
#include "platform/xkbd.h"
#include "support/headless.h"
#include "vector/logofly.h"

TEST(SceneMusicMixShow, SetupDrawsItsColoursInOrder)
{
    headless_demo_start();
    srand(4711);
    int32_t r[8];
    for (int32_t& v : r) v = rand();
    srand(4711);
    xkbd_feed(' ');
    headless_play(scene_music_mix_show);
    EXPECT_EQ(display_settings.fade_amount, static_cast<uint32_t>(r[0] & 0x3F) * 0x010101u + 0x202020u);
    EXPECT_EQ(logo_fly->colour, (static_cast<uint32_t>(r[1]) & 0x7F7F7Fu) + 0x808080u);
    EXPECT_EQ(logo_fly->y, 240);
    ASSERT_NE(loop_draw, nullptr);
    ASSERT_NE(window_draw, nullptr);
    EXPECT_EQ(loop_draw->background, static_cast<uint32_t>(r[2]) & 0x3F3F3Fu);
    EXPECT_EQ(loop_draw->wave_colour, (static_cast<uint32_t>(r[3]) & 0x7F7F7Fu) | 0x808080u);
    EXPECT_EQ(loop_draw->marker_colour, (static_cast<uint32_t>(r[4]) & 0x7F7F7Fu) | 0x808080u);
    EXPECT_EQ(window_draw->background, static_cast<uint32_t>(r[5]) & 0x3F3F3Fu);
    EXPECT_EQ(window_draw->wave_colour, (static_cast<uint32_t>(r[6]) & 0x7F7F7Fu) | 0x808080u);
    EXPECT_EQ(window_draw->marker_colour, (static_cast<uint32_t>(r[7]) & 0x7F7F7Fu) | 0x808080u);
    EXPECT_STREQ(current_title, "");
}

TEST(SceneMusicMixShow, WithoutASoundDeviceTheMarkerStaysAtColumnZero)
{
    headless_demo_start();
    ASSERT_TRUE(sound_device == nullptr || sound_device->block_length == 0);   // no /dev/dsp here
    int32_t presented = 0, composed = 0;
    bool titled = true;
    headless_frame_hook = [&](const Image* frame) {
        presented++;
        titled = titled && std::string(current_title) == "MUSIC MIX SHOW";
        // Column 0 of the loop view is the marker in every row.
        for (int32_t y = 0; y < 256; y++)
            if (img_get_pixel(loop_view, 0, y) != loop_draw->marker_colour) return;
        // The frame is the loop view with the window view added, where no overlay lies.
        int32_t same = 0, looked = 0;
        for (int32_t y = 0; y < 256; y += 3)
            for (int32_t x = 0; x < 256; x += 3, looked++)
                same += img_get_pixel(frame, x, y) ==
                        imgfx_add_rgb(img_get_pixel(loop_view, x, y), img_get_pixel(window_view, x, y));
        if (same > looked * 9 / 10) composed++;
    };
    const int32_t before = frame_clock->frame_count;
    headless_play(scene_music_mix_show);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 1500);
    EXPECT_EQ(composed, 1500);
    EXPECT_EQ(frame_clock->frame_count, before + 1500);
    EXPECT_TRUE(titled);
    EXPECT_STREQ(current_title, "");
    EXPECT_EQ(loop_source->position, 0);
    // The window shows the first 256 elements, and both sources point at the live mix again.
    EXPECT_EQ(window_draw->first, 0);
    EXPECT_EQ(window_draw->last, 255);
    EXPECT_EQ(loop_draw->first, 0);
    EXPECT_EQ(loop_draw->last, MUSIC_LOOP_LENGTH - 1);
    EXPECT_EQ(loop_source->sample, music->mix);
    EXPECT_EQ(window_source->sample, music->mix);
}

namespace {

// The mix and the music's generator as start-up leaves them (a silent loop,
// the generator at its seed), whatever ran before in this process; both are
// put back when the test is done.
class FreshMix {
public:
    FreshMix() : saved_mix_(sample_clone(music->mix)), saved_random_(*music_random)
    {
        std::fill(music->mix->items, music->mix->items + music->mix->count, 0);
        Random* seeded = random_new();
        seeded->state_a = MUSIC_SEED;
        *music_random = *seeded;
        std::free(seeded);
    }
    ~FreshMix()
    {
        std::copy(saved_mix_->items, saved_mix_->items + saved_mix_->count, music->mix->items);
        sample_free(&saved_mix_);
        *music_random = saved_random_;
    }

private:
    Sample* saved_mix_;
    Random saved_random_;
};

}  // namespace

TEST(SceneMusicMixShow, WaveformsFollowTheMix)
{
    headless_demo_start();
    const FreshMix fresh;
    // Lay a pattern into the mix, so the loop is not silent.
    music_pattern_beat(music);
    music_blend(music, 2);
    ASSERT_NE(sample_max(music->mix), 0);
    xkbd_feed(' ');
    headless_play(scene_music_mix_show);
    // The normalised loop reaches near full height: 32000 of 32767.
    int32_t tallest = 0;
    for (int32_t x = 1; x < 256; x++) {
        int32_t bar = 0;
        for (int32_t y = 0; y < 256; y++) bar += img_get_pixel(loop_view, x, y) == loop_draw->wave_colour;
        tallest = std::max(tallest, bar);
    }
    EXPECT_GT(tallest, 60);
    // The loudest element's bar stands at its column in the window view.
    const int32_t b = sample_argmax(music->mix);
    const int32_t column = static_cast<int32_t>(int64_t{b} * 256 / music->mix->count);
    EXPECT_EQ(img_get_pixel(window_view, column, 128 + 40), window_draw->marker_colour);
}
