// The big screen: the zoomed window and its pixels, both roads of the
// frames into the window (shared memory and the socket), the zoom key, a
// hand resize, fullscreen under a real window manager and without one, and
// the pointer sprite under zoom.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "e2e/display_support.h"
#include "image/pnm.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

// Big enough for a zoom of 4 and its border.
constexpr const char* BIG_SCREEN = "1100x1100x24";
// Room for the largest zoom's window: 256 x 8 and its border.
constexpr const char* HUGE_SCREEN = "2100x2100x24";

// The System V segments the demo made (from /proc/sysvipc/shm): their
// sizes.
std::vector<size_t> shared_segments_of(pid_t pid)
{
    std::vector<size_t> sizes;
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);   // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key, shmid, perms, size, cpid;
        if (fields >> key >> shmid >> perms >> size >> cpid && cpid == pid) sizes.push_back(static_cast<size_t>(size));
    }
    return sizes;
}

class Zoomed : public testing::Test {
protected:
    void start(const char* screen, std::vector<std::string> args, std::vector<std::string> env = {},
               const std::vector<std::string>& server_extra = {}, const std::vector<std::string>& launcher = {})
    {
        server.emplace(screen, server_extra, launcher);
        ASSERT_TRUE(server->ok()) << "Xvfb did not start";
        dir = e2e::make_temp_dir();
        demo.emplace(server->name(), std::move(args), std::move(env), dir);
        window = e2e::find_window_deep(x(), "QUONVIEW", 30s);
        ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo->stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    }
    void TearDown() override
    {
        demo.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    ::Display* x() { return server->connection(); }
    bool size_is(unsigned side)
    {
        return e2e::eventually([&] {
            const e2e::Geometry g = e2e::geometry(x(), window);
            return g.width == side && g.height == side;
        }, 10s);
    }
    void key(KeySym sym) { e2e::press_key(x(), window, sym); }
    // Pauses, then: the window against the last captured frame.
    long shown_against_capture(unsigned width, unsigned height, int scale, int x0 = 0, int y0 = 0)
    {
        if (!e2e::eventually([&] { return e2e::capture_count(dir) > 3; }, 20s)) return -1;
        if (!e2e::pause_and_settle(x(), window, dir)) return -1;
        Image* frame = e2e::last_capture(dir);
        if (!frame || frame->width != 256 || frame->height != 256) return -1;
        const long differing = e2e::window_differs_from_frame(x(), window, width, height, frame, scale, x0, y0);
        img_destroy(&frame);
        return differing;
    }
    void quit()
    {
        key(XK_Escape);
        const e2e::ExitResult result = demo->wait_exit(20s);
        ASSERT_TRUE(result.exited) << "not responsive to Escape";
        EXPECT_EQ(result.status, 0) << demo->stderr_text();
    }
    std::optional<e2e::Xvfb> server;
    std::optional<e2e::Demo> demo;
    std::string dir;
    Window window = 0;
};

struct ZoomCase {
    int zoom;
    bool shared_memory;
};

class ZoomedWindow : public Zoomed, public testing::WithParamInterface<ZoomCase> {};

}  // namespace

// The window is 256 N square and shows each frame pixel as an N x N block,
// equal to the captured 256 x 256 frame, on either road.
TEST_P(ZoomedWindow, ShowsTheFrameScaledWhateverTheRoad)
{
    const ZoomCase c = GetParam();
    std::vector<std::string> args = {"--capture"};
    if (c.zoom != 1) args.insert(args.end(), {"--zoom", std::to_string(c.zoom)});
    std::vector<std::string> env;
    if (!c.shared_memory) env.push_back("QUON_NO_SHM=1");
    start(c.zoom > 4 ? HUGE_SCREEN : BIG_SCREEN, args, env);
    const unsigned side = 256u * static_cast<unsigned>(c.zoom);
    ASSERT_TRUE(size_is(side)) << "window not " << side << " square";
    EXPECT_EQ(shown_against_capture(side, side, c.zoom), 0);
    // The road taken: a segment of the transfer image's size, or none.
    const std::vector<size_t> segments = shared_segments_of(demo->pid());
    if (c.shared_memory)
        EXPECT_EQ(segments, std::vector<size_t>{size_t{side} * side * 4}) << "no shared transfer image";
    else
        EXPECT_TRUE(segments.empty()) << "QUON_NO_SHM=1 still made a shared segment";
    key(XK_p);   // resume, so that Escape is obeyed in the frames
    quit();
}

INSTANTIATE_TEST_SUITE_P(Zooms, ZoomedWindow,
                         testing::Values(ZoomCase{1, true}, ZoomCase{2, true}, ZoomCase{3, true}, ZoomCase{4, true},
                                         ZoomCase{5, true}, ZoomCase{6, true}, ZoomCase{7, true}, ZoomCase{8, true},
                                         ZoomCase{1, false}, ZoomCase{3, false}, ZoomCase{8, false}),
                         [](const testing::TestParamInfo<ZoomCase>& info) {
                             return "Zoom" + std::to_string(info.param.zoom) +
                                    (info.param.shared_memory ? "SharedMemory" : "Socket");
                         });

// Without the shared road the frames take the socket, unseen by the user:
// a server without the extension, and one that cannot reach the demo's
// segment (in an IPC namespace of its own), which refuses to attach it.
struct NoSharedMemory {
    const char* name;
    std::vector<std::string> extra;
    std::vector<std::string> launcher;
};

class WithoutSharedMemory : public Zoomed, public testing::WithParamInterface<NoSharedMemory> {};

TEST_P(WithoutSharedMemory, FramesStillShowExactlyThroughTheSocket)
{
    start(BIG_SCREEN, {"--capture", "--zoom", "2"}, {}, GetParam().extra, GetParam().launcher);
    ASSERT_TRUE(size_is(512));
    EXPECT_EQ(shown_against_capture(512, 512, 2), 0);
    EXPECT_TRUE(shared_segments_of(demo->pid()).empty()) << "a shared segment was left";
    EXPECT_TRUE(demo->running());
    EXPECT_EQ(demo->stderr_text(), "");
    key(XK_p);
    quit();
}

INSTANTIATE_TEST_SUITE_P(Servers, WithoutSharedMemory,
                         testing::Values(NoSharedMemory{"ExtensionMissing", {"-extension", "MIT-SHM"}, {}},
                                         NoSharedMemory{"AttachRefused", {},
                                                        geteuid() == 0
                                                            ? std::vector<std::string>{"unshare", "--ipc"}
                                                            : std::vector<std::string>{"unshare", "--user",
                                                                                       "--map-root-user", "--ipc"}}),
                         [](const testing::TestParamInfo<NoSharedMemory>& info) { return info.param.name; });

// `z` goes 1, 2, 3, 4 and back to 1, the window keeping its centre while
// the screen has room, and never leaving the screen; a window resized by
// hand keeps its size and shows the frame at the largest scale that fits,
// centred on black.
TEST_F(Zoomed, ZKeyCyclesAboutTheCentreAndAHandResizeScalesTheFrame)
{
    start(BIG_SCREEN, {"--capture"});
    ASSERT_TRUE(size_is(256));
    XMoveWindow(x(), window, 598, 398);   // inside the border of 2: at (600, 400)
    XSync(x(), False);
    ASSERT_TRUE(e2e::eventually([&] { return e2e::geometry(x(), window).x == 600; }, 10s));
    const struct {
        unsigned zoom;
        int x, y;   // the inside: about its centre (728, 528), but 330 and 74 at the screen's right edge
    } steps[] = {{2, 472, 272}, {3, 330, 144}, {4, 74, 16}, {1, 458, 400}, {2, 330, 272}};
    for (const auto& step : steps) {
        key(XK_z);
        EXPECT_TRUE(size_is(256 * step.zoom)) << "z did not give zoom " << step.zoom;
        const e2e::Geometry g = e2e::geometry(x(), window);
        EXPECT_EQ(g.x, step.x) << "zoom " << step.zoom << " at " << g.x << ", " << g.y;
        EXPECT_EQ(g.y, step.y) << "zoom " << step.zoom;
        EXPECT_LE(g.x + static_cast<int>(g.width) + 2, 1100);
    }
    XResizeWindow(x(), window, 600, 560);
    XSync(x(), False);
    std::this_thread::sleep_for(500ms);
    const e2e::Geometry g = e2e::geometry(x(), window);
    EXPECT_EQ(g.width, 600u) << "a hand resize was undone";
    EXPECT_EQ(g.height, 560u) << "a hand resize was undone";
    // At zoom 2 the frame is 512 square: 44 and 24 pixels of black beside it.
    EXPECT_EQ(shown_against_capture(600, 560, 2, 44, 24), 0);
    quit();
}

// A --zoom larger than the screen takes the largest that fits, in one line.
TEST_F(Zoomed, AZoomLargerThanTheScreenTakesTheLargestThatFits)
{
    start("1100x800x24", {"--zoom", "8"});
    EXPECT_TRUE(size_is(768)) << "not zoom 3 on an 800-line screen";
    const std::string message = demo->stderr_text();
    EXPECT_EQ(message, "quondemo: zoom 8 does not fit the 1100 x 800 screen; zoom 3, the largest that does\n");
    quit();
}

// A window uncovered while the demo is paused shows its last frame again,
// not the window's background.
TEST_F(Zoomed, AnExposedWindowShowsTheLastFrameWhilePaused)
{
    start(BIG_SCREEN, {"--capture", "--zoom", "2"});
    ASSERT_EQ(shown_against_capture(512, 512, 2), 0);   // paused now, the frame on screen
    // As another window leaving would: the area cleared, and an expose.
    XClearArea(x(), window, 0, 0, 0, 0, True);
    XSync(x(), False);
    Image* frame = e2e::last_capture(dir);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(e2e::eventually(
        [&] { return e2e::window_differs_from_frame(x(), window, 512, 512, frame, 2, 0, 0) == 0; }, 5s))
        << "the exposed window did not get its frame back";
    img_destroy(&frame);
    key(XK_p);
    quit();
}

// A real window manager from Debian on the test's own server.
class WindowManager {
public:
    explicit WindowManager(const std::string& display)
    {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowManager()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Openbox is itself, not a stand-in of that name.
    static std::string version()
    {
        std::string text;
        if (FILE* out = popen("openbox --version 2>&1", "r")) {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, out)) text += buffer;
            pclose(out);
        }
        return text;
    }
    // Managing windows: a probe window mapped now is taken into a frame.
    // (The EWMH check property comes up earlier, while maps that arrive
    // then can still be lost.)
    static bool ready(::Display* connection)
    {
        const Window root = DefaultRootWindow(connection);
        const Window probe = XCreateSimpleWindow(connection, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(connection, probe);
        XSync(connection, False);
        const bool managed = e2e::eventually([&] {
            Window root_return, parent = root;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(connection, probe, &root_return, &parent, &children, &count) && children) XFree(children);
            return parent != root;
        }, 20s);
        XDestroyWindow(connection, probe);
        XSync(connection, False);
        return managed;
    }

private:
    pid_t pid_ = -1;
};

// Under openbox on a 1280 x 800 screen, fullscreen puts the frame at scale 3
// (768 square) in the middle, black around; leaving brings the window back
// at its zoom. Entered with F11, or from the start with --fullscreen.
class UnderOpenbox : public Zoomed, public testing::WithParamInterface<bool> {
protected:
    bool is_fullscreen_on(unsigned width, unsigned height)
    {
        return e2e::eventually([&] {
            const e2e::Geometry g = e2e::geometry(x(), window);
            return g.x == 0 && g.y == 0 && g.width == width && g.height == height;
        }, 10s);
    }
    bool is_fullscreen()
    {
        return e2e::eventually([&] {
            const e2e::Geometry g = e2e::geometry(x(), window);
            return g.x == 0 && g.y == 0 && g.width == 1280 && g.height == 800;
        }, 10s);
    }
};

TEST_P(UnderOpenbox, FullscreenCoversTheScreenCentredAndF11Restores)
{
    const bool at_start = GetParam();
    const std::string version = WindowManager::version();
    ASSERT_EQ(version.rfind("Openbox ", 0), 0u) << "openbox is not Openbox: " << version;
    server.emplace("1280x800x24");
    ASSERT_TRUE(server->ok());
    WindowManager manager(server->name());
    ASSERT_TRUE(WindowManager::ready(x())) << "openbox did not come up";
    dir = e2e::make_temp_dir();
    std::vector<std::string> args = {"--capture", "--zoom", "2"};
    if (at_start) args.push_back("--fullscreen");
    demo.emplace(server->name(), args, std::vector<std::string>{}, dir);
    window = e2e::find_window_deep(x(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo->stderr_text();
    ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    if (!at_start) {
        ASSERT_TRUE(size_is(512));
        key(XK_F11);
    }
    ASSERT_TRUE(is_fullscreen()) << "not fullscreen";
    EXPECT_EQ(shown_against_capture(1280, 800, 3, (1280 - 768) / 2, (800 - 768) / 2), 0);
    key(XK_p);   // on again
    key(XK_F11);
    EXPECT_TRUE(size_is(512)) << "the window did not come back at zoom 2";
    key(XK_F11);
    EXPECT_TRUE(is_fullscreen()) << "F11 did not go fullscreen again";
    EXPECT_EQ(demo->stderr_text(), "");
    quit();
}

// Maximised by the window manager, the window keeps the size it was given
// and shows the frame at the largest integer scale that fits, centred on
// black, as fullscreen does.
TEST_F(UnderOpenbox, AMaximisedWindowShowsTheFrameScaledAndCentred)
{
    server.emplace("1280x800x24");
    ASSERT_TRUE(server->ok());
    WindowManager manager(server->name());
    ASSERT_TRUE(WindowManager::ready(x())) << "openbox did not come up";
    dir = e2e::make_temp_dir();
    demo.emplace(server->name(), std::vector<std::string>{"--capture"}, std::vector<std::string>{}, dir);
    window = e2e::find_window_deep(x(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo->stderr_text();
    ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    ASSERT_TRUE(size_is(256));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x(), "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;   // add
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(x(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;
    XSendEvent(x(), DefaultRootWindow(x()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(x(), False);
    ASSERT_TRUE(e2e::eventually([&] { return e2e::geometry(x(), window).width > 1000; }, 10s)) << "not maximised";
    std::this_thread::sleep_for(500ms);
    const e2e::Geometry g = e2e::geometry(x(), window);
    EXPECT_GT(g.height, 600u);
    const int scale = static_cast<int>(std::min(g.width, g.height) / 256);
    EXPECT_EQ(shown_against_capture(g.width, g.height, scale, (static_cast<int>(g.width) - 256 * scale) / 2,
                                    (static_cast<int>(g.height) - 256 * scale) / 2),
              0)
        << "in " << g.width << " x " << g.height;
    const e2e::Geometry after = e2e::geometry(x(), window);
    EXPECT_EQ(after.width, g.width) << "the window was sized back";
    key(XK_p);
    quit();
}

// On a 1920 x 1080 screen under openbox the window lands where it should:
// made at its zoom's size centred on the screen, each z about the same
// centre (and back to the very place after a round of them), its frame on
// the screen at zoom 4; fullscreen's end puts it back where and as large as
// it was, after a move by hand too; a resize while paused shows the frame
// scaled and centred on black at once; it is never made smaller than a frame.
class Landing : public UnderOpenbox {
protected:
    void start_managed(std::vector<std::string> args)
    {
        server.emplace("1920x1080x24");
        ASSERT_TRUE(server->ok());
        manager.emplace(server->name());
        ASSERT_TRUE(WindowManager::ready(x())) << "openbox did not come up";
        dir = e2e::make_temp_dir();
        args.push_back("--capture");
        demo.emplace(server->name(), args, std::vector<std::string>{}, dir);
        window = e2e::find_window_deep(x(), "QUONVIEW", 30s);
        ASSERT_NE(window, 0u) << demo->stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(x(), window, 10s));
    }
    // Settled: the same geometry for half a second.
    e2e::Geometry settled()
    {
        e2e::Geometry last = e2e::geometry(x(), window);
        auto since = std::chrono::steady_clock::now();
        e2e::eventually([&] {
            const e2e::Geometry now = e2e::geometry(x(), window);
            if (now.x != last.x || now.y != last.y || now.width != last.width || now.height != last.height) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > 500ms;
        }, 10s);
        return last;
    }
    static std::string text(const e2e::Geometry& g)
    {
        return std::to_string(g.width) + " x " + std::to_string(g.height) + " at " + std::to_string(g.x) + ", " +
               std::to_string(g.y);
    }
    // The frame extents openbox gives the window (left, right, top, bottom).
    std::vector<long> extents()
    {
        Window frame = window, root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        (void)frame;
        std::vector<long> out(4, 0);
        Atom actual;
        int format;
        unsigned long n, after;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(x(), window, XInternAtom(x(), "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                               &actual, &format, &n, &after, &value) == Success && value && n == 4)
            for (int i = 0; i < 4; i++) out[static_cast<size_t>(i)] = reinterpret_cast<long*>(value)[i];
        if (value) XFree(value);
        if (XQueryTree(x(), window, &root, &parent, &children, &count) && children) XFree(children);
        return out;
    }
    std::optional<WindowManager> manager;
};

TEST_F(Landing, ZoomAndItsKeyKeepTheCentreAndFullscreenComesBack)
{
    start_managed({"--zoom", "2"});
    ASSERT_TRUE(size_is(512));
    const e2e::Geometry first = settled();
    EXPECT_EQ(first.x, (1920 - 512) / 2) << text(first);
    EXPECT_EQ(first.y, (1080 - 512) / 2) << text(first);
    for (unsigned side : {768u, 1024u, 256u, 512u}) {
        key(XK_z);
        ASSERT_TRUE(size_is(side)) << side;
        const e2e::Geometry g = settled();
        const std::vector<long> e = extents();
        EXPECT_GE(g.y - e[2], 0) << "off the top: " << text(g);
        EXPECT_LE(g.y + static_cast<int>(g.height) + e[3], 1080) << "off the bottom: " << text(g);
        if (side < 1024) {
            EXPECT_EQ(g.x + static_cast<int>(side) / 2, 960) << text(g);
            EXPECT_EQ(g.y + static_cast<int>(side) / 2, 540) << text(g);
        }
    }
    const e2e::Geometry round = settled();
    EXPECT_EQ(round.x, first.x) << "crept: " << text(round);
    EXPECT_EQ(round.y, first.y) << "crept: " << text(round);
    // Moved by hand, then fullscreen and back: where it was moved to.
    XMoveWindow(x(), window, 100, 150);
    XSync(x(), False);
    ASSERT_TRUE(e2e::eventually([&] { return e2e::geometry(x(), window).x != first.x; }, 10s));
    const e2e::Geometry moved = settled();
    key(XK_F11);
    ASSERT_TRUE(is_fullscreen_on(1920, 1080));
    key(XK_F11);
    ASSERT_TRUE(size_is(512));
    const e2e::Geometry back = settled();
    EXPECT_EQ(back.x, moved.x) << text(back) << " after " << text(moved);
    EXPECT_EQ(back.y, moved.y) << text(back) << " after " << text(moved);
    EXPECT_EQ(demo->stderr_text(), "");
    quit();
}

TEST_F(Landing, StartedFullscreenF11LandsCentredAtItsZoom)
{
    start_managed({"--zoom", "2", "--fullscreen"});
    ASSERT_TRUE(is_fullscreen_on(1920, 1080));
    key(XK_F11);
    ASSERT_TRUE(size_is(512));
    const e2e::Geometry g = settled();
    EXPECT_EQ(g.x, (1920 - 512) / 2) << text(g);
    EXPECT_EQ(g.y, (1080 - 512) / 2) << text(g);
    quit();
}

TEST_F(Landing, AResizeWhilePausedShowsTheFrameScaledAtOnceAndNoneGoesBelowAFrame)
{
    start_managed({});
    ASSERT_TRUE(size_is(256));
    ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 3; }, 20s));
    ASSERT_TRUE(e2e::pause_and_settle(x(), window, dir));
    Image* frame = e2e::last_capture(dir);
    ASSERT_NE(frame, nullptr);
    XResizeWindow(x(), window, 600, 700);
    XSync(x(), False);
    ASSERT_TRUE(e2e::eventually([&] {
        const e2e::Geometry g = e2e::geometry(x(), window);
        return g.width == 600 && g.height == 700;
    }, 10s));
    EXPECT_TRUE(e2e::eventually(
        [&] { return e2e::window_differs_from_frame(x(), window, 600, 700, frame, 2, 44, 94) == 0; }, 2s))
        << "the paused window did not show the frame at scale 2, centred on black";
    img_destroy(&frame);
    XResizeWindow(x(), window, 200, 200);
    XSync(x(), False);
    std::this_thread::sleep_for(500ms);
    const e2e::Geometry g = settled();
    EXPECT_GE(g.width, 256u) << text(g);
    EXPECT_GE(g.height, 256u) << text(g);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x(), window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 256);
    EXPECT_EQ(hints.min_height, 256);
    key(XK_p);
    quit();
}

INSTANTIATE_TEST_SUITE_P(Entered, UnderOpenbox, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "AtStart" : "WithF11"; });

// Without a window manager F11 changes nothing and says why, once.
TEST_F(Zoomed, F11WithoutAWindowManagerLeavesTheWindowAndSaysSoOnce)
{
    start("640x480x24", {});
    for (int i = 0; i < 2; i++) {
        key(XK_F11);
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(e2e::eventually([&] { return !demo->stderr_text().empty(); }, 10s));
    const e2e::Geometry g = e2e::geometry(x(), window);
    EXPECT_EQ(g.width, 256u);
    EXPECT_EQ(g.height, 256u);
    const std::string message = demo->stderr_text();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("window manager"), std::string::npos) << message;
    quit();
}

// The sprite sits where the pointer is, in frame pixels: at zoom 2 the
// pointer at (100, 60) in the window is at (50, 30) in the frame.
TEST_F(Zoomed, PointerSpriteFollowsThePointerInFramePixels)
{
    start(BIG_SCREEN, {"--capture", "--zoom", "2"});
    key(XK_space);   // on to the sort interlude, which draws the sprite
    // Past the opening's fade-out and into the sort's frames.
    ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 60; }, 30s));
    // The pointer wiggles between window x 100 and 101, both frame x 50,
    // until a frame shows the sprite there.
    int wiggle = 0;
    const bool seen = e2e::eventually([&] {
        XWarpPointer(x(), 0, window, 0, 0, 0, 0, 100 + (wiggle++ & 1), 60);
        XSync(x(), False);
        std::this_thread::sleep_for(40ms);
        Image* frame = e2e::last_capture(dir);   // null while half-written
        const bool there = e2e::sprite_drawn_at(frame, 50, 30);
        img_destroy(&frame);
        return there;
    }, 30s);
    EXPECT_TRUE(seen) << "no frame with the sprite at (50, 30)";
    quit();
}
