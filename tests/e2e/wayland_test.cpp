// The Wayland display under a real compositor: weston's headless backend
// for the pictures, the pacing and the faults; weston's x11 backend inside
// Xvfb, driven by xdotool, for the keys and the pointer; the choice between
// Wayland and X11. No sound device anywhere (--sound none).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include "driver/window_marks.h"
#include "e2e/display_support.h"
#include "e2e/harness.h"
#include "e2e/weston.h"
#include "image/img.h"
#include "image/pnm.h"
#include "media/ffmpeg_tools.h"

using namespace std::chrono_literals;

namespace {

#ifdef QUON_HAVE_WAYLAND
constexpr bool WAYLAND_BUILT_IN = true;
#else
constexpr bool WAYLAND_BUILT_IN = false;
#endif

constexpr uint32_t DESKTOP = 0x204060;   // the test compositor's background

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The capture files of dir, newest first, at most `count`.
std::vector<std::string> newest_captures(const std::string& dir, size_t count)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0) names.push_back(dir + "/" + name);
    }
    std::sort(names.rbegin(), names.rend());
    if (names.size() > count) names.resize(count);
    return names;
}

// Pixels of the shot that are not the frame at `block` from (x0, y0) with
// black around it.
long shot_differs(const std::vector<uint32_t>& shot, int width, int height, const Image* frame, int block, int x0,
                  int y0, bool paused = false)
{
    // Paused, the window carries the pause's mark, which the frame does not.
    const HelpPanel mark = window_marks_pause_area();
    long differ = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int fx = x - x0, fy = y - y0;
            if (paused && fx >= mark.x * block && fy >= mark.y * block && fx < (mark.x + mark.width) * block &&
                fy < (mark.y + mark.height) * block)
                continue;
            const bool inside = fx >= 0 && fy >= 0 && fx < frame->width * block && fy < frame->height * block;
            const uint32_t want = inside ? img_get_pixel(frame, fx / block, fy / block) & 0xFFFFFF : 0;
            differ += shot[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != want;
        }
    return differ;
}

size_t count_in(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

size_t lines_of(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

bool skip_without_weston()
{
    const std::string missing = e2e::weston_missing();
    if (missing.empty()) return false;
    std::printf("skipped: %s\n", missing.c_str());
    return true;
}

// No X server answers there: a demo given it can only be on Wayland.
constexpr const char* NO_X = ":987";

}  // namespace

// ---------------------------------------------------------------------------
// Headless weston.

struct ShotCase {
    int scale;                       // weston's output scale
    std::vector<std::string> args;
    int block;                       // physical pixels per frame pixel
    int x0, y0;                      // the frame's corner on the output
};

void PrintTo(const ShotCase& c, std::ostream* out) { *out << "scale " << c.scale << ", block " << c.block; }

class WaylandShot : public testing::TestWithParam<ShotCase> {};

// Fullscreen on an 800 x 600 output: the shot is a frame the demo captured,
// pixel for pixel at its block and offset, black around it. A blurred,
// misplaced or black (padding byte) window cannot pass.
TEST_P(WaylandShot, FullscreenShotIsTheFrameExactlyAtItsOffset)
{
    if (!WAYLAND_BUILT_IN || skip_without_weston()) GTEST_SKIP() << "no Wayland display or no weston";
    const ShotCase& c = GetParam();
    e2e::Weston weston({800, 600, c.scale, "", ""});
    ASSERT_TRUE(weston.ok()) << weston.log();
    e2e::Demo demo(NO_X, joined({"--sound", "none", "--capture", "--scene", "clouds"}, c.args), weston.environment());
    const std::string dir = demo.workdir();
    // Past the start-up's fades (black, shown back to back) into the clouds,
    // which have no black pixel: a frame that tells a misplaced one.
    ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 150; }, 60s)) << demo.stderr_text();
    const int width = 800 * c.scale, height = 600 * c.scale;
    long best = -1;
    const bool matched = e2e::eventually([&] {
        const std::vector<uint32_t> shot = weston.screenshot();
        if (shot.empty()) return false;
        for (const std::string& name : newest_captures(dir, 120)) {
            Image* frame = img_load_pnm(name.c_str());   // null while half-written
            if (!frame) continue;
            const auto black = std::count(frame->pixels, frame->pixels + img_pixel_count(frame), 0u);
            const long differ = black > 1000 ? -1 : shot_differs(shot, width, height, frame, c.block, c.x0, c.y0);
            img_destroy(&frame);
            if (differ < 0) continue;
            if (best < 0 || differ < best) best = differ;
            if (differ == 0) return true;
        }
        return false;
    }, 30s);
    EXPECT_TRUE(matched) << "the fewest differing pixels: " << best << "\n" << demo.stderr_text();
    EXPECT_TRUE(demo.running()) << demo.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Outputs, WaylandShot,
                         testing::Values(ShotCase{1, {"--fullscreen", "--zoom", "2"}, 2, 144, 44},
                                         ShotCase{2, {"--fullscreen"}, 4, 288, 88}),
                         [](const testing::TestParamInfo<ShotCase>& info) {
                             return "Scale" + std::to_string(info.param.scale);
                         });

// Weston's headless output repaints at about 38 frames a second whatever
// the client asks, and a stopped compositor at none: the demo's clock keeps
// its pace meanwhile (40 a second: the silent sound device takes a block of
// 1102 samples a frame), as frame callbacks decide only which frames are
// committed.
TEST(WaylandHeadless, ClockKeepsItsRateWhileTheCompositorPresentsFewerOrNone)
{
    if (!WAYLAND_BUILT_IN || skip_without_weston()) GTEST_SKIP() << "no Wayland display or no weston";
    e2e::Weston weston;
    ASSERT_TRUE(weston.ok()) << weston.log();
    e2e::Demo demo(NO_X, {"--sound", "none", "--capture", "--scene", "clouds"},
                   joined(weston.environment(), {"WAYLAND_DEBUG=1"}));
    const std::string dir = demo.workdir();
    ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 50; }, 60s)) << demo.stderr_text();
    // Commits counted in the protocol log: one attach each.
    const auto commits = [&] { return count_in(demo.stderr_text(), ".attach(wl_buffer@"); };
    struct Rates {
        double demo, committed;
    };
    auto measure = [&](std::chrono::milliseconds span) {
        const size_t frames_before = e2e::capture_count(dir), commits_before = commits();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(span);
        const size_t frames_after = e2e::capture_count(dir), commits_after = commits();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return Rates{static_cast<double>(frames_after - frames_before) / seconds,
                     static_cast<double>(commits_after - commits_before) / seconds};
    };
    const Rates presenting = measure(5s);
    weston.pause(true);
    std::this_thread::sleep_for(200ms);   // a commit on its way when it stopped
    const Rates stopped = measure(3s);
    weston.pause(false);
    const Rates again = measure(2s);
    std::printf("presenting: demo %.1f, committed %.1f frames/s; compositor stopped: demo %.1f, committed %.1f; "
                "going again: demo %.1f, committed %.1f\n",
                presenting.demo, presenting.committed, stopped.demo, stopped.committed, again.demo, again.committed);
    for (const Rates& r : {presenting, stopped, again}) {
        EXPECT_GE(r.demo, 38.5);
        EXPECT_LE(r.demo, 51.0);
    }
    EXPECT_GT(presenting.committed, 20.0);
    EXPECT_LE(presenting.committed, presenting.demo + 0.5);
    EXPECT_EQ(stopped.committed, 0.0) << "committed without the compositor's frame callback";
    EXPECT_GT(again.committed, 20.0) << "the commits did not come back";
    EXPECT_TRUE(demo.running()) << demo.stderr_text().substr(0, 2000);
}

// The compositor killed mid-run: one line, the end in bounded time through
// the driver, and the recording finished and summed up as at Escape.
TEST(WaylandHeadless, CompositorKilledMidRunEndsInOneLineWithTheRecordingFinished)
{
    if (!WAYLAND_BUILT_IN || skip_without_weston()) GTEST_SKIP() << "no Wayland display or no weston";
    std::optional<e2e::Weston> weston(std::in_place);
    ASSERT_TRUE(weston->ok()) << weston->log();
    e2e::Demo demo(NO_X, {"--sound", "none", "--capture", "--record", "run.mkv"}, weston->environment());
    const std::string dir = demo.workdir();
    ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 120; }, 60s)) << demo.stderr_text();
    weston->kill_compositor();
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited) << "still running 20 s after the compositor died";
    EXPECT_EQ(result.status, 1);
    const std::string message = demo.stderr_text();
    EXPECT_EQ(count_in(message, "lost the connection to the Wayland compositor"), 1u) << message;
    // Then the run ends through the driver: the recording's last line and summary, nothing else.
    EXPECT_EQ(count_in(message, "\n"), 3u) << message;
    EXPECT_EQ(count_in(message, "quondemo: run.mkv: "), 1u) << message;
    EXPECT_EQ(ffmpeg_tools::decode_errors(dir + "/run.mkv"), "");
    EXPECT_GT(std::atoi(ffmpeg_tools::probe(dir + "/run.mkv", "v:0", "nb_read_frames").c_str()), 0);
}

// A compositor without xdg-shell (weston's fullscreen shell) cannot show a
// window: one line naming what is missing, status 1.
TEST(WaylandHeadless, CompositorWithoutXdgShellGivesOneLineAndStatusOne)
{
    if (!WAYLAND_BUILT_IN || skip_without_weston()) GTEST_SKIP() << "no Wayland display or no weston";
    e2e::Weston weston({800, 600, 1, "", "fullscreen-shell.so"});
    ASSERT_TRUE(weston.ok()) << weston.log();
    e2e::Demo demo(NO_X, {"--sound", "none"}, weston.environment());
    const e2e::ExitResult result = demo.wait_exit(30s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const std::string message = demo.stderr_text();
    EXPECT_EQ(lines_of(message), 1u) << message;
    EXPECT_NE(message.find("offers no xdg_wm_base"), std::string::npos) << message;
}

// ---------------------------------------------------------------------------
// The choice between the two displays, with both there (or neither).

struct ChoiceCase {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;   // WAYLAND_DISPLAY=@ stands for the running weston's socket
    const char* chosen;             // "wayland", "x11", or null: no window
    const char* line;               // the failure's line, when none
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.what; }

class DisplayChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoice, TakesTheServerAskedFor)
{
    if (!WAYLAND_BUILT_IN || skip_without_weston()) GTEST_SKIP() << "no Wayland display or no weston";
    const ChoiceCase& c = GetParam();
    e2e::Xvfb x;
    ASSERT_TRUE(x.ok());
    e2e::Weston weston;
    ASSERT_TRUE(weston.ok()) << weston.log();
    std::vector<std::string> env = {weston.environment()[0], "WAYLAND_DEBUG=1"};
    for (const std::string& e : c.env) env.push_back(e == "WAYLAND_DISPLAY=@" ? weston.environment()[1] : e);
    const bool no_x = std::find(c.env.begin(), c.env.end(), "NO_X") != c.env.end();
    e2e::Demo demo(no_x ? NO_X : x.name(), joined({"--sound", "none"}, c.args), env);
    if (!c.chosen) {
        const e2e::ExitResult result = demo.wait_exit(30s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        const std::string message = demo.stderr_text();
        EXPECT_EQ(lines_of(message), 1u) << message;
        EXPECT_NE(message.find(c.line), std::string::npos) << message;
        return;
    }
    // On Wayland the protocol log names the toplevel; on X the window is
    // there. The one asked for is waited for, then the other looked at.
    const bool wayland = std::string(c.chosen) == "wayland";
    auto on_wayland = [&] { return demo.stderr_text().find("xdg_toplevel@") != std::string::npos; };
    if (wayland) {
        EXPECT_TRUE(e2e::eventually(on_wayland, 60s)) << c.what;
        EXPECT_EQ(e2e::find_window(x.connection(), "QUONVIEW", 2s), 0u) << c.what;
    } else {
        EXPECT_NE(e2e::find_window(x.connection(), "QUONVIEW", 60s), 0u) << c.what;
        EXPECT_FALSE(on_wayland()) << c.what;
    }
    EXPECT_TRUE(demo.running()) << demo.stderr_text().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChoice,
    testing::Values(
        ChoiceCase{"auto: the compositor answers", {}, {"WAYLAND_DISPLAY=@"}, "wayland", nullptr},
        ChoiceCase{"auto: no compositor there, X11", {}, {"WAYLAND_DISPLAY=nobody-here"}, "x11", nullptr},
        ChoiceCase{"auto: WAYLAND_DISPLAY unset, X11", {}, {}, "x11", nullptr},
        ChoiceCase{"the option forces X11", {"--display-server", "x11"}, {"WAYLAND_DISPLAY=@"}, "x11", nullptr},
        ChoiceCase{"the environment forces X11", {}, {"WAYLAND_DISPLAY=@", "QUON_DISPLAY_SERVER=x11"}, "x11", nullptr},
        ChoiceCase{"the option wins over the environment",
                   {"--display-server=wayland"},
                   {"WAYLAND_DISPLAY=@", "QUON_DISPLAY_SERVER=x11"},
                   "wayland",
                   nullptr},
        ChoiceCase{"Wayland forced, no compositor",
                   {"--display-server", "wayland"},
                   {"WAYLAND_DISPLAY=nobody-here"},
                   nullptr,
                   "cannot connect to the Wayland compositor \"nobody-here\""},
        ChoiceCase{"auto, neither answers",
                   {},
                   {"WAYLAND_DISPLAY=nobody-here", "NO_X"},
                   nullptr,
                   "cannot open the X display \":987\"; is an X server running and DISPLAY set? (nor did the "
                   "Wayland compositor \"nobody-here\" answer)"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return "Case" + std::to_string(info.index); });

// A build without the Wayland display says so when asked for it.
TEST(DisplayChoiceWithoutWayland, AskedForWaylandSaysItIsNotBuiltIn)
{
    if (WAYLAND_BUILT_IN) GTEST_SKIP() << "this build has the Wayland display";
    e2e::Demo demo(NO_X, {"--sound", "none", "--display-server", "wayland"}, {"WAYLAND_DISPLAY=wayland-0"});
    const e2e::ExitResult result = demo.wait_exit(30s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const std::string message = demo.stderr_text();
    EXPECT_EQ(lines_of(message), 1u) << message;
    EXPECT_NE(message.find("built without the Wayland display"), std::string::npos) << message;
}

// ---------------------------------------------------------------------------
// Weston's x11 backend inside Xvfb: a seat that xdotool drives.

namespace {

class WaylandSeat : public testing::Test {
protected:
    void SetUp() override
    {
        if (!WAYLAND_BUILT_IN || skip_without_weston() ||
            std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no Wayland display, weston or xdotool";
        ASSERT_TRUE(x.ok());
        weston.emplace(e2e::WestonSetup{800, 600, 1, x.name(), ""});
        ASSERT_TRUE(weston->ok()) << weston->log();
        // Weston's output: the one top-level window of the X server.
        ASSERT_TRUE(e2e::eventually([&] {
            Window root_back, parent;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(x.connection(), DefaultRootWindow(x.connection()), &root_back, &parent, &children, &count);
            for (unsigned i = 0; i < count; i++) {
                XWindowAttributes a;
                if (XGetWindowAttributes(x.connection(), children[i], &a) && a.map_state == IsViewable &&
                    a.width == 800 && a.height == 600)
                    output = children[i];
            }
            if (children) XFree(children);
            return output != 0;
        }, 20s));
        e2e::Geometry g = e2e::geometry(x.connection(), output);
        output_x = g.x;
        output_y = g.y;
    }

    void start(const std::vector<std::string>& args)
    {
        demo.emplace(x.name(), joined({"--sound", "none", "--capture"}, args), weston->environment());
        dir = demo->workdir();
        ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 30; }, 60s)) << demo->stderr_text();
    }

    std::vector<uint32_t> shown() { return e2e::window_pixels(x.connection(), output, 800, 600); }

    // xdotool on the X server; positions on weston's output. The first
    // motion enters weston's window at 0, 0: it goes there first.
    void xdotool(const std::string& words)
    {
        const std::string command = "DISPLAY=" + x.name() + " xdotool " + words + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void move_to(int at_x, int at_y)
    {
        pointer_x = at_x;
        pointer_y = at_y;
        xdotool("mousemove " + std::to_string(output_x) + " " + std::to_string(output_y) + " sleep 0.05 mousemove " +
                std::to_string(output_x + at_x) + " " + std::to_string(output_y + at_y));
    }

    // The demo's window on the output: the box of what is not the desktop,
    // weston's cursor beside the pointer aside.
    bool window_box(int* left, int* top, int* right, int* bottom)
    {
        const std::vector<uint32_t> p = shown();
        *left = 800, *top = 600, *right = -1, *bottom = -1;
        auto cursor = [&](int x1, int y) {
            return x1 >= pointer_x - 4 && x1 < pointer_x + 40 && y >= pointer_y - 4 && y < pointer_y + 40;
        };
        for (int y = 0; y < 600 && !p.empty(); y++)
            for (int x1 = 0; x1 < 800; x1++)
                if ((p[static_cast<size_t>(y) * 800 + static_cast<size_t>(x1)] & 0xFFFFFF) != DESKTOP &&
                    !cursor(x1, y)) {
                    *left = std::min(*left, x1);
                    *right = std::max(*right, x1);
                    *top = std::min(*top, y);
                    *bottom = std::max(*bottom, y);
                }
        return *right > *left && *bottom > *top;
    }

    // Fullscreen: no desktop anywhere, black corners.
    bool fullscreen_shown()
    {
        const std::vector<uint32_t> p = shown();
        if (p.empty()) return false;
        for (size_t corner : {size_t{0}, size_t{799}, size_t{599 * 800}, size_t{599 * 800 + 799}})
            if ((p[corner] & 0xFFFFFF) != 0) return false;
        return std::none_of(p.begin(), p.end(), [](uint32_t v) { return (v & 0xFFFFFF) == DESKTOP; });
    }

    // libdecor's title bar is near black (the desktop's shadowed blue is
    // not): its top row and its ends on the output.
    bool title_bar(int* top, int* left, int* right)
    {
        const std::vector<uint32_t> p = shown();
        for (int y = 0; y < 600 && !p.empty(); y++) {
            int dark = 0, first = -1, last = -1;
            for (int x1 = 0; x1 < 800; x1++)
                if ((p[static_cast<size_t>(y) * 800 + static_cast<size_t>(x1)] & 0xF0F0F0) == 0) {
                    dark++;
                    if (first < 0) first = x1;
                    last = x1;
                }
            if (dark >= 100) {
                *top = y, *left = first, *right = last;
                return true;
            }
        }
        return false;
    }

    // Clicks into the window's middle: the desktop shell gives it the keys.
    void focus()
    {
        int left, top, right, bottom;
        ASSERT_TRUE(e2e::eventually([&] { return window_box(&left, &top, &right, &bottom); }, 20s));
        move_to((left + right) / 2, (top + bottom) / 2 + 20);
        xdotool("click 1");
    }

    e2e::Xvfb x{"1024x768x24"};
    std::optional<e2e::Weston> weston;
    std::optional<e2e::Demo> demo;
    std::string dir;
    Window output = 0;
    int output_x = 0, output_y = 0;
    int pointer_x = 0, pointer_y = 0;   // on the output, where weston draws its cursor
};

// Share of black pixels in the newest readable capture; -1 when none is.
double black_share(const std::string& dir)
{
    for (const std::string& name : newest_captures(dir, 3)) {
        Image* frame = img_load_pnm(name.c_str());
        if (!frame) continue;
        const size_t black = static_cast<size_t>(
            std::count_if(frame->pixels, frame->pixels + img_pixel_count(frame), [](uint32_t v) { return v == 0; }));
        const double share = static_cast<double>(black) / static_cast<double>(img_pixel_count(frame));
        img_destroy(&frame);
        return share;
    }
    return -1;
}

}  // namespace

// F11 on and off, the pointer sprite at the pointer's frame pixel, space on
// to the next scene, Escape to the end.
TEST_F(WaylandSeat, KeysAndPointerReachTheDemo)
{
    start({"--scene", "clouds,scroll"});
    focus();
    xdotool("key F11");
    ASSERT_TRUE(e2e::eventually([&] { return fullscreen_shown(); }, 20s)) << "F11 did not make it fullscreen";

    // Fullscreen on 800 x 600: frame pixel (50, 30) is at (144 + 100, 44 + 60);
    // the pointer wiggles within that pixel until a frame shows the sprite there.
    int wiggle = 0;
    const bool seen = e2e::eventually([&] {
        xdotool("mousemove " + std::to_string(output_x + 244 + (wiggle++ & 1)) + " " + std::to_string(output_y + 104));
        std::this_thread::sleep_for(60ms);
        Image* frame = e2e::last_capture(dir);
        const bool there = e2e::sprite_drawn_at(frame, 50, 30);
        img_destroy(&frame);
        return there;
    }, 30s);
    EXPECT_TRUE(seen) << "no frame with the sprite at (50, 30)";

    // Paused, the output is the last frame exactly, the pointer over it
    // drawn by the frame's sprite and by nothing else.
    xdotool("key p");
    size_t frames = e2e::capture_count(dir);
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(e2e::eventually([&] {
        const size_t now = e2e::capture_count(dir);
        if (now != frames) frames = now, since = std::chrono::steady_clock::now();
        return std::chrono::steady_clock::now() - since > 500ms;
    }, 20s));
    Image* last = e2e::last_capture(dir);
    ASSERT_NE(last, nullptr);
    long differ = -1;
    EXPECT_TRUE(e2e::eventually([&] { return (differ = shot_differs(shown(), 800, 600, last, 2, 144, 44, true)) == 0; }, 10s))
        << differ << " pixels differ from the last frame";
    // s saves the picture on screen, as under X11.
    xdotool("key s");
    std::vector<uint32_t> saved;
    EXPECT_TRUE(e2e::eventually([&] {
        saved = ffmpeg_tools::decode_frames(dir + "/quon-00001.png");
        return saved.size() == img_pixel_count(last);
    }, 20s)) << "no screenshot";
    EXPECT_TRUE(saved.size() == img_pixel_count(last) && std::equal(saved.begin(), saved.end(), last->pixels))
        << "the screenshot is not the frame shown";
    img_destroy(&last);
    xdotool("key p");

    xdotool("key F11");
    EXPECT_TRUE(e2e::eventually([&] {
        const std::vector<uint32_t> p = shown();
        return std::count_if(p.begin(), p.end(), [](uint32_t v) { return (v & 0xFFFFFF) == DESKTOP; }) > 300000;
    }, 20s)) << "F11 again did not bring the window back";

    // The clouds have no black pixel; the scroller is black but for its text.
    EXPECT_LT(black_share(dir), 0.1);
    xdotool("key space");
    EXPECT_TRUE(e2e::eventually([&] {
        const double share = black_share(dir);
        return share > 0.5 && share < 0.99;
    }, 30s)) << "space did not go on to the scroller";

    // `+` is Shift and = on this layout: the scroll text's speed up by one
    // (what it does is the key table's, tested under X). Held down, a key
    // repeats, the client's job on Wayland: `5` held for a second and a
    // half takes the frame rate from 50 down by many steps, below the 40 a
    // second the sound's pace allows, where one press would leave it.
    xdotool("key plus");
    const auto rate = [&] {
        const size_t before = e2e::capture_count(dir);
        std::this_thread::sleep_for(2s);
        return static_cast<double>(e2e::capture_count(dir) - before) / 2.0;
    };
    const double paced = rate();
    xdotool("keydown 5 sleep 1.5 keyup 5");
    const double slowed = rate();
    std::printf("frames a second: %.1f, then %.1f after holding 5\n", paced, slowed);
    EXPECT_GE(paced, 38.0);
    EXPECT_LT(slowed, 33.0) << "holding 5 did not repeat it";

    xdotool("key Escape");
    const e2e::ExitResult result = demo->wait_exit(20s);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << demo->stderr_text();
}

// The title bar's close button ends the run as the X window's does.
TEST_F(WaylandSeat, CloseButtonEndsTheRunWithStatusZero)
{
    start({"--scene", "clouds"});
    // The close button is the title bar's rightmost, in its top right corner.
    int top = -1, left = -1, right = -1;
    ASSERT_TRUE(e2e::eventually([&] { return title_bar(&top, &left, &right); }, 20s)) << "no title bar";
    move_to(right - 16, top + 12);
    xdotool("click 1");
    const bool ended = demo->wait_exit(10s).exited;
    ASSERT_TRUE(ended) << "the close button did not end the run";
    EXPECT_EQ(demo->wait_exit(1s).status, 0) << demo->stderr_text();
}

// A window dragged to another size keeps it, the frame centred on black
// at the largest block that fits; z takes it to the next zoom's size; the
// title bar's maximise button gives it the output, the frame again scaled
// and centred, and gives the zoom's size back.
TEST_F(WaylandSeat, ResizeZoomKeyAndMaximise)
{
    start({"--scene", "clouds"});
    focus();
    int top = -1, left = -1, right = -1;
    const auto title_width = [&] { return title_bar(&top, &left, &right) ? right - left + 1 : 0; };
    ASSERT_TRUE(e2e::eventually([&] { return title_width() == 256; }, 20s)) << title_width();
    // The frame's edges in the window's content (24 rows of title bar
    // above it): black before (x0, y0), frame from there.
    const auto frame_from = [&](int x0, int y0) {
        const std::vector<uint32_t> p = shown();
        const auto at = [&](int x1, int y) {
            return p[static_cast<size_t>(top + 24 + y) * 800 + static_cast<size_t>(left + x1)] & 0xFFFFFF;
        };
        return !p.empty() && at(x0 - 1, y0 + 100) == 0 && at(x0, y0 + 100) != 0 && at(x0 + 100, y0 - 1) == 0 &&
               at(x0 + 100, y0) != 0;
    };

    // By its bottom right corner (libdecor's border, beside the frame) to
    // 500 x 400: the frame at 1 from (122, 72).
    ASSERT_TRUE(title_bar(&top, &left, &right));
    const int corner_x = right + 3, corner_y = top + 24 + 256 + 3;
    move_to(corner_x, corner_y);
    xdotool("mousedown 1 sleep 0.2 mousemove " + std::to_string(output_x + corner_x + 40) + " " +
            std::to_string(output_y + corner_y + 40) + " sleep 0.2 mousemove " +
            std::to_string(output_x + corner_x + 500 - 256) + " " + std::to_string(output_y + corner_y + 400 - 256) +
            " sleep 0.3 mouseup 1");
    pointer_x = corner_x + 500 - 256;
    pointer_y = corner_y + 400 - 256;
    EXPECT_TRUE(e2e::eventually([&] { return title_width() == 500 && frame_from(122, 72); }, 20s))
        << "not 500 wide with the frame centred: title bar " << title_width();

    xdotool("key z");
    EXPECT_TRUE(e2e::eventually([&] { return title_width() == 512; }, 20s))
        << title_width() << "\n" << demo->stderr_text();

    // Maximise is the second button from the right. The whole output, the
    // title bar at the top: under it 800 x 576 hold the frame at 2 from
    // (144, 32).
    ASSERT_TRUE(title_bar(&top, &left, &right));
    move_to(right - 48, top + 12);
    xdotool("click 1");
    EXPECT_TRUE(e2e::eventually([&] { return title_width() == 800 && frame_from(144, 32); }, 20s))
        << "not maximised with the frame centred: title bar " << title_width();
    ASSERT_TRUE(title_bar(&top, &left, &right));
    move_to(right - 48, top + 12);
    xdotool("click 1");
    EXPECT_TRUE(e2e::eventually([&] { return title_width() == 512; }, 20s)) << title_width();
}
