// Time without a sound device: silence takes the blocks at a device's pace,
// so the live demo keeps the time it keeps with a card (the opening's
// frames at about 40 a second) and a live recording is as long as the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/harness.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

TEST(SilentTime, ALiveRecordingWithoutADeviceIsAsLongAsTheRunAndTheOpeningIsPaced)
{
    if (!recorder_built_in()) GTEST_SKIP() << "built without FFmpeg's libraries";
    if (const std::string why = ffmpeg_tools::check_tools(); !why.empty()) GTEST_SKIP() << why;
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    // No device found, and no device asked for.
    const std::vector<std::vector<std::string>> ways = {{}, {"--sound", "none"}};
    for (const std::vector<std::string>& way : ways) {
        SCOPED_TRACE(way.empty() ? "no device found" : "--sound none");
        e2e::Xvfb server;
        ASSERT_TRUE(server.ok()) << "Xvfb did not start";
        const std::string dir = e2e::make_temp_dir();
        std::vector<std::string> args = way;
        args.insert(args.end(), {"--record", "t.mkv"});
        // No ALSA device either: an empty configuration.
        std::ofstream(dir + "/asound.conf") << "\n";
        e2e::Demo demo(server.name(), args, {"ALSA_CONFIG_PATH=" + dir + "/asound.conf", e2e::asan_options("")}, dir);
        const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
        ASSERT_NE(window, 0u) << demo.stderr_text();
        ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));
        // The start-up picture stays up while the music is made; the opening
        // begins when the window shows something else.
        std::this_thread::sleep_for(100ms);
        const std::vector<uint32_t> splash = e2e::window_pixels(server.connection(), window, 256, 256);
        const Clock::time_point wait_from = Clock::now();
        while (e2e::window_pixels(server.connection(), window, 256, 256) == splash && seconds_since(wait_from) < 30)
            std::this_thread::sleep_for(5ms);
        const Clock::time_point opening = Clock::now();
        std::this_thread::sleep_for(4s);
        e2e::press_key(server.connection(), window, XK_Escape);
        const double ran = seconds_since(opening);
        ASSERT_TRUE(demo.wait_exit(30s).exited) << demo.stderr_text();
        const std::string file = dir + "/t.mkv";
        const double recorded = static_cast<double>(ffmpeg_tools::decode_sound(file).size()) / 44100.0;
        // As long as the run, give or take the buffer and the key's way.
        EXPECT_NEAR(recorded, ran, 0.5) << demo.stdout_text();
        // 40 frames a second in the opening, beside the start-up picture and
        // the fade-out that are shown back to back.
        const int frames = std::atoi(ffmpeg_tools::probe(file, "v:0", "nb_read_frames").c_str());
        EXPECT_NEAR(frames, 40 * ran + 33, 40) << "not at a device's pace";
        std::filesystem::remove_all(dir);
    }
}
