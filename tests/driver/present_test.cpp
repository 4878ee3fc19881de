// The display pipeline and the key commands, headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "driver/requests.h"
#include "driver/help_overlay.h"
#include "driver/present.h"
#include "image/imgfx.h"
#include "media/ffmpeg_tools.h"
#include "media/screenshot.h"
#include "platform/xkbd.h"
#include "support/files.h"
#include "support/frames.h"
#include "support/headless.h"

namespace {

void press(char ch)
{
    keyboard->key = key_of_text(ch);
    demo_handle_keys(keyboard);
}

// Keeps the settings a test changes and puts them back afterwards.
class Pipeline : public testing::Test {
protected:
    void SetUp() override
    {
        headless_demo_start();
        saved_settings = display_settings;
        saved_rate = frame_clock->target_rate;
        headless_frame_hook = [this](const Image* frame) {
            presented.assign(frame->pixels, frame->pixels + img_pixel_count(frame));
            presentations++;
        };
    }
    void TearDown() override
    {
        headless_frame_hook = nullptr;
        display_settings = saved_settings;
        frame_clock->target_rate = saved_rate;
    }
    uint32_t presented_at(int x, int y) const { return presented[static_cast<size_t>(x + y * DEMO_WIDTH)]; }

    DisplaySettings saved_settings{};
    int32_t saved_rate = 0;
    std::vector<uint32_t> presented;
    int presentations = 0;
};

}  // namespace

TEST_F(Pipeline, ClearFadeAndKeep)
{
    struct Case {
        uint8_t clear, fade;
        uint32_t background, start, after_one;
    } cases[] = {
        {1, 1, 0x102030, 0x808080, 0x102030},   // clear wins
        {0, 0, 0x000000, 0x808080, 0x808080},   // kept: the next frame draws over this one
        {0, 1, 0xFFFFFF, 0x808080, 0x909090},   // white background brightens
        {0, 1, 0xFF0000, 0x808080, 0x707070},   // any other darkens, even red
    };
    for (const Case& c : cases) {
        display_settings.clear = c.clear;
        display_settings.fade = c.fade;
        display_settings.background = c.background;
        display_settings.fade_amount = 0x101010;
        img_fill(work_image, c.start);
        demo_present();
        EXPECT_EQ(img_get_pixel(work_image, 7, 7), c.start) << "whole until the frame close obeyed its key";
        demo_ready_work_image();
        EXPECT_EQ(presented_at(7, 7), c.start);
        EXPECT_EQ(img_get_pixel(work_image, 7, 7), c.after_one) << std::hex << c.background;
    }
}

TEST_F(Pipeline, GlareAndBlurProcessTheShownPictureOnly)
{
    display_settings.clear = 0;
    display_settings.fade = 0;
    for (char key : {'g', 'b'}) {
        img_fill(work_image, 0);
        img_put_pixel(work_image, 100, 100, 0xFFFFFF);
        press(key);
        demo_present();
        press(key);
        EXPECT_NE(presented_at(101, 100), 0u) << key << " spreads the pixel on screen";
        EXPECT_EQ(img_get_pixel(work_image, 101, 100), 0u) << key << " leaves the work image alone";
        demo_present();
        EXPECT_EQ(presented_at(101, 100), 0u) << "switched off, the next frame is unprocessed again";
    }
    // Glare alone: the neighbour gets an eighth of white.
    img_fill(work_image, 0);
    img_put_pixel(work_image, 100, 100, 0xFFFFFF);
    display_settings.glare = 1;
    demo_present();
    EXPECT_EQ(presented_at(99, 100), 0x1F1F1Fu);
}

TEST_F(Pipeline, ShownPictureIsGlowOrCopyThenBlurOrCopyForEverySwitchPair)
{
    display_settings.clear = 0;
    display_settings.fade = 0;
    srand(41);
    Image* a = img_new();
    Image* b = img_new();
    img_resize(a, DEMO_WIDTH, DEMO_HEIGHT);
    img_resize(b, DEMO_WIDTH, DEMO_HEIGHT);
    for (int glare = 0; glare < 2; glare++)
        for (int blur = 0; blur < 2; blur++) {
            for (size_t i = 0; i < img_pixel_count(work_image); i++)
                work_image->pixels[i] = static_cast<uint32_t>(rand()) & 0xFFFFFF;
            if (glare)
                imgfx_glow_plain(work_image, a, 3);
            else
                img_copy(work_image, a);
            if (blur)
                imgfx_blur_plain(a, b);
            else
                img_copy(a, b);
            const int before = presentations;
            display_settings.glare = static_cast<uint8_t>(glare);
            display_settings.blur = static_cast<uint8_t>(blur);
            demo_present();
            ASSERT_EQ(presentations, before + 1);
            EXPECT_TRUE(std::equal(presented.begin(), presented.end(), b->pixels))
                << "glare " << glare << " blur " << blur;
        }
    img_destroy(&a);
    img_destroy(&b);
}

// The switches of 1, 4 and 8 show on screen: pressed in the clouds scene's
// first frame (after its fade-out), from a fresh start, its 300th frame
// (the scroll text in by then) is another picture with the scroll text, the
// raster bars or the frame-rate counter switched.
TEST(PipelineKeys, ScrollRastersAndCounterKeysChangeThePictureOnScreen)
{
    const std::string kept = temp_path("first_frame_hash");
    auto first_frame = [&](char key) {
        std::remove(kept.c_str());
        EXPECT_TRUE(headless_in_fresh_start([&] {
            int presented = 0;
            headless_frame_hook = [&](const Image* frame) {
                ++presented;
                if (presented == DEMO_FADE_OUT_FRAMES + 1 && key) xkbd_feed(key);
                if (presented != DEMO_FADE_OUT_FRAMES + 300) return;
                std::ofstream(kept) << frame_hash(frame);
                xkbd_feed(' ');
            };
            headless_play(scene_clouds);
            headless_frame_hook = nullptr;
        }));
        uint64_t hash = 0;
        std::ifstream(kept) >> hash;
        return hash;
    };
    const uint64_t plain = first_frame(0);
    ASSERT_NE(plain, 0u);
    for (char key : {'1', '4', '8'}) EXPECT_NE(first_frame(key), plain) << key;
    std::remove(kept.c_str());
}

// s in a frame of a scene that clears every frame saves the picture that
// frame showed, not the work image readied for the next one.
TEST(PipelineKeys, ScreenshotSavesThePictureOfTheFrameItCameIn)
{
    if (!screenshot_built_in()) GTEST_SKIP() << "this build has no libpng";
    const std::string tools = ffmpeg_tools::check_tools();
    if (!tools.empty()) GTEST_SKIP() << tools;
    char pattern[] = "/tmp/quon_shot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    EXPECT_TRUE(headless_in_fresh_start([&] {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::vector<uint32_t> shown;
        int presented = 0;
        headless_frame_hook = [&](const Image* frame) {
            ++presented;
            if (presented == DEMO_FADE_OUT_FRAMES + 10) {
                shown.assign(frame->pixels, frame->pixels + img_pixel_count(frame));
                xkbd_feed('s');
            }
            if (presented == DEMO_FADE_OUT_FRAMES + 11) xkbd_feed(' ');
        };
        testing::internal::CaptureStdout();
        headless_play(scene_height_field);
        const std::string said = testing::internal::GetCapturedStdout();
        headless_frame_hook = nullptr;
        EXPECT_NE(said.find("Screenshot: quon-00001.png\n"), std::string::npos) << said;
        EXPECT_TRUE(ffmpeg_tools::decode_frames(dir + "/quon-00001.png") == shown) << "not the frame it came in";
    }));
    std::remove((dir + "/quon-00001.png").c_str());
    rmdir(dir.c_str());
}

// p shows the pause's mark on the window at once, in its corner only; the
// screenshot taken meanwhile and the frames after the pause are without it.
TEST(PipelineKeys, ThePauseShowsItsMarkOnTheWindowOnly)
{
    if (!screenshot_built_in()) GTEST_SKIP() << "this build has no libpng";
    const std::string tools = ffmpeg_tools::check_tools();
    if (!tools.empty()) GTEST_SKIP() << tools;
    char pattern[] = "/tmp/quon_pause_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    EXPECT_TRUE(headless_in_fresh_start([&] {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::vector<std::vector<uint32_t>> shown;
        headless_frame_hook = [&](const Image* frame) {
            shown.emplace_back(frame->pixels, frame->pixels + img_pixel_count(frame));
        };
        display_settings.clear = 0;
        display_settings.fade = 0;   // the frame after the pause is the same picture
        for (char key : {'p', 's', 'p'}) xkbd_feed(key);
        testing::internal::CaptureStdout();
        headless_loop(2);
        testing::internal::GetCapturedStdout();
        headless_frame_hook = nullptr;
        ASSERT_EQ(shown.size(), 3u) << "the frame, it with the mark at once, the next frame";
        int32_t changed = 0, outside = 0;
        for (size_t i = 0; i < shown[0].size(); i++) {
            const int32_t x = static_cast<int32_t>(i) % DEMO_WIDTH, y = static_cast<int32_t>(i) / DEMO_WIDTH;
            const bool in_corner = x < 64 && y < 20;
            changed += shown[1][i] != shown[0][i];
            outside += !in_corner && shown[1][i] != shown[0][i];
        }
        EXPECT_GT(changed, 100) << "the mark is there";
        EXPECT_EQ(outside, 0) << "the mark stays in its corner";
        EXPECT_EQ(shown[2], shown[0]) << "gone with the pause";
        EXPECT_TRUE(ffmpeg_tools::decode_frames(dir + "/quon-00001.png") == shown[0]) << "the screenshot has no mark";
    }));
    std::remove((dir + "/quon-00001.png").c_str());
    rmdir(dir.c_str());
}

TEST_F(Pipeline, FrameRateKeysStayWithin1And100)
{
    frame_clock->target_rate = 50;
    for (int i = 0; i < 60; i++) press('5');
    EXPECT_EQ(frame_clock->target_rate, 1);
    frame_clock->target_rate = 100;
    press('6');
    EXPECT_EQ(frame_clock->target_rate, 100);
    press('5');
    EXPECT_EQ(frame_clock->target_rate, 99);
}

TEST_F(Pipeline, BackgroundCycle)
{
    display_settings.background = 0x000000;
    press('q');
    EXPECT_EQ(display_settings.background, 0xFFFFFFu);
    press('q');
    const uint32_t random_colour = display_settings.background;
    EXPECT_EQ(random_colour & 0xFF000000u, 0u);
    if (random_colour != 0 && random_colour != 0xFFFFFF) {
        press('q');
        EXPECT_EQ(display_settings.background, 0x000000u);
    }
    display_settings.background = 0x123456;
    press('q');
    EXPECT_EQ(display_settings.background, 0x000000u);
}

TEST_F(Pipeline, PauseTakesKeysUntilPAgainAndDrawsNothing)
{
    const uint8_t blur = display_settings.blur;
    // The first frame's close takes p; the paused steps take the rest.
    for (char key : {'p', 'b', ' ', 'p'}) xkbd_feed(key);
    const int64_t counted = frame_clock->frame_count;
    headless_loop(10);
    EXPECT_EQ(display_settings.demo_paused, 0);
    EXPECT_EQ(display_settings.blur, blur ^ 1) << "keys work during the pause";
    EXPECT_EQ(presentations, 2) << "nothing is presented while paused: the frame, then with the pause's mark";
    EXPECT_EQ(frame_clock->frame_count, counted) << "space, obeyed right after the pause, ends the loop";
    EXPECT_FALSE(requests.next_scene);
}

// While paused, `h` shows or hides the key table at once, over the same
// picture; keys that leave the overlay as it is show nothing.
TEST_F(Pipeline, TheOverlayFollowsItsKeyAtOnceWhilePaused)
{
    std::vector<std::vector<uint32_t>> shown;
    headless_frame_hook = [&](const Image* frame) {
        shown.emplace_back(frame->pixels, frame->pixels + img_pixel_count(frame));
    };
    for (char key : {'p', 'h', '8', 'h', 'p'}) xkbd_feed(key);
    headless_loop(1);
    ASSERT_EQ(shown.size(), 4u) << "the frame, with the pause's mark, then with the key table, then without";
    EXPECT_NE(shown[2], shown[1]);
    EXPECT_EQ(shown[3], shown[1]);
    EXPECT_FALSE(help_overlay_on);
}

// Escape during the pause fades out, ends the pause and stops the run.
TEST_F(Pipeline, EscapeDuringThePauseFadesOutAndStops)
{
    EXPECT_TRUE(headless_in_fresh_start([] {
        int presented = 0;
        headless_frame_hook = [&](const Image*) { presented++; };
        xkbd_feed('p');
        xkbd_feed(27);
        headless_loop(10);   // ends with the stop
        headless_frame_hook = nullptr;
        presented -= 2;      // the frame the pause came in, and it again with the pause's mark
        EXPECT_TRUE(run_stopping());
        EXPECT_EQ(presented, 32);
    }));
}
