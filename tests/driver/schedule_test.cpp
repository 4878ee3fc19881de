// The spine, headless: the schedule's order and frame counts, and the keys
// that end a scene or the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/demo.h"
#include "driver/requests.h"
#include "driver/schedule.h"
#include "platform/xkbd.h"
#include "support/headless.h"

namespace {

// The scenes of a run, by title, with the frames each counted on the frame
// clock (fade-outs and fades to white count none).
std::vector<std::pair<std::string, int>> record_titles(Frames (*run)(), int64_t* presented = nullptr)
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
    headless_step(run());
    if (!runs.empty()) runs.back().second = frame_clock->frame_count - run_start;
    headless_frame_hook = nullptr;
    return runs;
}

}  // namespace

TEST(Schedule, FixedScenesThenTheFourChancesInOrder)
{
    headless_demo_start();
    const auto runs = record_titles(schedule_run_pass);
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
    headless_play(scene_scroll);   // no fade before or after it
    headless_frame_hook = nullptr;
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(frame_clock->frame_count, count_before);
    EXPECT_EQ(requests.next_scene, 0) << "the flag is cleared for the next scene";
}

TEST(Schedule, UnknownKeysChangeNothing)
{
    headless_demo_start();
    const DisplaySettings before = display_settings;
    for (char ch : {'2', '3', '7', '9', 'e', 'x', 't', 'B', 'Q', 'W'}) xkbd_feed(ch);
    int frames = 0;
    headless_frame_hook = [&](const Image*) { frames++; };
    headless_play(scene_height_field);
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
        headless_step(schedule_run_pass());
        headless_frame_hook = nullptr;
        EXPECT_TRUE(run_stopping());
        EXPECT_EQ(titles, std::vector<std::string>{"STARS LIGHT 8"});
        ASSERT_EQ(black.size(), 40u + 32u);
        EXPECT_TRUE(black.back());
    }));
}

TEST(Schedule, FullPassWithEveryChanceSceneForced)
{
    headless_demo_start();
    schedule_force_chances = true;
    int64_t presented = 0;
    const auto runs = record_titles(schedule_run_pass, &presented);
    schedule_force_chances = false;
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
    const auto frames_of = [](const char* name) { return scene_frames(*schedule_find(name, std::strlen(name))); };
    int64_t most = 3 * int64_t{frames_of("sort")};   // the table holds it once, the pass four times
    for (const DemoScene& scene : DEMO_SCENES) most += scene_frames(scene);
    const int64_t scene_aquarella_frames = frames_of("aquarella");
    EXPECT_LE(presented, most);
    EXPECT_GT(presented, most - scene_aquarella_frames);
}

// ---------------------------------------------------------------------------
// The scene player: the table of names, --scene's orders and the menu's
// choices.

namespace {

// Back to the demo's own order however a test ends.
struct OwnOrderAfter {
    ~OwnOrderAfter()
    {
        schedule_use_own_order();
        requests.next_scene = false;
    }
};

std::vector<std::string> titles_of(const std::vector<std::pair<std::string, int>>& runs)
{
    std::vector<std::string> titles;
    for (const auto& run : runs) titles.push_back(run.first);
    return titles;
}

// The titles of `steps` steps of the order, each scene cut after its first
// frame by a space.
std::vector<std::string> cut_steps(int steps)
{
    std::vector<std::string> titles;
    for (int i = 0; i < steps; i++) {
        xkbd_feed(' ');
        for (const std::string& t : titles_of(record_titles(schedule_run_next))) titles.push_back(t);
    }
    return titles;
}

std::string names_line()
{
    std::string line;
    for (size_t i = 0; i < DEMO_SCENE_COUNT; i++) line += (i ? ", " : "") + std::string(DEMO_SCENES[i].name);
    return line;
}

}  // namespace

TEST(ScenePlayer, EveryScenePlaysByItsNameWithTheTitleItShows)
{
    headless_demo_start();
    OwnOrderAfter restore;
    std::vector<std::string> names;
    for (size_t i = 0; i < DEMO_SCENE_COUNT; i++) {
        const DemoScene& scene = DEMO_SCENES[i];
        names.push_back(scene.name);
        EXPECT_EQ(schedule_find(scene.name, std::strlen(scene.name)), &scene);
        ASSERT_TRUE(schedule_use_list(scene.name)) << scene.name;
        EXPECT_EQ(cut_steps(1), std::vector<std::string>{scene.title}) << scene.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"stars", "sort", "finite-state", "scroll", "clouds", "mix-show",
                                               "aquarella", "height-field", "balls"}));
}

TEST(ScenePlayer, AListPlaysInItsOrderRoundAndRoundWithTheSortOnlyWhereNamed)
{
    headless_demo_start();
    OwnOrderAfter restore;
    ASSERT_TRUE(schedule_use_list("balls,stars,height-field"));
    EXPECT_EQ(cut_steps(4), (std::vector<std::string>{"3D BALLS", "STARS LIGHT 8", "HEIGHT FIELD", "3D BALLS"}));
    ASSERT_TRUE(schedule_use_list("Clouds,SORT,clouds"));   // names in any case, a name twice
    EXPECT_EQ(cut_steps(3), (std::vector<std::string>{"CLOUDS", "SORT", "CLOUDS"}));
}

TEST(ScenePlayer, OnePassOfAListIsOneWholeRunOfEachNamedScene)
{
    headless_demo_start();
    OwnOrderAfter restore;
    ASSERT_TRUE(schedule_use_list("height-field,sort"));
    current_title = "";   // the height field's fade comes before its title
    const auto runs = record_titles(schedule_run_pass);
    const std::vector<std::pair<std::string, int>> expected = {{"HEIGHT FIELD", 501}, {"SORT", 250}};
    EXPECT_EQ(runs, expected);
    // What a render of this pass expects, from the table: each run's frames
    // with its fades.
    const auto frames_of = [](const char* name) { return scene_frames(*schedule_find(name, std::strlen(name))); };
    EXPECT_EQ(schedule_expected_pass_frames(), frames_of("height-field") + frames_of("sort"));
    int frames = 0;
    headless_frame_hook = [&](const Image*) { frames++; };
    headless_step(schedule_run_pass());
    headless_frame_hook = nullptr;
    EXPECT_EQ(frames, frames_of("height-field") + frames_of("sort"));
}

TEST(ScenePlayer, AListWithANameOfNoSceneIsRefusedInOneLineListingTheNames)
{
    headless_demo_start();
    OwnOrderAfter restore;
    ASSERT_TRUE(schedule_use_list("clouds"));
    struct Case {
        const char* list;
        const char* named;   // the name the line quotes
    } cases[] = {
        {"nope", "nope"},   {"balls,nope", "nope"}, {"", ""},           {",", ""},
        {"balls,", ""},     {"balls,,sort", ""},    {"ball", "ball"},   {"balls ", "balls "},
        {"3d-balls", "3d-balls"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(schedule_use_list(c.list)) << c.list;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("quondemo: unknown scene '") + c.named + "' in --scene; the scenes are " + names_line() + "\n")
            << c.list;
    }
    std::string many = "sort";
    for (int i = 0; i < 64; i++) many += ",sort";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(schedule_use_list(many.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quondemo: more than 64 scenes in --scene\n");
    // The order that was there stays.
    EXPECT_EQ(cut_steps(1), std::vector<std::string>{"CLOUDS"});
}

TEST(ScenePlayer, TheListNamesEachSceneWithItsTitleOnOneLine)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    schedule_print_scenes(out);
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);
    std::string expected;
    for (size_t i = 0; i < DEMO_SCENE_COUNT; i++) {
        std::string title = DEMO_SCENES[i].title;
        const size_t line_break = title.find("\n ");
        if (line_break != std::string::npos) title.erase(line_break, 1);
        std::string name = DEMO_SCENES[i].name;
        name.resize(13, ' ');
        expected += name + " " + title + "\n";
    }
    EXPECT_EQ(printed, expected);
    EXPECT_NE(printed.find("aquarella     FLOOD FILL AQUARELLA\n"), std::string::npos);
}

// A scene chosen in the menu (m, then its digit) ends the running one and
// plays next; the order goes on behind the chosen scene's next place in
// it, or, for a scene it does not hold, where it was.
TEST(ScenePlayer, AMenuChoicePlaysNextAndTheOrderGoesOnFromThere)
{
    headless_demo_start();
    OwnOrderAfter restore;
    struct Case {
        const char* list;   // null: the demo's own order
        char digit;
        std::vector<std::string> played, then;
    } cases[] = {
        {"sort,clouds,height-field", '8', {"SORT", "HEIGHT FIELD"}, {"SORT"}},
        {"sort,clouds", '9', {"SORT", "3D BALLS"}, {"CLOUDS"}},
        {"sort,clouds", '5', {"SORT", "CLOUDS"}, {"SORT"}},
        {nullptr, '5', {"STARS LIGHT 8", "CLOUDS"}, {"SORT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "own order");
        if (c.list)
            ASSERT_TRUE(schedule_use_list(c.list));
        else
            schedule_use_own_order();
        for (char key : {'m', c.digit, ' '}) xkbd_feed(key);
        EXPECT_EQ(titles_of(record_titles(schedule_run_next)), c.played);
        EXPECT_EQ(cut_steps(1), c.then);
    }
}
