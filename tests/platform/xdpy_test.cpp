// The display module in this process: capture into a folder that takes no
// file, what headless answers, and, on a private X server, the keyboard-mapping events and the
// pointer's place under zoom.
#include "platform/xdpy.h"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "driver/demo.h"
#include "platform/xkbd.h"
#include "support/headless.h"

// The harness speaks Xlib's names: it meets the connection as XDisplay here.
#include "platform/xnames.h"
#define Display XDisplay
#include <X11/extensions/XTest.h>
#include "e2e/harness.h"
#undef Display

using namespace std::chrono_literals;

namespace {

size_t files_in(const std::string& dir)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file() || entry.is_symlink();
    return n;
}

}  // namespace

// A read-only folder: the first frame's file cannot be made. One line says
// why, capture stops, no file appears, and the frames still go on (to the
// headless sink here).
TEST(XdpyCapture, IntoAReadOnlyFolderStopsWithOneLineAndNoFile)
{
    headless_demo_start();
    const std::string dir = e2e::make_temp_dir();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // Root writes anywhere; as nobody it meets the folder's mode.
    const bool as_root = geteuid() == 0;
    if (as_root) setfsuid(65534);
    int seen = 0;
    headless_frame_hook = [&](const Image*) { seen++; };
    xdpy_set_capture(display, true);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) xdpy_present(display, work_image);
    const std::string message = testing::internal::GetCapturedStderr();
    xdpy_set_capture(display, false);
    headless_frame_hook = nullptr;
    if (as_root) setfsuid(0);
    std::filesystem::current_path(back);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(files_in(dir), 0u);
    EXPECT_EQ(seen, 3);
    chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
}

// Headless is a window of its own kind: asked to zoom or go fullscreen, it
// stays a plain 256 x 256 window without a connection, and answers so.
TEST(XdpyHeadless, AnswersAsAPlainWindowWhateverItIsAsked)
{
    headless_demo_start();
    xdpy_set_zoom(3);
    xdpy_set_fullscreen(true);
    xdpy_toggle_fullscreen();
    EXPECT_EQ(xdpy_zoom(), 1);
    EXPECT_FALSE(xdpy_fullscreen());
    EXPECT_FALSE(xdpy_close_requested());
    EXPECT_FALSE(xdpy_uses_shm());
    EXPECT_EQ(xdpy_connection(), nullptr);
    EXPECT_EQ(xdpy_window(), 0u);
    EXPECT_STREQ(xdpy_display_name(), "");
    int32_t x = 101, y = -3;
    xdpy_to_frame(&x, &y);
    EXPECT_EQ(x, 101);
    EXPECT_EQ(y, -3);
    int frames = 0;
    headless_frame_hook = [&](const Image* frame) { frames += frame->width == 256 && frame->height == 256; };
    xdpy_present(display, work_image);
    headless_frame_hook = nullptr;
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(display->width, 256);
    EXPECT_EQ(display->height, 256);
}

// On a private server, in a child process of its own: the display module
// is headless or on X for a whole process, and the connection must not
// outlive the server in this one.
void run_on_x(const std::string& display_name)
{
    auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        _exit(1);
    };
    setenv("DISPLAY", display_name.c_str(), 1);
    xdpy_use_window();
    Display* shown = xdpy_open(XdpyConfig{256, 256, 2, false, false, {}, false, 0, nullptr});
    Keyboard* keys = xkbd_new();
    if (!shown || !keys) fail("no display or keyboard");
    auto* connection = static_cast<XDisplay*>(xdpy_connection());
    XDisplay* other = XOpenDisplay(display_name.c_str());
    if (!other) fail("no second connection");
    if (!e2e::wait_viewable(other, xdpy_window(), 10s)) fail("window not viewable");

    Image* frame = img_new();
    img_resize(frame, 256, 256);
    for (int i = 0; i < 3; i++) xdpy_present(shown, frame);

    // At zoom 2 a window position halves, rounding down.
    int32_t x = 101, y = 61;
    xdpy_to_frame(&x, &y);
    if (x != 50 || y != 30) fail("window (101, 61) is not frame (50, 30) at zoom 2");

    // Keyboard-mapping changes from another client reach every client that
    // has looked a key up; the poll must take them.
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(other, &min_code, &max_code);
    bool typed = false;
    for (int attempt = 0; attempt < 50 && !typed; attempt++) {
        KeySym a = XK_a;
        XChangeKeyboardMapping(other, max_code, 1, &a, 1);
        XSync(other, False);
        XSetInputFocus(other, xdpy_window(), RevertToPointerRoot, CurrentTime);
        XTestFakeKeyEvent(other, static_cast<unsigned>(max_code), True, CurrentTime);
        XTestFakeKeyEvent(other, static_cast<unsigned>(max_code), False, CurrentTime);
        XSync(other, False);
        for (int poll = 0; poll < 20 && !typed; poll++) {
            XSync(connection, False);
            xkbd_poll(keys);
            typed = keys->text[0] == 'a';
            if (!typed) std::this_thread::sleep_for(5ms);
        }
    }
    if (!typed) fail("no key reached the window");
    XEvent event;
    while (XCheckTypedEvent(connection, MappingNotify, &event)) {
    }
    // As xdotool types: a spare key code given a symbol, then pressed.
    for (int i = 0; i < 40; i++) {
        KeySym sym = (i & 1) ? XK_F20 : XK_F21;
        XChangeKeyboardMapping(other, max_code, 1, &sym, 1);
        XSync(other, False);
        XTestFakeKeyEvent(other, static_cast<unsigned>(max_code), True, CurrentTime);
        XTestFakeKeyEvent(other, static_cast<unsigned>(max_code), False, CurrentTime);
    }
    XSync(other, False);
    int queued = 0;
    for (int wait = 0; wait < 200 && queued == 0; wait++) {
        XSync(connection, False);
        XEvent event;
        std::vector<XEvent> kept;
        while (XCheckTypedEvent(connection, MappingNotify, &event)) kept.push_back(event);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) XPutBackEvent(connection, &*it);
        queued = static_cast<int>(kept.size());
        if (!queued) std::this_thread::sleep_for(10ms);
    }
    if (queued == 0) fail("no mapping change arrived");
    xkbd_poll(keys);
    if (XCheckTypedEvent(connection, MappingNotify, &event)) fail("mapping changes left queued after the poll");
    _exit(0);
}

TEST(XdpyUnderXDeathTest, ObserverZoomedPointerAndMappingChanges)
{
    e2e::Xvfb server("1100x1100x24");   // room for zoom 2
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    EXPECT_EXIT(run_on_x(server.name()), testing::ExitedWithCode(0), "");
}
