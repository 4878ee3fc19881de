// The moment keys in the window under Xvfb: c saves the last seconds kept
// into the next free quon-NNNNN.mp4 (never over a file that is there), r
// records what follows until pressed again; the demo goes on meanwhile and
// ends on Escape with status 0.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/display_support.h"
#include "e2e/harness.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"

using namespace std::chrono_literals;

TEST(MomentUnderX, CSavesTheLastSecondsAndRRecordsWhatFollows)
{
    if (!recorder_built_in()) GTEST_SKIP() << "this build has no FFmpeg libraries";
    ASSERT_EQ(ffmpeg_tools::check_tools(), "");
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    const std::string dir = e2e::make_temp_dir();
    {
        std::ofstream there(dir + "/quon-00001.mp4");
        there << "a file of the user's";
    }
    // Four seconds kept, so that the test need not wait thirty.
    e2e::Demo demo(server.name(), {}, {e2e::asan_options(""), "QUON_KEEP_SECONDS=4"}, dir);
    ::Display* x = server.connection();
    const Window window = e2e::find_window(x, "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo.stderr_text();
    ASSERT_TRUE(e2e::wait_viewable(x, window, 10s));
    std::this_thread::sleep_for(7s);   // past the start-up and more than the seconds kept
    e2e::press_key(x, window, XK_c);
    ASSERT_TRUE(e2e::eventually([&] { return demo.stdout_text().find("Saving: quon-00002.mp4") != std::string::npos; },
                                10s))
        << demo.stdout_text();
    const std::string saved = dir + "/quon-00002.mp4";
    ASSERT_TRUE(e2e::eventually([&] { return std::filesystem::exists(saved); }, 60s)) << demo.stderr_text();
    e2e::press_key(x, window, XK_r);
    std::this_thread::sleep_for(2s);
    e2e::press_key(x, window, XK_r);
    const std::string recorded = dir + "/quon-00003.mp4";
    ASSERT_TRUE(e2e::eventually([&] { return std::filesystem::exists(recorded); }, 60s)) << demo.stderr_text();
    ASSERT_TRUE(demo.running()) << demo.stderr_text();
    e2e::press_key(x, window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(30s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << demo.stderr_text();

    EXPECT_EQ(e2e::read_file(dir + "/quon-00001.mp4"), "a file of the user's");
    EXPECT_NE(demo.stdout_text().find("Recording: quon-00003.mp4\n"), std::string::npos) << demo.stdout_text();
    EXPECT_NE(demo.stderr_text().find("quondemo: quon-00003.mp4: "), std::string::npos) << demo.stderr_text();
    for (const std::string& clip : {saved, recorded}) {
        EXPECT_EQ(ffmpeg_tools::decode_errors(clip), "") << clip;
        EXPECT_EQ(ffmpeg_tools::probe(clip, "v:0", "codec_name"), "h264") << clip;
        EXPECT_EQ(ffmpeg_tools::probe(clip, "a:0", "codec_name"), "aac") << clip;
        EXPECT_EQ(ffmpeg_tools::probe(clip, "v:0", "width"), "1024") << clip;
        EXPECT_EQ(ffmpeg_tools::probe(clip, "v:0", "avg_frame_rate"), "40/1") << clip;
    }
    // Four seconds and at most the second the ring keeps beside them; the
    // recording as long as between the two presses, give or take the
    // frame loop's reading of the keys.
    const double saved_seconds = std::stod(ffmpeg_tools::probe(saved, "", "duration"));
    EXPECT_GE(saved_seconds, 3.9);
    EXPECT_LE(saved_seconds, 5.2);
    const double recorded_seconds = std::stod(ffmpeg_tools::probe(recorded, "", "duration"));
    EXPECT_GE(recorded_seconds, 1.5);
    EXPECT_LE(recorded_seconds, 3.0);
    std::filesystem::remove_all(dir);
}
