// The pointer's events under a real X server, with the demo started in this
// process: frames must not leave them queued.
#include <gtest/gtest.h>

#include "driver/demo.h"
#include "platform/xdpy.h"
#include "platform/xnames.h"
// Xlib's names as the platform meets them (XDisplay, XFont).
#define Display XDisplay
#define Font XFont
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "support/headless.h"

using namespace std::chrono_literals;

// Most scenes draw no pointer sprite and so never read the pointer's events;
// the frame must still take them off the queue, or every movement of the
// mouse over the window stays in memory for the length of the run.
TEST(PointerUnderX, EventsDoNotPileUpInScenesWithoutThePointer)
{
    // It needs the demo freshly started under X in this process.
    if (!test_has_process_to_itself()) return;
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    setenv("DISPLAY", server.name().c_str(), 1);
    demo_start(options_defaults());
    auto* connection = static_cast<XDisplay*>(xdpy_connection());
    const Window window = xdpy_window();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));

    auto queued_motion = [&] {
        // Counted by taking them out, then put back in their order.
        XSync(connection, False);
        XEvent event;
        std::vector<XEvent> kept;
        while (XCheckTypedWindowEvent(connection, window, MotionNotify, &event)) kept.push_back(event);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) XPutBackEvent(connection, &*it);
        return static_cast<int>(kept.size());
    };
    for (int frame = 0; frame < 3; frame++) {
        for (int k = 0; k < 400; k++)
            e2e::move_pointer_in(server.connection(), window, 10 + k % 200, 10 + (k * 7) % 200);
        XSync(server.connection(), False);
        int seen = 0;
        for (int wait = 0; wait < 200 && seen < 100; wait++) {
            seen = queued_motion();
            if (seen < 100) std::this_thread::sleep_for(5ms);
        }
        ASSERT_GE(seen, 100) << "the motion did not reach the window";
        headless_loop(1);   // a frame without the pointer overlay
        EXPECT_EQ(queued_motion(), 0) << "frame " << frame << " left the pointer's events queued";
    }
}
