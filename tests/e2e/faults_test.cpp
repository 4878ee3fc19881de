// Faults under a running quondemo: the window unmapped, resized by hand, the
// X server killed, sound devices that refuse, fail or vanish, and key
// releases that nobody reads. Each time the demo must go on (or, once its
// server is gone, end at once and say why).
#include <gtest/gtest.h>
// After gtest: Xlib's None and Bool macros clash with its names. Xlib's
// Display is renamed, as the demo's own record has that name.
#define Display XDisplay
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "e2e/display_support.h"
#include "e2e/harness.h"
#undef Display
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/xdpy.h"
#include "platform/xkbd.h"
#include "support/headless.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;


bool geometry_is(XDisplay* connection, Window window, unsigned want_w, unsigned want_h)
{
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    return XGetGeometry(connection, window, &root, &x, &y, &w, &h, &border, &depth) && w == want_w &&
           h == want_h;
}

class RunningDemo : public testing::Test {
protected:
    void start(std::vector<std::string> args = {}, std::vector<std::string> env = {}, const std::string& dir = "")
    {
        ASSERT_TRUE(server.ok()) << "Xvfb did not start";
        demo.emplace(server.name(), std::move(args), std::move(env), dir);
        window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
        ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo->stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));
    }
    // Space a few times (each must be taken), then Escape: status 0.
    void expect_responsive_then_escape()
    {
        for (int i = 0; i < 5; i++) {
            e2e::press_key(server.connection(), window, XK_space);
            std::this_thread::sleep_for(100ms);
            ASSERT_TRUE(demo->running()) << demo->stderr_text();
        }
        e2e::press_key(server.connection(), window, XK_Escape);
        const e2e::ExitResult result = demo->wait_exit(20s);
        ASSERT_TRUE(result.exited) << "no longer responsive to Escape";
        EXPECT_EQ(result.status, 0) << demo->stderr_text();
    }
    e2e::Xvfb server;
    std::optional<e2e::Demo> demo;
    Window window = 0;
};

// The test's own connection must survive its server's death quietly.
int ignore_io_error(XDisplay*) { return 0; }
void stay_alive(XDisplay*, void*) {}


}  // namespace

TEST_F(RunningDemo, UnmappedWindowGetsNoPixelsButFramesGoOnAndItMapsBack)
{
    // Capture shows that frames are still made while nothing is drawn.
    start({"--capture"});
    XDisplay* x = server.connection();
    XUnmapWindow(x, window);
    XSync(x, False);
    ASSERT_TRUE(e2e::eventually([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(x, window, &a) && a.map_state == IsUnmapped;
    }, 5s));
    const size_t before = e2e::capture_count(demo->workdir());
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(demo->running()) << demo->stderr_text();
    EXPECT_GT(e2e::capture_count(demo->workdir()), before + 10) << "frames stopped while unmapped";

    XMapWindow(x, window);
    XSync(x, False);
    ASSERT_TRUE(e2e::wait_viewable(x, window, 5s));
    // A freshly mapped window shows its background until a frame lands.
    EXPECT_TRUE(e2e::eventually([&] {
        const std::vector<uint32_t> pixels = e2e::window_pixels(x, window, 256, 256);
        return !pixels.empty() &&
               std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0x0080FF; });
    }, 5s)) << "nothing drawn after mapping again";
    expect_responsive_then_escape();
}

// Any size, down to a pixel: the window keeps it (the frame is scaled and
// centred into it) and the demo goes on.
TEST_F(RunningDemo, WindowResizedByHandKeepsItsSizeAndTheDemoGoesOn)
{
    start();
    XDisplay* x = server.connection();
    const struct {
        unsigned width, height;
    } sizes[] = {{100, 50}, {400, 300}, {1, 1}, {256, 255}};
    for (const auto& size : sizes) {
        XResizeWindow(x, window, size.width, size.height);
        XSync(x, False);
        std::this_thread::sleep_for(300ms);   // a dozen frames
        EXPECT_TRUE(geometry_is(x, window, size.width, size.height))
            << "not left at " << size.width << " x " << size.height;
        ASSERT_TRUE(demo->running()) << demo->stderr_text();
    }
    expect_responsive_then_escape();
}

TEST_F(RunningDemo, KilledServerEndsItPromptlyWithOneLineAndStatusOne)
{
    start();
    std::this_thread::sleep_for(500ms);   // into the frames
    // Kept to the end: the server's own teardown still talks to it.
    XSetIOErrorHandler(ignore_io_error);
    XSetIOErrorExitHandler(server.connection(), stay_alive, nullptr);
    const std::string name = server.name();
    server.kill_server();
    const e2e::ExitResult result = demo->wait_exit(5s);
    ASSERT_TRUE(result.exited) << "still running 5 s after its server died";
    EXPECT_EQ(result.status, 1);
    const std::string message = demo->stderr_text();
    EXPECT_NE(message.find("\"" + name + "\""), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

// Sound devices that fail: the open refused by the sound system, and one
// whose every write fails. The picture and the keys carry on, in silence.
class FailingSound : public RunningDemo {
protected:
    void run_silently(const char* file, const char* slave)
    {
        if (access(e2e::AOSS, R_OK) != 0) GTEST_SKIP() << "alsa-oss (libaoss.so) is not installed";
        const std::string dir = e2e::make_temp_dir();
        const std::string target = *file ? std::string(file) : dir + "/dsp.raw";
        start({}, e2e::aoss_environment(dir, target, slave), dir);
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(demo->running()) << demo->stderr_text();
        const std::string out = demo->stdout_text();
        EXPECT_NE(out.substr(0, out.find('\n')).find("OSS device /dev/dsp"), std::string::npos) << out;
        expect_responsive_then_escape();
        demo.reset();
        std::filesystem::remove_all(dir);
    }
};

TEST_F(FailingSound, OpenRefusedBecauseItsDeviceIsMissing) { run_silently("", "quon_missing"); }

TEST_F(FailingSound, EveryWriteRefused) { run_silently("/dev/full", "quon_null"); }

// The device goes away mid-run: the file device writes into a pipe whose
// reader takes some sound, then leaves. Writes fail from then on (the pipe
// has no reader); the demo must go on without sound and without blocking.
TEST_F(RunningDemo, SoundDeviceVanishingMidRunLeavesItRunningSilently)
{
    if (access(e2e::AOSS, R_OK) != 0) GTEST_SKIP() << "alsa-oss (libaoss.so) is not installed";
    const std::string dir = e2e::make_temp_dir();
    const std::string fifo = dir + "/dsp.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Close-on-exec: the demo must not hold a reader of its own.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    start({}, e2e::aoss_environment(dir, fifo), dir);
    // Take about a second of sound, so the device was really working.
    size_t heard = 0;
    char buffer[8192];
    const auto deadline = Clock::now() + 20s;
    while (heard < 88200 && Clock::now() < deadline) {
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0)
            heard += static_cast<size_t>(n);
        else
            std::this_thread::sleep_for(5ms);
    }
    close(reader);
    ASSERT_GE(heard, 88200u) << "the device never played; stdout: " << demo->stdout_text();
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(demo->running()) << demo->stderr_text();
    expect_responsive_then_escape();
    demo.reset();
    std::filesystem::remove_all(dir);
}

// Key releases are selected with the presses but never read; they must not
// stay queued, one per key, for the length of the run. Presses come in the
// order typed, a fast burst kept to its newest eight.
TEST(KeyboardUnderX, PressesArriveInOrderAndReleasesDoNotPileUp)
{
    // The display it opens stays this process's for good.
    if (!test_has_process_to_itself()) return;
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* display = xdpy_open(XdpyConfig{256, 256, 1, false, false, {}, false, 0, nullptr});
    ASSERT_NE(display, nullptr);
    Keyboard* keyboard = xkbd_new();
    ASSERT_NE(keyboard, nullptr);
    auto* connection = static_cast<XDisplay*>(xdpy_connection());
    const Window window = xdpy_window();
    ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));

    // A first key until it comes through: the server may still be settling
    // the new window's focus when the test starts typing.
    bool warmed_up = false;
    for (int attempt = 0; attempt < 20 && !warmed_up; attempt++) {
        e2e::press_key(server.connection(), window, XK_space);
        for (int poll = 0; poll < 40 && !warmed_up; poll++) {
            XSync(connection, False);
            xkbd_poll(keyboard);
            warmed_up = keyboard->text[0] == ' ';
            if (!warmed_up) std::this_thread::sleep_for(5ms);
        }
    }
    ASSERT_TRUE(warmed_up) << "no key press reached the window";
    keyboard->text[0] = 0;

    const std::string typed = "abcabcabcabcabcabcabcabcabcabc";
    for (char ch : typed) e2e::press_key(server.connection(), window, static_cast<KeySym>(ch));
    const std::string newest = typed.substr(typed.size() - 8);
    std::string got;
    for (int poll = 0; poll < 400 && got.size() < typed.size(); poll++) {
        XSync(connection, False);
        xkbd_poll(keyboard);
        if (keyboard->text[0]) got += keyboard->text[0];
        keyboard->text[0] = 0;
        if (got.size() >= newest.size() && got.compare(got.size() - newest.size(), newest.size(), newest) == 0) break;
        if (!XPending(connection)) std::this_thread::sleep_for(5ms);
    }
    // What came is the burst's end, in order (a poll while the burst was
    // still arriving may have taken more of it).
    ASSERT_GE(got.size(), newest.size()) << got;
    EXPECT_EQ(got.substr(got.size() - newest.size()), newest) << got;
    EXPECT_LE(got.size(), typed.size()) << got;
    // Every key that came is one typed, in the order typed, some left out.
    bool in_order = true;
    size_t at = 0;
    for (char ch : got) {
        const size_t found = typed.find(ch, at);
        in_order = in_order && found != std::string::npos;
        at = in_order ? found + 1 : typed.size();
    }
    EXPECT_TRUE(in_order) << got;
    xkbd_poll(keyboard);   // the last release may follow the last press
    XEvent event;
    int releases = 0;
    while (XCheckTypedWindowEvent(connection, window, KeyRelease, &event)) releases++;
    EXPECT_EQ(releases, 0) << "key releases left queued";
}
