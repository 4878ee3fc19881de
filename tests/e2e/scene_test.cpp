// The scene player as a user meets it: --list-scenes, --scene on the command
// line and in a render, and the scene menu pressed through XTest.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "driver/help_overlay.h"
#include "driver/schedule.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"
// Xlib's macros (None, Bool ...) must come after the test framework.
#include "e2e/harness.h"
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

const std::string NO_DISPLAY = ":";   // nobody serves it: a run that opened a window would end in status 1

struct Ran {
    int status;
    std::string out, err;
};

Ran run(const std::vector<std::string>& args, const std::string& workdir = "")
{
    e2e::Demo demo(NO_DISPLAY, args, {e2e::asan_options("")}, workdir);
    const e2e::ExitResult result = demo.wait_exit(300s);
    return {result.exited ? result.status : -1, demo.stdout_text(), demo.stderr_text()};
}

std::string scene_names()
{
    std::string names;
    for (size_t i = 0; i < DEMO_SCENE_COUNT; i++) names += (i ? ", " : "") + std::string(DEMO_SCENES[i].name);
    return names;
}

}  // namespace

TEST(SceneLine, ListScenesPrintsOneNameAndTitleALine)
{
    const Ran listed = run({"--list-scenes"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    size_t lines = 0;
    for (size_t at = 0; at < listed.out.size(); lines++) {
        const size_t end = listed.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = listed.out.substr(at, end - at);
        ASSERT_LT(lines, DEMO_SCENE_COUNT) << line;
        EXPECT_EQ(line.rfind(std::string(DEMO_SCENES[lines].name) + " ", 0), 0u) << line;
        at = end + 1;
    }
    EXPECT_EQ(lines, DEMO_SCENE_COUNT);
    for (const char* line : {"stars         STARS LIGHT 8\n", "sort          SORT\n", "aquarella     FLOOD FILL AQUARELLA\n",
                             "balls         3D BALLS\n"})
        EXPECT_NE(listed.out.find(line), std::string::npos) << line;
}

TEST(SceneLine, ABadNameIsOneLineListingTheNamesAndStatusTwo)
{
    for (const char* list : {"nope", "balls,nope", "balls,"}) {
        const Ran bad = run({"--scene", list});
        EXPECT_EQ(bad.status, 2) << list;
        EXPECT_EQ(bad.out, "") << list;
        const std::string named = std::string(list).substr(std::string(list).rfind(',') + 1);
        EXPECT_EQ(bad.err, "quondemo: unknown scene '" + named + "' in --scene; the scenes are " + scene_names() + "\n")
            << list;
    }
}

// --render with --scene: one pass is one run of each named scene, in order,
// after the start-up picture; frames of other scenes are not in the file.
TEST(SceneLine, RenderOfAListIsOneRunOfEachNamedScene)
{
    if (!recorder_built_in()) GTEST_SKIP() << "this build has no FFmpeg libraries";
    ASSERT_EQ(ffmpeg_tools::check_tools(), "");
    const std::string dir = e2e::make_temp_dir();
    const Ran rendered = run({"--render", "s.mkv", "--scene", "balls,height-field", "--passes", "1"}, dir);
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    const DemoScene* balls = schedule_find("balls", 5);
    const DemoScene* field = schedule_find("height-field", 12);
    ASSERT_TRUE(balls && field);
    const int frames = 1 + scene_frames(*balls) + scene_frames(*field);
    EXPECT_EQ(ffmpeg_tools::probe(dir + "/s.mkv", "v:0", "nb_read_frames"), std::to_string(frames));
    EXPECT_NE(rendered.err.find("s.mkv: " + std::to_string(frames) + " frames"), std::string::npos) << rendered.err;
    std::filesystem::remove_all(dir);
}

namespace {

constexpr uint32_t RIM = 0x108020, BAR = 0x084010;

class SceneMenuInTheWindow : public testing::Test {
protected:
    void start(const std::vector<std::string>& args)
    {
        ASSERT_TRUE(server.ok());
        demo.emplace(server.name(), args);
        window = e2e::find_window(x(), "QUONVIEW", 20s);
        ASSERT_NE(window, 0u) << demo->stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    }
    ::Display* x() { return server.connection(); }
    void key(KeySym sym) { e2e::press_key(x(), window, sym); }

    // The line the menu's bar lies on: -1 while the menu is not shown (its
    // rim rows not whole), -2 when it shows without a bar.
    int menu_bar_line()
    {
        const std::vector<uint32_t> p = e2e::window_pixels(x(), window, 256, 256);
        if (p.size() != 256u * 256u) return -1;
        const size_t lines = DEMO_SCENE_COUNT;
        const HelpPanel panel = help_overlay_panel_of(lines, 256, 256);
        auto at = [&](int px, int py) { return p[static_cast<size_t>(py * 256 + px)]; };
        for (int px = panel.x; px < panel.x + panel.width; px++)
            if (at(px, panel.y) != RIM || at(px, panel.y + panel.height - 1) != RIM) return -1;
        for (size_t i = 0; i < lines; i++)
            if (at(panel.x + 2, help_overlay_line_y(lines, i, 256)) == BAR) return static_cast<int>(i);
        return -2;
    }
    bool bar_comes_to(int line, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (menu_bar_line() == line) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void quit()
    {
        key(XK_Escape);
        const e2e::ExitResult result = demo->wait_exit(20s);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << demo->stderr_text();
    }

    e2e::Xvfb server;
    std::optional<e2e::Demo> demo;
    Window window = 0;
};

int line_of(const char* name) { return static_cast<int>(schedule_find(name, std::strlen(name)) - DEMO_SCENES); }

}  // namespace

// m opens the menu with the bar on the running scene; the cursor keys move
// it and Return plays that scene, a digit plays its scene; each choice
// closes the menu, and the next m shows the chosen scene running. Escape
// closes the menu without ending the demo.
TEST_F(SceneMenuInTheWindow, ArrowsReturnAndDigitsChooseTheSceneThatPlaysNext)
{
    start({"--scene", "sort"});
    EXPECT_EQ(menu_bar_line(), -1);
    key(XK_m);
    ASSERT_TRUE(bar_comes_to(line_of("sort"))) << "no menu with its bar on the sort after m";
    for (int i = 0; i < 3; i++) key(XK_Down);
    ASSERT_TRUE(bar_comes_to(line_of("clouds")));
    key(XK_Return);
    EXPECT_TRUE(bar_comes_to(-1)) << "the menu stayed after Return";
    key(XK_m);
    EXPECT_TRUE(bar_comes_to(line_of("clouds"))) << "the clouds are not what runs after choosing them";
    key(XK_9);
    EXPECT_TRUE(bar_comes_to(-1));
    key(XK_m);
    EXPECT_TRUE(bar_comes_to(line_of("balls"))) << "the balls are not what runs after their digit";
    key(XK_Up);
    EXPECT_TRUE(bar_comes_to(line_of("height-field")));
    key(XK_Escape);
    EXPECT_TRUE(bar_comes_to(-1)) << "Escape left the menu open";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(demo->wait_exit(0ms).exited) << "Escape in the menu ended the demo";
    quit();
}
