// Keys and the pointer as a user meets them: pressed through XTest on a
// private X server, judged by what the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

// Xlib's macros (None, Bool ...) must come after the test framework.
#include "driver/help_overlay.h"
#include "e2e/display_support.h"
#include "e2e/harness.h"
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

using Pixels = std::vector<uint32_t>;

uint32_t max_channel(uint32_t p) { return std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}); }

// The sort interlude paints every column down to the bottom row, with the
// bars (a permutation of 0 ... 255) covering half the picture: unlike the
// start-up picture, which is colour everywhere, or the stars.
bool sort_is_showing(const Pixels& p)
{
    if (p.size() != 256u * 256u) return false;
    for (int x = 0; x < 256; x++)
        if (p[static_cast<size_t>(255 * 256 + x)] == 0) return false;
    return std::count(p.begin(), p.end(), 0u) > 20000;
}

// Pixels that are neither black nor a saturated colour: the sort's bars,
// text and word are all saturated, so these come from blur or glare.
int mixed_pixels(const Pixels& p)
{
    int n = 0;
    for (size_t i = 16 * 256; i < p.size(); i++) {   // below the title row
        const uint32_t m = max_channel(p[i]);
        if (m > 0 && m < 255) n++;
    }
    return n;
}

class Keys : public testing::Test {
protected:
    void start(std::vector<std::string> args = {})
    {
        ASSERT_TRUE(server.ok());
        demo.emplace(server.name(), args);
        window = e2e::find_window(x(), "QUONVIEW", 20s);
        ASSERT_NE(window, 0u) << demo->stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    }
    ::Display* x() { return server.connection(); }
    Pixels pixels() { return e2e::window_pixels(x(), window, 256, 256); }
    void key(KeySym sym) { e2e::press_key(x(), window, sym); }

    // Polls the window until `ok` holds; false at the timeout.
    bool wait_for(const std::function<bool(const Pixels&)>& ok, std::chrono::milliseconds timeout)
    {
        return e2e::eventually([&] { return ok(pixels()); }, timeout);
    }
    // Skips the opening scene and waits for the sort interlude.
    void reach_sort()
    {
        key(XK_space);
        ASSERT_TRUE(wait_for(sort_is_showing, 60s)) << "the sort interlude never showed";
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

}  // namespace

TEST_F(Keys, EightShowsTheFrameCounter)
{
    start();
    reach_sort();
    // Rows 1..14 right of x = 128 hold only the tips of the tallest bars,
    // which also light row 15; anything else there is the counter.
    auto counter_pixels = [](const Pixels& p) {
        int n = 0;
        for (int x = 130; x < 255; x++) {
            if (p[static_cast<size_t>(15 * 256 + x)] != 0) continue;
            for (int y = 1; y < 15; y++) n += p[static_cast<size_t>(y * 256 + x)] != 0;
        }
        return n;
    };
    EXPECT_EQ(counter_pixels(pixels()), 0);
    key(XK_8);
    EXPECT_TRUE(wait_for([&](const Pixels& p) { return counter_pixels(p) > 30; }, 5s));
    quit();
}

TEST_F(Keys, BlurAndGlareShowProcessedFramesUntilSwitchedOff)
{
    start();
    reach_sort();
    EXPECT_LT(mixed_pixels(pixels()), 50);
    for (KeySym sym : {XK_b, XK_g}) {
        key(sym);
        EXPECT_TRUE(wait_for([](const Pixels& p) { return mixed_pixels(p) > 1000; }, 5s)) << XKeysymToString(sym);
        key(sym);
        EXPECT_TRUE(wait_for([](const Pixels& p) { return sort_is_showing(p) && mixed_pixels(p) < 50; }, 5s))
            << XKeysymToString(sym) << " off shows the plain scene again";
    }
    quit();
}

TEST_F(Keys, ClearOffWithFadeOffLeavesTrails)
{
    start();
    key(XK_space);
    key(XK_w);   // taken in the sort's first frame: clearing off, the sort keeps fade off
    ASSERT_TRUE(wait_for(sort_is_showing, 60s));
    // A clean sort frame lights about 33 000 pixels (the bars are a
    // permutation); trails keep every column's tallest bar.
    auto lit = [](const Pixels& p) { return std::count_if(p.begin(), p.end(), [](uint32_t v) { return v != 0; }); };
    EXPECT_TRUE(wait_for([&](const Pixels& p) { return lit(p) > 45000; }, 5s));
    quit();
}

TEST_F(Keys, QCyclesTheBackground)
{
    start();
    reach_sort();
    auto white_share = [](const Pixels& p) {
        return std::count(p.begin(), p.end(), 0xFFFFFFu) / static_cast<double>(p.size());
    };
    key(XK_q);
    EXPECT_TRUE(wait_for([&](const Pixels& p) { return white_share(p) > 0.3; }, 5s)) << "white background";
    key(XK_q);
    key(XK_q);
    EXPECT_TRUE(wait_for([&](const Pixels& p) {
        return sort_is_showing(p) && std::count(p.begin(), p.end(), 0u) > 20000;
    }, 5s)) << "back to black";
    quit();
}

// The help overlay: its rim rows whole and its text lit over the sort, gone
// again after the second h.
TEST_F(Keys, HShowsTheKeyTableUntilPressedAgain)
{
    start();
    reach_sort();
    const HelpPanel panel = help_overlay_panel(256, 256);
    auto overlay_shows = [&](const Pixels& p) {
        int rim = 0, text = 0;
        auto at = [&](int x, int y) { return p[static_cast<size_t>(y * 256 + x)]; };
        for (int x = panel.x; x < panel.x + panel.width; x++)
            for (int y : {panel.y, panel.y + panel.height - 1}) rim += at(x, y) == 0x108020u;
        for (int y = panel.y; y < panel.y + panel.height; y++)
            for (int x = panel.x; x < panel.x + panel.width; x++) text += at(x, y) == 0x20FF40u;
        return rim == 2 * panel.width && text > 500;
    };
    EXPECT_FALSE(overlay_shows(pixels()));
    key(XK_h);
    EXPECT_TRUE(wait_for(overlay_shows, 5s)) << "no key table after h";
    key(XK_h);
    EXPECT_TRUE(wait_for([&](const Pixels& p) { return sort_is_showing(p) && !overlay_shows(p); }, 5s))
        << "the key table stayed after the second h";
    quit();
}

TEST_F(Keys, PFreezesThePictureAndEscapeStillQuits)
{
    start();
    reach_sort();
    key(XK_p);
    std::this_thread::sleep_for(300ms);
    const Pixels frozen = pixels();
    std::this_thread::sleep_for(500ms);
    const Pixels later = pixels();
    EXPECT_EQ(later, frozen) << "the picture changed during the pause";
    key(XK_p);
    // The group word hops every frame, so the picture moves again.
    EXPECT_TRUE(wait_for([&](const Pixels& p) { return p != frozen; }, 5s));
    key(XK_p);
    std::this_thread::sleep_for(200ms);
    quit();   // Escape during the pause
}

TEST_F(Keys, SpaceLeavesTheSortThroughItsFadeToWhite)
{
    const std::string workdir = e2e::make_temp_dir();
    ASSERT_TRUE(server.ok());
    demo.emplace(server.name(), std::vector<std::string>{"--capture"}, std::vector<std::string>{}, workdir);
    window = e2e::find_window(x(), "QUONVIEW", 20s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    reach_sort();
    key(XK_space);
    // The fade ends in a pure white frame, then the next scene begins.
    EXPECT_TRUE(wait_for([](const Pixels& p) { return !sort_is_showing(p); }, 10s));
    quit();
    // In the captured frames a run of brightening frames ends in pure white.
    int white_frame = 0;
    for (int n = 1;; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.ppm", n);
        const std::string data = e2e::read_file(workdir + name);
        if (data.empty()) break;
        const std::string raster = data.substr(data.size() - 256 * 256 * 3);
        if (std::all_of(raster.begin(), raster.end(), [](char c) { return static_cast<unsigned char>(c) == 255; }))
            white_frame = n;
    }
    EXPECT_GT(white_frame, 128) << "no pure white frame after the sort";
    std::error_code ignored;
    std::filesystem::remove_all(workdir, ignored);
}

TEST_F(Keys, PointerShowsTheSpriteAndHidesTheXCursor)
{
    start();
    reach_sort();
    e2e::move_pointer_in(x(), window, 90, 120);
    e2e::move_pointer_in(x(), window, 100, 130);
    XSync(x(), False);
    // The sprite's top-left corner sits at the pointer: its pixels there are
    // not the sort's saturated colours alone, and they follow the pointer.
    auto sprite_near = [](const Pixels& p, int px, int py) {
        int lit = 0;
        for (int y = py; y < py + 16; y++)
            for (int x = px; x < px + 16; x++) lit += max_channel(p[static_cast<size_t>(y * 256 + x)]) != 255;
        return lit;
    };
    const Pixels before_motion = pixels();
    EXPECT_TRUE(wait_for([&](const Pixels& p) { return sprite_near(p, 100, 130) != sprite_near(before_motion, 100, 130); },
                         5s));
    int event_base = 0, error_base = 0;
    if (XFixesQueryExtension(x(), &event_base, &error_base)) {
        XFixesCursorImage* cursor = XFixesGetCursorImage(x());
        ASSERT_NE(cursor, nullptr);
        bool visible = false;
        for (int i = 0; i < cursor->width * cursor->height; i++) visible = visible || (cursor->pixels[i] >> 24) != 0;
        EXPECT_FALSE(visible) << "the X cursor shows over the window";
        XFree(cursor);
    }
    quit();
}
