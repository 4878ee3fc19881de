// The spine, headless: the schedule's order and frame counts, and the keys
// that end a scene or the program.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/demo.h"
#include "platform/xkbd.h"
#include "support/headless.h"

namespace {

// The scenes of a run, by title, with the frames each counted on the frame
// clock (fade-outs and fades to white count none).
std::vector<std::pair<std::string, int>> record_titles(void (*run)(), int64_t* presented = nullptr)
{
    std::vector<std::pair<std::string, int>> runs;
    int32_t run_start = 0;
    headless_frame_hook = [&](const Image*) {
        if (presented) ++*presented;
        const std::string title = current_title;
        if (title.empty()) return;
        if (runs.empty() || runs.back().first != title) {
            if (!runs.empty()) runs.back().second = frame_clock->frame_count - run_start;
            run_start = frame_clock->frame_count;
            runs.emplace_back(title, 0);
        }
    };
    run();
    if (!runs.empty()) runs.back().second = frame_clock->frame_count - run_start;
    headless_frame_hook = nullptr;
    return runs;
}

}  // namespace

TEST(Schedule, FixedScenesThenTheFourChancesInOrder)
{
    headless_demo_start();
    const auto runs = record_titles(demo_run_schedule_once);
    const std::vector<std::pair<std::string, int>> fixed = {
        {"STARS LIGHT 8", 375}, {"SORT", 250}, {"FINITE STATE", 2500}, {"SORT", 250},
        {"SCROLL", 1500},       {"SORT", 250}, {"CLOUDS", 1250},       {"SORT", 250},
    };
    ASSERT_GE(runs.size(), fixed.size());
    for (size_t i = 0; i < fixed.size(); i++) EXPECT_EQ(runs[i], fixed[i]) << "scene " << i;

    // Whatever the draws gave, the random scenes come at most once each, in
    // their fixed order, with no sort between them.
    const std::vector<std::string> chances = {"MUSIC MIX SHOW", "FLOOD FILL\n AQUARELLA", "HEIGHT FIELD",
                                              "3D BALLS"};
    size_t next = 0;
    for (size_t i = fixed.size(); i < runs.size(); i++) {
        while (next < chances.size() && chances[next] != runs[i].first) next++;
        ASSERT_LT(next, chances.size()) << "unexpected scene " << runs[i].first;
        next++;
    }
}

TEST(Schedule, SpaceEndsTheSceneAfterThatFrameUncounted)
{
    headless_demo_start();
    const int32_t count_before = frame_clock->frame_count;
    xkbd_feed(' ');
    int frames = 0;
    headless_frame_hook = [&](const Image*) { frames++; };
    scene_scroll();   // no fade before or after it
    headless_frame_hook = nullptr;
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(frame_clock->frame_count, count_before);
    EXPECT_EQ(demo_control & DEMO_NEXT_SCENE_REQUESTED, 0) << "the flag is cleared for the next scene";
}

TEST(Schedule, UnknownKeysChangeNothing)
{
    headless_demo_start();
    const DisplaySettings before = display_settings;
    for (char ch : {'2', '3', '7', '9', 'e', 's', 't', 'B', 'Q', 'W'}) xkbd_feed(ch);
    int frames = 0;
    headless_frame_hook = [&](const Image*) { frames++; };
    scene_height_field();
    headless_frame_hook = nullptr;
    EXPECT_GE(frames, 501);
    EXPECT_EQ(display_settings.blur, 0);
    EXPECT_EQ(display_settings.glare, 0);
    EXPECT_EQ(display_settings.fps_overlay, before.fps_overlay);
    EXPECT_EQ(display_settings.music_paused, before.music_paused);
}

// Escape: the fade-out to black, then the stop: the scene's end step shows
// nothing more and the pass ends with that scene.
TEST(Schedule, EscapeFadesOutAndEndsThePass)
{
    EXPECT_TRUE(headless_in_fresh_start([] {
        std::vector<bool> black;
        std::vector<std::string> titles;
        headless_frame_hook = [&](const Image* frame) {
            bool all_black = true;
            for (size_t i = 0; i < img_pixel_count(frame); i++) all_black = all_black && frame->pixels[i] == 0;
            black.push_back(all_black);
            if (*current_title && (titles.empty() || titles.back() != current_title)) titles.push_back(current_title);
            if (black.size() == 40) xkbd_feed(27);   // the opening's setup fade and 8 frames
        };
        demo_run_schedule_once();
        headless_frame_hook = nullptr;
        EXPECT_TRUE(demo_stopping());
        EXPECT_EQ(titles, std::vector<std::string>{"STARS LIGHT 8"});
        ASSERT_EQ(black.size(), 40u + 32u);
        EXPECT_TRUE(black.back());
    }));
}

TEST(Schedule, FullPassWithEveryChanceSceneForced)
{
    headless_demo_start();
    demo_force_random_scenes = true;
    int64_t presented = 0;
    const auto runs = record_titles(demo_run_schedule_once, &presented);
    demo_force_random_scenes = false;
    std::vector<std::string> titles;
    for (const auto& run : runs) titles.push_back(run.first);
    const std::vector<std::string> expected = {
        "STARS LIGHT 8", "SORT", "FINITE STATE", "SORT", "SCROLL", "SORT", "CLOUDS", "SORT",
        "MUSIC MIX SHOW", "FLOOD FILL\n AQUARELLA", "HEIGHT FIELD", "3D BALLS",
    };
    EXPECT_EQ(titles, expected);
    ASSERT_EQ(runs.size(), expected.size());
    EXPECT_EQ(runs[8].second, 1500);
    EXPECT_LE(runs[9].second, 1250);
    EXPECT_EQ(runs[10].second, 501);
    EXPECT_EQ(runs[11].second, 750);
    // What the scenes say they present, which the render's estimate counts:
    // all of it, but for the part of the aquarella's most it did not run.
    const int64_t most = 4 * int64_t{scene_sort_frames} + scene_stars_light_8_frames + scene_finite_state_frames +
                         scene_scroll_frames + scene_clouds_frames + scene_music_mix_show_frames +
                         scene_aquarella_frames + scene_height_field_frames + scene_3d_balls_frames;
    EXPECT_LE(presented, most);
    EXPECT_GT(presented, most - scene_aquarella_frames);
}
