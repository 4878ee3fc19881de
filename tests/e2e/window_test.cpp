// The window a user sees, and the keys that end or skip through the demo.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "e2e/harness.h"

using namespace std::chrono_literals;

namespace {

class DemoWindow : public testing::Test {
protected:
    void SetUp() override
    {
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
    for (int i = 0; i < 40; i++) {
        e2e::press_key(server.connection(), window, XK_space);
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(demo->running()) << "ended after " << i + 1 << " presses: " << demo->stderr_text();
    }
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
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}
