// The window a user sees, and the keys that end or skip through the demo.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <thread>

#include "e2e/display_support.h"
#include "e2e/harness.h"
#include "image/pnm.h"

using namespace std::chrono_literals;

namespace {

// Starts a fresh X server and demo for each test. Members are destroyed in reverse order, so demo
// goes before the server it is connected to; keep server declared first. demo is optional because
// it can only be built once the server has a name.
class DemoWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so the tests may use demo and window
        // without checking them again.
        ASSERT_TRUE(server.ok()) << "Xvfb did not start";
        demo.emplace(server.name());
        window = e2e::find_window(server.connection(), "QUONVIEW", 20s);
        ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo->stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));
    }
    e2e::Xvfb server;
    std::optional<e2e::Demo> demo;
    Window window = 0;
};

}  // namespace

TEST_F(DemoWindow, IsNamedQuonviewAt256SquareWithBorder2)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    // The size reported leaves out the border: 256 with a border of 2 on either side covers 260
    // pixels on screen.
    ASSERT_TRUE(XGetGeometry(server.connection(), window, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 256u);
    EXPECT_EQ(height, 256u);
    EXPECT_EQ(border, 2u);
    EXPECT_TRUE(demo->running());
}

TEST_F(DemoWindow, EscapeEndsTheProgramWithStatusZero)
{
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo->wait_exit(10s);
    ASSERT_TRUE(result.exited) << "still running after Escape";
    EXPECT_EQ(result.status, 0) << demo->stderr_text();
}

TEST_F(DemoWindow, SpaceRepeatedlyKeepsItRunningAndResponsive)
{
    // The presses spread over at least 2 seconds (40 * 50 ms), and the check after each one tells
    // at which press the demo ended.
    for (int i = 0; i < 40; i++) {
        e2e::press_key(server.connection(), window, XK_space);
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(demo->running()) << "ended after " << i + 1 << " presses: " << demo->stderr_text();
    }
    // A hung process still counts as running; only an obeyed Escape shows that keys are still
    // read.
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo->wait_exit(10s);
    ASSERT_TRUE(result.exited) << "no longer responsive to Escape";
    EXPECT_EQ(result.status, 0);
}

TEST(DemoWithoutServer, ExitsOneNamingTheDisplay)
{
    // A display number that no server holds.
    e2e::Demo demo(":987");
    const e2e::ExitResult result = demo.wait_exit(10s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const std::string message = demo.stderr_text();
    EXPECT_NE(message.find("\":987\""), std::string::npos) << message;
    // One newline means the whole complaint is one line.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

namespace {

// Collects what the command prints until end of file. The exit status is dropped and a failed
// popen gives an empty string, so callers add 2>&1 to find the error text in their failure
// message.
std::string command_output(const std::string& command)
{
    std::string text;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
        pclose(out);
    }
    return text;
}

}  // namespace

// What desktops read from the window, read back by X.Org's own xprop.
TEST_F(DemoWindow, CarriesClassPidIconAndTheCloseProtocol)
{
    const std::string version = command_output("xprop -display " + server.name() + " -version 2>&1");
    // rfind from position 0 can only match at the very start, which makes it a prefix test.
    ASSERT_EQ(version.rfind("xprop ", 0), 0u) << "xprop is not X.Org's xprop: " << version;
    const std::string shown = command_output("xprop -display " + server.name() + " -id " + std::to_string(window) +
                                             " WM_CLASS _NET_WM_PID WM_PROTOCOLS _NET_WM_ICON WM_NAME 2>&1");
    EXPECT_NE(shown.find("WM_CLASS(STRING) = \"quondemo\", \"Quondemo\""), std::string::npos) << shown;
    // The newline ends the number: without it, pid 12 would also be found in 123.
    EXPECT_NE(shown.find("_NET_WM_PID(CARDINAL) = " + std::to_string(demo->pid()) + "\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Icon (16 x 16)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Icon (64 x 64)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("WM_NAME(STRING) = \"QUONVIEW\""), std::string::npos) << shown;
}

// The close button of a title bar: the window manager sends WM_DELETE_WINDOW,
// and the demo ends as Escape ends it, also while it is paused.
class CloseButton : public DemoWindow, public testing::WithParamInterface<bool> {};

TEST_P(CloseButton, EndsTheProgramWithStatusZero)
{
    ::Display* x = server.connection();
    if (GetParam()) {
        e2e::press_key(x, window, XK_p);
        // Time for the pause to take hold before the close request arrives.
        std::this_thread::sleep_for(300ms);
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the data as longs, hence data.l below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(x, window, False, NoEventMask, &event);
    // Pushes the event out of Xlib's buffer; otherwise it could sit there while wait_exit runs.
    XSync(x, False);
    const e2e::ExitResult result = demo->wait_exit(10s);
    ASSERT_TRUE(result.exited) << "still running after WM_DELETE_WINDOW";
    EXPECT_EQ(result.status, 0) << demo->stderr_text();
}

INSTANTIATE_TEST_SUITE_P(RunningOrPaused, CloseButton, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Paused" : "Running"; });

// The small icon is the start-up picture (the first frame), each icon pixel
// the mean of a 16 x 16 block of it; black is transparent.
TEST(DemoIcon, TheSixteenPixelIconIsTheStartUpPicture)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    const std::string dir = e2e::make_temp_dir();
    e2e::Demo demo(server.name(), {"--capture"}, {}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 20s);
    ASSERT_NE(window, 0u) << demo.stderr_text();
    const std::string first = dir + "/frame-00001.ppm";
    // The second frame's file is awaited so that the first is not read while it is still being
    // written.
    ASSERT_TRUE(e2e::eventually([&] { return std::filesystem::exists(dir + "/frame-00002.ppm"); }, 30s));
    Image* picture = img_load_pnm(first.c_str());
    ASSERT_NE(picture, nullptr);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    // The length counts 32-bit items: 65536 is ample for a 16 and a 64 pixel icon, 2 + 256 + 2 +
    // 4096 = 4356.
    ASSERT_EQ(XGetWindowProperty(server.connection(), window, XInternAtom(server.connection(), "_NET_WM_ICON", False),
                                 0, 1 << 16, False, XA_CARDINAL, &type, &format, &count, &after, &value),
              Success);
    ASSERT_NE(value, nullptr);
    // Xlib returns format 32 items as longs, 8 bytes each on 64-bit Linux, so a cast to uint32_t
    // would misread them. The copy is made before XFree releases the buffer.
    const std::vector<unsigned long> icon(reinterpret_cast<unsigned long*>(value),
                                          reinterpret_cast<unsigned long*>(value) + count);
    XFree(value);
    // Each icon is its width, its height, then its pixels by rows; more icons may follow, so the
    // size is only a lower bound.
    ASSERT_GE(icon.size(), 2u + 256u);
    ASSERT_EQ(icon[0], 16u);
    ASSERT_EQ(icon[1], 16u);
    int faults = 0, lit = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // A channel sums to at most 256 * 255 = 65280.
            uint32_t sum[3] = {};
            for (int v = 0; v < 16; v++)
                for (int u = 0; u < 16; u++) {
                    const uint32_t p = img_get_pixel(picture, x * 16 + u, y * 16 + v);
                    sum[0] += p >> 16 & 0xFF;
                    sum[1] += p >> 8 & 0xFF;
                    sum[2] += p & 0xFF;
                }
            // Division cuts off the fraction: a sum of 25599 gives 99, not 100.
            const uint32_t rgb = (sum[0] / 256) << 16 | (sum[1] / 256) << 8 | sum[2] / 256;
            // Channel sums all below 256 also come to 0, so a nearly black block must be
            // transparent too; any other block is fully opaque.
            const unsigned long want = rgb ? 0xFF000000ul | rgb : 0;
            // Xlib hands 32-bit items back as longs, sign and all.
            faults += (icon[2 + static_cast<size_t>(y * 16 + x)] & 0xFFFFFFFFul) != want;
            lit += rgb != 0;
        }
    EXPECT_EQ(faults, 0);
    // An all-black picture would match an empty icon without a fault, so over 100 of the 256
    // pixels must have colour.
    EXPECT_GT(lit, 100) << "the start-up picture fills the icon";
    img_destroy(&picture);
    // The demo is ended before the folder it captures into is removed.
    e2e::press_key(server.connection(), window, XK_Escape);
    EXPECT_TRUE(demo.wait_exit(10s).exited);
    std::filesystem::remove_all(dir);
}
