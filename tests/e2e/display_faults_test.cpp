// The window on servers of other depths, destroyed under the demo, and
// frame capture onto a disk that takes nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "e2e/display_support.h"
#include "media/ffmpeg_tools.h"
#include "support/files.h"
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

size_t lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

struct Started {
    e2e::Xvfb server;
    std::optional<e2e::Demo> demo;
    Window window = 0;

    explicit Started(const std::string& screen, std::vector<std::string> args = {}, const std::string& dir = "")
        : server(screen)
    {
        if (!server.ok()) return;
        demo.emplace(server.name(), std::move(args), std::vector<std::string>{}, dir);
        window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
        if (window && !e2e::wait_viewable(server.connection(), window, 10s)) window = 0;
    }
    void quit_with_status_zero()
    {
        e2e::press_key(server.connection(), window, XK_Escape);
        const e2e::ExitResult result = demo->wait_exit(20s);
        ASSERT_TRUE(result.exited) << "not responsive to Escape";
        EXPECT_EQ(result.status, 0) << demo->stderr_text();
    }
};

}  // namespace

// The frame reaches the window as the server holds pixels: word for word at
// depth 24 (32 bits a pixel), cut to the 5-6-5 masks at depth 16 (16 bits a
// pixel, where a straight copy would write past the transfer image).
class ServerDepth : public testing::TestWithParam<int> {};

TEST_P(ServerDepth, WindowShowsTheCapturedFrame)
{
    const std::string dir = e2e::make_temp_dir();
    Started run("640x480x" + std::to_string(GetParam()), {"--capture"}, dir);
    ASSERT_TRUE(run.server.ok()) << "Xvfb did not start";
    ASSERT_NE(run.window, 0u) << "no viewable QUONVIEW window; stderr: " << run.demo->stderr_text();
    ASSERT_TRUE(e2e::eventually([&] { return e2e::capture_count(dir) > 3; }, 20s));
    ASSERT_TRUE(e2e::pause_and_settle(run.server.connection(), run.window, dir));
    Image* frame = e2e::last_capture(dir);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(e2e::window_differs_from_frame(run.server.connection(), run.window, 256, 256, frame, 1), 0);
    img_destroy(&frame);
    EXPECT_TRUE(run.demo->running()) << run.demo->stderr_text();
    EXPECT_EQ(run.demo->stderr_text(), "");
    run.demo.reset();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Depths, ServerDepth, testing::Values(16, 24),
                         [](const testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

// An 8-bit server has a colour map, not channel masks: the frames cannot be
// shown, so the demo says so and ends rather than showing garbage.
TEST(ServerDepth8, EndsWithOneLineAndStatusOne)
{
    e2e::Xvfb server("640x480x8");
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    e2e::Demo demo(server.name());
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const std::string message = demo.stderr_text();
    EXPECT_EQ(lines(message), 1u) << message;
    EXPECT_NE(message.find("TrueColor"), std::string::npos) << message;
}

namespace {

// Another client destroys the window after `after`: the demo's status and
// what it said.
std::pair<int, std::string> destroyed_under(Started& run, std::chrono::milliseconds after)
{
    if (!run.server.ok() || !run.window) return {-1, "no viewable QUONVIEW window"};
    std::this_thread::sleep_for(after);
    XDestroyWindow(run.server.connection(), run.window);
    XSync(run.server.connection(), False);
    const e2e::ExitResult result = run.demo->wait_exit(10s);
    if (!result.exited) return {-1, "still running 10 s after its window was destroyed"};
    return {result.status, run.demo->stderr_text()};
}

}  // namespace

// Another client destroys the window: nothing can be shown any more, so the
// demo ends with one line instead of running on without a window.
TEST(DestroyedWindow, EndsTheDemoWithOneLineAndStatusOne)
{
    Started run("640x480x24");
    const auto [status, message] = destroyed_under(run, 500ms);
    EXPECT_EQ(status, 1) << message;
    EXPECT_EQ(lines(message), 1u) << message;
    EXPECT_NE(message.find("destroyed"), std::string::npos) << message;
}

// The run ends through the driver, not by an exit from inside Xlib: a live
// recording is finished, its summary said, and the file plays.
TEST(DestroyedWindow, FinishesALiveRecordingThroughTheRun)
{
    const std::string file = temp_path("destroyed.mkv");
    std::remove(file.c_str());
    Started run("640x480x24", {"--record", file, "--sound", "none"});
    const auto [status, message] = destroyed_under(run, 1000ms);
    EXPECT_EQ(status, 1) << message;
    EXPECT_NE(message.find("destroyed"), std::string::npos) << message;
    EXPECT_NE(message.find(file + ": "), std::string::npos) << "no summary of the recording: " << message;
    const std::string frames = ffmpeg_tools::probe(file, "v:0", "nb_read_frames");
    EXPECT_GT(std::atoi(frames.c_str()), 10) << frames;
    std::remove(file.c_str());
}

// A disk that is full when the first frame is written (its file leads to
// /dev/full): one line, no file left behind, no more capture files, and the
// demo goes on.
TEST(CaptureOntoAFullDisk, SaysSoOnceLeavesNoFileAndGoesOn)
{
    const std::string dir = e2e::make_temp_dir();
    ASSERT_EQ(symlink("/dev/full", (dir + "/frame-00001.ppm").c_str()), 0);
    Started run("640x480x24", {"--capture"}, dir);
    ASSERT_TRUE(run.server.ok()) << "Xvfb did not start";
    ASSERT_NE(run.window, 0u) << "no viewable QUONVIEW window";
    ASSERT_TRUE(e2e::eventually([&] { return lines(run.demo->stderr_text()) > 0; }, 10s));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(run.demo->running()) << run.demo->stderr_text();
    const std::string message = run.demo->stderr_text();
    EXPECT_EQ(lines(message), 1u) << message;
    EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
    EXPECT_EQ(e2e::capture_count(dir), 0u) << "capture files left behind";
    run.quit_with_status_zero();
    run.demo.reset();
    std::filesystem::remove_all(dir);
}
