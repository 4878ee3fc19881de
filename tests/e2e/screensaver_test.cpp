// The demo as a screen saver: the test plays the daemon. It makes and maps a
// black window, holds its buttons (as the daemon does: a second client asking
// for them is refused), starts the demo with --root or --window-id and reads
// the window back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/display_support.h"
#include "e2e/harness.h"
#include "image/pnm.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

constexpr long DAEMON_EVENTS = ButtonPressMask | ButtonReleaseMask;
// All the demo may ask of the window: its size and its exposures.
constexpr long DEMO_EVENTS = StructureNotifyMask | ExposureMask;

// The daemon's window, mapped, its buttons held by the test; white, so that
// the black around the frame is the demo's own.
Window make_saver_window(::Display* x, unsigned width, unsigned height)
{
    const int screen = DefaultScreen(x);
    const Window window = XCreateSimpleWindow(x, RootWindow(x, screen), 30, 40, width, height, 0,
                                              BlackPixel(x, screen), WhitePixel(x, screen));
    XSelectInput(x, window, DAEMON_EVENTS);
    XMapWindow(x, window);
    XSync(x, False);
    e2e::wait_viewable(x, window, 5s);
    return window;
}

std::set<Window> top_levels(::Display* x)
{
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    std::set<Window> found;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        found.insert(children, children + count);
    if (children) XFree(children);
    return found;
}

std::string hex(unsigned long id)
{
    std::ostringstream text;
    text << "0x" << std::hex << id;
    return text.str();
}

// Where the 256 x 256 frame goes in a window of that size: the largest
// scale up to 8, centred; in a smaller window every Nth pixel, N the
// smallest that fits.
struct Fit {
    int scale, divisor, x, y;
};

Fit expected_fit(int width, int height)
{
    const int fit = std::min(width, height) / 256;
    const int scale = std::clamp(fit, 1, 8);
    const int divisor = fit >= 1 ? 1 : (256 + std::min(width, height) - 1) / std::min(width, height);
    const int shown = (256 + divisor - 1) / divisor * scale;
    return {scale, divisor, (width - shown) / 2, (height - shown) / 2};
}

Image* reduced(const Image* frame, int divisor)
{
    Image* out = img_new();
    const int side = (frame->width + divisor - 1) / divisor;
    img_resize(out, side, side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) out->pixels[x + y * side] = img_get_pixel(frame, x * divisor, y * divisor);
    return out;
}

std::vector<std::string> captures(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0) names.push_back(dir + "/" + name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The demo held still (SIGSTOP), the window read back against the last few
// frames it captured (each is written before it is shown; the last may be
// half-written): one of them, at the expected scale and offset, black around.
// A frame mostly black would match at any offset: the scene fills it.
::testing::AssertionResult shows_a_recent_frame(::Display* x, Window window, int width, int height, e2e::Demo& demo)
{
    kill(demo.pid(), SIGSTOP);
    std::this_thread::sleep_for(150ms);
    XSync(x, False);
    const Fit fit = expected_fit(width, height);
    const std::vector<std::string> names = captures(demo.workdir());
    long fewest = -1;
    for (size_t i = names.size(); i > 0 && i + 3 > names.size(); i--) {
        Image* frame = img_load_pnm(names[i - 1].c_str());
        if (!frame) continue;
        const long lit = std::count_if(frame->pixels, frame->pixels + img_pixel_count(frame),
                                       [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
        if (lit < static_cast<long>(img_pixel_count(frame) / 2)) {
            img_destroy(&frame);
            continue;
        }
        Image* shown = fit.divisor > 1 ? reduced(frame, fit.divisor) : img_clone(frame);
        const long differing = e2e::window_differs_from_frame(x, window, static_cast<unsigned>(width),
                                                              static_cast<unsigned>(height), shown, fit.scale, fit.x,
                                                              fit.y);
        img_destroy(&shown);
        img_destroy(&frame);
        if (differing >= 0 && (fewest < 0 || differing < fewest)) fewest = differing;
    }
    kill(demo.pid(), SIGCONT);
    if (fewest == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no recent frame at scale " << fit.scale << ", divisor " << fit.divisor
                                         << ", offset (" << fit.x << ", " << fit.y << "): " << fewest
                                         << " pixels differ at best (" << names.size() << " captures)";
}

bool presenting(const std::string& dir, size_t more, std::chrono::milliseconds timeout)
{
    const size_t before = e2e::capture_count(dir);
    return e2e::eventually([&] { return e2e::capture_count(dir) >= before + more; }, timeout);
}

struct Geometry {
    int x, y;
    unsigned width, height, border;
    bool operator==(const Geometry&) const = default;
};

Geometry geometry_of(::Display* x, Window window)
{
    Geometry g{};
    Window root;
    unsigned depth;
    XGetGeometry(x, window, &root, &g.x, &g.y, &g.width, &g.height, &g.border, &depth);
    return g;
}

enum class Given { root_decimal, root_hex, window_id };

struct Case {
    Given given;
    int width, height;
};

std::string case_name(const testing::TestParamInfo<Case>& info)
{
    const char* given[] = {"RootDecimal", "RootHex", "WindowId"};
    return std::string(given[static_cast<int>(info.param.given)]) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

// The demo's command line and environment for the window, as the daemon
// (or its settings' preview) gives it.
void saver_command(Given given, Window window, std::vector<std::string>* args, std::vector<std::string>* env)
{
    switch (given) {
    case Given::root_decimal:
        args->push_back("--root");
        env->push_back("XSCREENSAVER_WINDOW=" + std::to_string(window));
        break;
    case Given::root_hex:
        args->push_back("--root");
        env->push_back("XSCREENSAVER_WINDOW=" + hex(window));
        break;
    case Given::window_id: args->insert(args->end(), {"--window-id", std::to_string(window)}); break;
    }
}

class SaverWindow : public testing::TestWithParam<Case> {
protected:
    e2e::Xvfb server{"1280x1024x24"};
};

}  // namespace

TEST_P(SaverWindow, DrawsIntoTheWindowItIsGivenAndLeavesItAsItIs)
{
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    ::Display* x = server.connection();
    const Case c = GetParam();
    const Window window = make_saver_window(x, static_cast<unsigned>(c.width), static_cast<unsigned>(c.height));
    const std::set<Window> before = top_levels(x);
    const Geometry placed = geometry_of(x, window);

    // A scene whose every frame is full; --scene goes with the window given.
    std::vector<std::string> args = {"--capture", "--scene", "height-field"}, env;
    saver_command(c.given, window, &args, &env);
    e2e::Demo demo(server.name(), args, env);
    // Past the start-up picture and its fade.
    ASSERT_TRUE(presenting(demo.workdir(), 50, 30s)) << demo.stderr_text();

    EXPECT_EQ(top_levels(x), before) << "a window of its own";
    EXPECT_TRUE(geometry_of(x, window) == placed) << "the window was moved or resized";
    int properties = 0;
    if (Atom* atoms = XListProperties(x, window, &properties)) XFree(atoms);
    EXPECT_EQ(properties, 0) << "properties set on the window";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x, window, &attributes));
    EXPECT_EQ(attributes.all_event_masks, DAEMON_EVENTS | DEMO_EVENTS) << "events selected beyond size and exposure";
    EXPECT_TRUE(shows_a_recent_frame(x, window, c.width, c.height, demo));

    // Keys do nothing: Escape would fade out and end, p would pause.
    for (KeySym key : {XK_Escape, XK_p}) e2e::press_key(x, window, key);
    EXPECT_TRUE(presenting(demo.workdir(), 40, 20s)) << "the frames stopped after the keys";
    EXPECT_TRUE(demo.running()) << demo.stderr_text();

    // The daemon's window given another size: the frame follows.
    const int resized_w = c.width == 520 ? 640 : 520, resized_h = 530;
    XResizeWindow(x, window, static_cast<unsigned>(resized_w), static_cast<unsigned>(resized_h));
    XSync(x, False);
    EXPECT_TRUE(presenting(demo.workdir(), 3, 20s));
    EXPECT_TRUE(shows_a_recent_frame(x, window, resized_w, resized_h, demo));

    // SIGTERM: no fade, at once, status 0.
    const size_t shown_before = e2e::capture_count(demo.workdir());
    const auto signalled = std::chrono::steady_clock::now();
    kill(demo.pid(), SIGTERM);
    const e2e::ExitResult result = demo.wait_exit(10s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(result.exited) << "still running after SIGTERM";
    EXPECT_EQ(result.status, 0) << demo.stderr_text();
    EXPECT_LT(took, 500ms);
    EXPECT_LE(e2e::capture_count(demo.workdir()), shown_before + 2) << "frames after the signal (a fade?)";
    EXPECT_EQ(demo.stderr_text(), "");
}

INSTANTIATE_TEST_SUITE_P(ScreenSaver, SaverWindow,
                         testing::Values(Case{Given::root_decimal, 640, 480}, Case{Given::root_hex, 640, 480},
                                         Case{Given::window_id, 640, 480}, Case{Given::root_decimal, 1000, 300},
                                         Case{Given::root_hex, 1000, 300}, Case{Given::window_id, 1000, 300},
                                         Case{Given::root_decimal, 200, 150}, Case{Given::root_hex, 200, 150},
                                         Case{Given::window_id, 90, 120}),
                         case_name);

namespace {

class Saver : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << "Xvfb did not start";
        window = make_saver_window(server.connection(), 640, 480);
    }
    e2e::Xvfb server;
    Window window = 0;
};

size_t lines_in(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// The daemon's other signals end it as SIGTERM does.
TEST_F(Saver, SigintAndSighupEndItWithStatusZero)
{
    for (int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        e2e::Demo demo(server.name(), {"--window-id", hex(window), "--capture"});
        ASSERT_TRUE(presenting(demo.workdir(), 5, 30s)) << demo.stderr_text();
        kill(demo.pid(), signal);
        const e2e::ExitResult result = demo.wait_exit(10s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0) << demo.stderr_text();
        EXPECT_EQ(demo.stderr_text(), "");
    }
}

// The daemon destroys its window under the demo: one line, status 0.
TEST_F(Saver, AWindowDestroyedEndsItInOneLineWithStatusZero)
{
    e2e::Demo demo(server.name(), {"--root", "--capture"}, {"XSCREENSAVER_WINDOW=" + std::to_string(window)});
    ASSERT_TRUE(presenting(demo.workdir(), 5, 30s)) << demo.stderr_text();
    XDestroyWindow(server.connection(), window);
    XSync(server.connection(), False);
    const e2e::ExitResult result = demo.wait_exit(10s);
    ASSERT_TRUE(result.exited) << "still running after its window went";
    EXPECT_EQ(result.status, 0);
    const std::string said = demo.stderr_text();
    EXPECT_EQ(lines_in(said), 1u) << said;
    EXPECT_NE(said.find("quondemo: the window " + hex(window) + " was destroyed"), std::string::npos) << said;
}

// The server gone under it: one line, status 1, through the run's own end.
TEST_F(Saver, ALostConnectionEndsItInOneLineWithStatusOne)
{
    e2e::Demo demo(server.name(), {"--window-id", std::to_string(window), "--capture"});
    ASSERT_TRUE(presenting(demo.workdir(), 5, 30s)) << demo.stderr_text();
    // The test's own connection dies too: kept to the end.
    XSetIOErrorHandler([](::Display*) { return 0; });
    XSetIOErrorExitHandler(server.connection(), [](::Display*, void*) {}, nullptr);
    server.kill_server();
    const e2e::ExitResult result = demo.wait_exit(10s);
    ASSERT_TRUE(result.exited) << "still running without its server";
    EXPECT_EQ(result.status, 1);
    const std::string said = demo.stderr_text();
    EXPECT_EQ(lines_in(said), 1u) << said;
    EXPECT_NE(said.find("quondemo: lost the connection to the X display"), std::string::npos) << said;
}

// Where the demo cannot draw: one line naming the window, status 1.
TEST(SaverRefusal, AWindowItCannotDrawInIsNamedInOneLineWithStatusOne)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    ::Display* x = server.connection();
    const Window gone = make_saver_window(x, 100, 100);
    XDestroyWindow(x, gone);
    XSetWindowAttributes unused{};
    const Window input_only = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 100, 100, 0, 0, InputOnly,
                                            CopyFromParent, 0, &unused);
    XMapWindow(x, input_only);
    XSync(x, False);
    e2e::Xvfb colourmapped("640x480x8");
    ASSERT_TRUE(colourmapped.ok());
    struct Case {
        const std::string* display;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {&server.name(), {"--window-id", hex(gone)}, "the window " + hex(gone) + " on the X display"},
        {&server.name(), {"--window-id", hex(gone)}, "is not there"},
        {&server.name(), {"--window-id", hex(input_only)}, "is input-only"},
        {&colourmapped.name(), {"--root"}, "has a visual of depth 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        e2e::Demo demo(*c.display, c.args);
        const e2e::ExitResult result = demo.wait_exit(20s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        const std::string said = demo.stderr_text();
        EXPECT_EQ(lines_in(said), 1u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// The window's id as the daemon gives it, and the options that belong to
// the demo's own window: one line and status 2 before anything opens.
TEST(SaverRefusal, BadIdsAndOptionsOfTheOwnWindowAreRefused)
{
    struct Case {
        std::vector<std::string> args, env;
        std::string says;
    } cases[] = {
        {{"--window-id", "0"}, {}, "bad value '0' for option '--window-id'"},
        {{"--window-id", "0x"}, {}, "bad value '0x' for option '--window-id'"},
        {{"--window-id", "12a"}, {}, "bad value '12a' for option '--window-id'"},
        {{"--window-id", "-5"}, {}, "bad value '-5' for option '--window-id'"},
        {{"--window-id", "0x100000000"}, {}, "bad value '0x100000000' for option '--window-id'"},
        {{"--root"}, {"XSCREENSAVER_WINDOW=junk"}, "XSCREENSAVER_WINDOW holds 'junk', not a window id (decimal or 0x hexadecimal)"},
        {{"--root", "--window-id", "5"}, {}, "--root and --window-id exclude each other"},
        {{"--root", "--zoom", "2"}, {}, "--zoom goes with the demo's own window, not --root or --window-id"},
        {{"--window-id", "7", "--fullscreen"}, {}, "--fullscreen goes with the demo's own window, not --root or --window-id"},
        {{"--root", "--record", "x.mkv"}, {}, "--record goes with the demo's own window, not --root or --window-id"},
        {{"--root", "--render", "x.mkv", "--frames", "3"}, {}, "--render goes with the demo's own window, not --root or --window-id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        e2e::Demo demo(":987", c.args, c.env);
        const e2e::ExitResult result = demo.wait_exit(20s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(demo.stderr_text(), "quondemo: " + c.says + "\nTry 'quondemo --help'.\n");
    }
}

// Started by the daemon unasked, the demo is silent; --sound asks for the
// device as in its own window.
TEST_F(Saver, PlaysNoSoundUnlessAsked)
{
    if (access(e2e::AOSS, R_OK) != 0) GTEST_SKIP() << "alsa-oss (libaoss.so) is not installed";
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        const std::string dir = e2e::make_temp_dir();
        const std::string raw = dir + "/dsp.raw";
        std::vector<std::string> args = {"--window-id", std::to_string(window), "--capture"};
        if (asked) args.insert(args.end(), {"--sound", "auto"});
        e2e::Demo demo(server.name(), args, e2e::aoss_environment(dir, raw), dir);
        ASSERT_TRUE(presenting(dir, 60, 30s)) << demo.stderr_text();
        kill(demo.pid(), SIGTERM);
        ASSERT_TRUE(demo.wait_exit(10s).exited);
        std::error_code none;
        const auto written = std::filesystem::exists(raw) ? std::filesystem::file_size(raw, none) : 0;
        if (asked) {
            EXPECT_EQ(demo.stdout_text().rfind("Sound: OSS device /dev/dsp", 0), 0u) << demo.stdout_text();
            EXPECT_GT(written, 0u);
        } else {
            EXPECT_EQ(demo.stdout_text(), "");
            EXPECT_EQ(written, 0u);
        }
        std::filesystem::remove_all(dir, none);
    }
}

namespace {

// What the daemon's settings read of the installed description: its name,
// its command, and every argument it may add, one per line ("name\tvalue").
std::vector<std::string> settings_entries(const std::string& scratch)
{
    const std::string script = scratch + "/read.py";
    std::ofstream(script) << "import sys, xml.etree.ElementTree as tree\n"
                             "root = tree.parse(sys.argv[1]).getroot()\n"
                             "print('element\\t' + root.tag)\n"
                             "print('name\\t' + root.get('name', ''))\n"
                             "for e in root.iter():\n"
                             "    for key in ('arg', 'arg-set'):\n"
                             "        if e.get(key) is not None: print(e.tag + '\\t' + e.get(key))\n"
                             "print('description\\t' + str(root.find('_description') is not None))\n";
    const std::string out = scratch + "/entries.txt", err = scratch + "/err.txt";
    const int status = std::system(("/usr/bin/python3 '" + script + "' '" + QUON_SOURCE_DIR +
                                    "/data/quondemo.xml' >'" + out + "' 2>'" + err + "'")
                                       .c_str());
    std::vector<std::string> entries;
    if (status != 0) {
        entries.push_back("refused\t" + e2e::read_file(err));
        return entries;
    }
    std::istringstream lines(e2e::read_file(out));
    for (std::string line; std::getline(lines, line);) entries.push_back(line);
    return entries;
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

// The description is well formed, in the shipped configs' form, offers
// every scene, and the program takes every option it names.
TEST(SaverSettings, TheDescriptionIsWellFormedAndEveryOptionItNamesIsAccepted)
{
    const std::string scratch = e2e::make_temp_dir();
    ASSERT_EQ(std::system(("/usr/bin/python3 --version >'" + scratch + "/v.txt' 2>&1").c_str()), 0);
    ASSERT_EQ(e2e::read_file(scratch + "/v.txt").rfind("Python 3.", 0), 0u) << "not Debian's python3";
    const std::vector<std::string> entries = settings_entries(scratch);
    ASSERT_FALSE(entries.empty());
    ASSERT_NE(entries[0].rfind("refused", 0), 0u) << entries[0];
    EXPECT_EQ(entries[0], "element\tscreensaver");
    EXPECT_EQ(entries[1], "name\tquondemo");
    EXPECT_EQ(entries.back(), "description\tTrue");

    std::vector<std::string> command;
    std::set<std::string> scenes;
    std::vector<std::vector<std::string>> choices;
    for (const std::string& entry : entries) {
        const size_t tab = entry.find('\t');
        const std::string kind = entry.substr(0, tab), value = entry.substr(tab + 1);
        if (kind == "command") command = words(value);
        if (kind == "option" || kind == "boolean") choices.push_back(words(value));
        if (kind == "option" && words(value).size() == 2 && words(value)[0] == "--scene") scenes.insert(words(value)[1]);
    }
    EXPECT_EQ(command, std::vector<std::string>{"--root"});

    // Every scene of the program's own list is offered.
    e2e::Demo lister(":987", {"--list-scenes"});
    ASSERT_TRUE(lister.wait_exit(20s).exited);
    std::set<std::string> listed;
    std::istringstream lines(lister.stdout_text());
    for (std::string line; std::getline(lines, line);) listed.insert(words(line).at(0));
    EXPECT_EQ(scenes, listed);

    // Each choice with the command: past the command line and the scene
    // names, the run fails only at the display nobody serves (status 1).
    for (const std::vector<std::string>& choice : choices) {
        std::vector<std::string> args = command;
        args.insert(args.end(), choice.begin(), choice.end());
        std::string line;
        for (const std::string& a : args) line += a + " ";
        SCOPED_TRACE(line);
        e2e::Demo demo(":987", args);
        const e2e::ExitResult result = demo.wait_exit(20s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1) << demo.stderr_text();
        EXPECT_NE(demo.stderr_text().find("cannot open the X display \":987\""), std::string::npos)
            << demo.stderr_text();
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

// The schedule and the frames in the window given are the demo's own: the
// same frames, one for one, as the scene shows in its own window.
TEST_F(Saver, ShowsTheSceneFramesOfItsOwnWindow)
{
    constexpr size_t FRAMES = 80;
    std::vector<std::string> runs[2];
    for (int given = 0; given < 2; given++) {
        std::vector<std::string> args = {"--capture", "--scene", "finite-state"};
        if (given) args.insert(args.end(), {"--window-id", std::to_string(window)});
        e2e::Demo demo(server.name(), args);
        ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(demo.workdir()) > FRAMES; }, 60s))
            << demo.stderr_text();
        kill(demo.pid(), SIGSTOP);
        const std::vector<std::string> names = captures(demo.workdir());
        for (size_t i = 0; i < FRAMES; i++) runs[given].push_back(e2e::read_file(names[i]));
        kill(demo.pid(), SIGKILL);
    }
    for (size_t i = 0; i < FRAMES; i++) ASSERT_TRUE(runs[0][i] == runs[1][i]) << "frame " << i + 1 << " differs";
}
