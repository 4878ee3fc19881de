// Long run under Xvfb: quondemo with random keys (every command but Escape,
// pause always released) and pointer motion through XTest. It must keep
// presenting, its resident memory must stay flat, and Escape must still end
// it with status 0.
//
// QUON_XSOAK_SECONDS sets the length (20 s by default, as CI runs it; ten
// minutes is 600).
#include <gtest/gtest.h>
// After gtest: Xlib's None and Bool macros clash with its names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "support/memory.h"

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

int soak_seconds()
{
    const char* text = std::getenv("QUON_XSOAK_SECONDS");
    const int seconds = text ? std::atoi(text) : 20;
    return seconds > 0 ? seconds : 20;
}

}  // namespace

TEST(LongRunUnderX, KeepsPresentingWithFlatMemoryAndEndsOnEscape)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    // A small quarantine, so that freed memory shows as freed in a test build.
    // The last seconds kept for the key c grow with the run and with the
    // scene by design (their own test bounds them): none kept here.
    e2e::Demo demo(server.name(), {}, {e2e::asan_options("quarantine_size_mb=1"), "QUON_KEEP_SECONDS=0"});
    ::Display* x = server.connection();
    const Window window = e2e::find_window(x, "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();
    ASSERT_TRUE(e2e::wait_viewable(x, window, 10s));

    const std::vector<KeySym> keys = {XK_space, XK_plus, XK_minus, XK_0, XK_1, XK_4, XK_5, XK_6,
                                      XK_8,     XK_b,    XK_g,     XK_f, XK_w, XK_q, XK_p};
    std::mt19937 stream(8);
    const int seconds = soak_seconds();
    const auto start = Clock::now();
    std::vector<long> resident;   // one sample a second
    int unchanged_seconds = 0, presses = 0;
    std::vector<uint32_t> last_pixels = e2e::window_pixels(x, window, 256, 256);
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        for (int step = 0; step < 20; step++) {
            e2e::move_pointer_in(x, window, static_cast<int>(stream() % 256), static_cast<int>(stream() % 256));
            if (stream() % 4 == 0) {
                const KeySym key = keys[stream() % keys.size()];
                // Space ends scenes: rarer, so they run long enough to matter.
                if (key != XK_space || stream() % 8 == 0) {
                    e2e::press_key(x, window, key);
                    if (key == XK_p) e2e::press_key(x, window, XK_p);
                    presses++;
                }
            }
            XSync(x, False);
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(demo.running()) << "ended after " << presses << " presses: " << demo.stderr_text();
        resident.push_back(resident_kib(demo.pid()));
        const std::vector<uint32_t> pixels = e2e::window_pixels(x, window, 256, 256);
        unchanged_seconds = pixels == last_pixels ? unchanged_seconds + 1 : 0;
        last_pixels = pixels;
        // Every scene animates; ten still seconds in a row mean it stopped
        // presenting.
        ASSERT_LT(unchanged_seconds, 10) << "the window stopped changing";
    }
    std::printf("%d s, %d key presses; resident KiB after 5 s: %ld, at the end: %ld\n", seconds, presses,
                resident.size() > 5 ? resident[4] : 0L, resident.empty() ? 0L : resident.back());

    // From the fifth second on (start-up done, the music made) memory stays
    // within a few MiB: scenes come and go, nothing builds up.
    if (resident.size() > 5) {
        long high = 0;
        for (size_t i = 4; i < resident.size(); i++) high = std::max(high, resident[i]);
        EXPECT_LE(high, resident[4] + 8 * 1024) << "resident memory grew from " << resident[4] << " KiB to " << high;
    }

    e2e::press_key(x, window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited) << "no longer responsive to Escape";
    EXPECT_EQ(result.status, 0) << demo.stderr_text();
}
