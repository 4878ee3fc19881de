// Recording end to end: the built quondemo renders headless or records
// live under a private Xvfb, and Debian's ffmpeg and ffprobe judge the file
// against the frames it presented (its own --capture files), the stream
// the sound device received, and what the window showed.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/harness.h"
#include "support/files.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"
#include "media/screenshot.h"
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace {

constexpr int32_t BLOCK = 1102;
constexpr double BLOCK_SECONDS = BLOCK / 44100.0;
// Presentations before the first block: the start-up picture and the
// opening's fade-out.
constexpr int SOUNDLESS_FRAMES = 33;
const std::string NOBODY = ":987";   // a display nobody serves: a render needs none

// The frames the program presented, from its --capture files, in order.
std::vector<uint32_t> captured_frames(const std::string& dir, int* count)
{
    std::vector<uint32_t> pixels;
    *count = 0;
    for (int n = 1;; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.ppm", n);
        std::ifstream in(dir + name, std::ios::binary);
        if (!in) break;
        // The header's fields, with '#' comment lines between them.
        auto field = [&in] {
            std::string token;
            while (in >> token && token[0] == '#') std::getline(in, token);
            return token;
        };
        const std::string magic = field();
        const int width = std::atoi(field().c_str()), height = std::atoi(field().c_str()), maxval = std::atoi(field().c_str());
        in.get();
        std::vector<unsigned char> rgb(static_cast<size_t>(width * height * 3));
        in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        if (magic != "P6" || width != 256 || height != 256 || maxval != 255 || !in) break;
        for (size_t i = 0; i < rgb.size(); i += 3) pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
        ++*count;
    }
    return pixels;
}

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class Recording : public testing::Test {
protected:
    void SetUp() override
    {
        if (!recorder_built_in()) GTEST_SKIP() << "this build has no FFmpeg libraries";
        ASSERT_EQ(ffmpeg_tools::check_tools(), "");
        dir = e2e::make_temp_dir();
    }
    void TearDown() override
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    // Runs quondemo to its end (a render); the exit status.
    int run(std::unique_ptr<e2e::Demo>& demo, std::vector<std::string> args, std::chrono::seconds limit = 300s)
    {
        demo = std::make_unique<e2e::Demo>(NOBODY, args, std::vector<std::string>{e2e::asan_options("")}, dir);
        const e2e::ExitResult result = demo->wait_exit(limit);
        return result.exited ? result.status : -1;
    }
    std::string dir;
};

TEST_F(Recording, LosslessRenderIsThePresentedFramesAndTheSameTwice)
{
    constexpr int FRAMES = 300;
    std::unique_ptr<e2e::Demo> demo;
    ASSERT_EQ(run(demo, {"--render", "a.mkv", "--frames", std::to_string(FRAMES), "--capture"}), 0) << demo->stderr_text();
    const std::string said = demo->stderr_text();
    EXPECT_NE(said.find("300 of 300 frames, 100 %"), std::string::npos) << said;
    EXPECT_EQ(demo->stdout_text(), "Recording: a.mkv (ffv1 + flac)\n");

    const std::string file = dir + "/a.mkv";
    EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "codec_name"), "ffv1");
    EXPECT_EQ(ffmpeg_tools::probe(file, "a:0", "codec_name"), "flac");
    EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "nb_read_frames"), std::to_string(FRAMES));
    constexpr int BLOCKS = FRAMES - SOUNDLESS_FRAMES;
    EXPECT_NEAR(ffmpeg_tools::sound_end(file), BLOCKS * BLOCK_SECONDS, BLOCK_SECONDS);

    int presented = 0;
    const std::vector<uint32_t> frames = captured_frames(dir, &presented);
    EXPECT_EQ(presented, FRAMES);
    const std::vector<uint32_t> decoded = ffmpeg_tools::decode_frames(file);
    ASSERT_EQ(decoded.size(), frames.size());
    for (int k = 0; k < FRAMES; k++)
        ASSERT_TRUE(std::equal(frames.begin() + k * 65536, frames.begin() + (k + 1) * 65536, decoded.begin() + k * 65536))
            << "decoded frame " << k << " is not the presented one";
    const std::vector<int16_t> sound = ffmpeg_tools::decode_sound(file);
    EXPECT_EQ(sound.size(), static_cast<size_t>(BLOCKS * BLOCK));

    // Again, without the capture files: the same pictures and sound.
    std::filesystem::rename(file, dir + "/first.mkv");
    ASSERT_EQ(run(demo, {"--render", "a.mkv", "--frames", std::to_string(FRAMES)}), 0) << demo->stderr_text();
    EXPECT_TRUE(ffmpeg_tools::decode_frames(file) == decoded);
    EXPECT_TRUE(ffmpeg_tools::decode_sound(file) == sound);
}

// The live recording under X with the sound going through alsa-oss into a
// file: the recording holds every presented frame (the --capture files) and
// exactly the stream the device received, and a render's sound is the same
// music.
TEST_F(Recording, LiveRecordHoldsWhatWasPresentedAndPlayed)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    const std::string stream = dir + "/dsp.raw";
    std::vector<std::string> env = e2e::aoss_environment(dir, stream);
    auto demo = std::make_unique<e2e::Demo>(server.name(), std::vector<std::string>{"--record", "live.mkv", "--capture"}, env, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo->stderr_text();
    // A few seconds: the opening and into the sort.
    const size_t wanted = 500u * BLOCK * 2;
    auto played_enough = [&] {
        std::error_code no_file;
        const uintmax_t size = std::filesystem::file_size(stream, no_file);
        return !no_file && size >= wanted;
    };
    for (int i = 0; i < 3000 && !played_enough() && demo->running(); i++) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(200ms);
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo->wait_exit(60s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << demo->stderr_text();

    const std::string file = dir + "/live.mkv";
    int presented = 0;
    const std::vector<uint32_t> frames = captured_frames(dir, &presented);
    EXPECT_GT(presented, 400);
    EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "nb_read_frames"), std::to_string(presented));
    EXPECT_TRUE(ffmpeg_tools::decode_frames(file) == frames) << "the recording's pictures are not the presented frames";
    const std::vector<int16_t> played = read_samples(stream);
    const std::vector<int16_t> recorded = ffmpeg_tools::decode_sound(file);
    EXPECT_GT(recorded.size(), 400u * BLOCK);
    // ALSA's file plugin writes whole periods, and the program ends without
    // closing the device: the stream file may miss the last few.
    ASSERT_GE(recorded.size(), played.size());
    EXPECT_LE(recorded.size() - played.size(), 16384u) << recorded.size() << " samples recorded, " << played.size() << " played";
    EXPECT_TRUE(std::equal(played.begin(), played.end(), recorded.begin())) << "the recorded sound is not the stream played";

    std::unique_ptr<e2e::Demo> render;
    ASSERT_EQ(run(render, {"--render", "r.mkv", "--frames", "400"}), 0) << render->stderr_text();
    const std::vector<int16_t> rendered = ffmpeg_tools::decode_sound(dir + "/r.mkv");
    ASSERT_EQ(rendered.size(), static_cast<size_t>((400 - SOUNDLESS_FRAMES) * BLOCK));
    ASSERT_GE(played.size(), rendered.size());
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), played.begin())) << "the render's music is not the music played";
}

TEST_F(Recording, EveryContainerPlaysWithItsCodecs)
{
    constexpr int FRAMES = 150;
    const struct {
        const char* file;
        const char* codecs;
        const char* video;
        const char* audio;
    } cases[] = {
        {"a.mp4", "libx264 + aac", "h264", "aac"},
        {"a.webm", "libvpx-vp9 + libvorbis", "vp9", "vorbis"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<e2e::Demo> demo;
        ASSERT_EQ(run(demo, {"--render", c.file, "--frames", std::to_string(FRAMES)}), 0) << demo->stderr_text();
        EXPECT_EQ(demo->stdout_text(), std::string("Recording: ") + c.file + " (" + c.codecs + ")\n");
        const std::string file = dir + "/" + c.file;
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "codec_name"), c.video);
        EXPECT_EQ(ffmpeg_tools::probe(file, "a:0", "codec_name"), c.audio);
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "nb_read_frames"), std::to_string(FRAMES)) << c.file;
        EXPECT_NEAR(ffmpeg_tools::sound_end(file), (FRAMES - SOUNDLESS_FRAMES) * BLOCK_SECONDS, BLOCK_SECONDS) << c.file;
    }
}

// Refused before anything starts: no window is asked for (the display named
// is served by nobody, which would end in status 1), one line, status 2.
TEST_F(Recording, BadRequestsFailBeforeAnythingStarts)
{
    std::fclose(std::fopen((dir + "/plain").c_str(), "w"));
    const struct {
        std::vector<std::string> args;
        const char* says;
        int lines;
    } cases[] = {
        {{"--render", "x.xyz", "--frames", "10"}, "unknown video file extension", 1},
        {{"--record", "x.gif"}, "takes no sound", 1},
        {{"--render", "missing/x.mkv", "--frames", "10"}, "No such file or directory", 1},
        {{"--record", "plain/x.mkv"}, "Not a directory", 1},
        {{"--render", "x.mkv"}, "--render needs --frames N or --passes N", 2},
        {{"--render", "x.mkv", "--frames", "5", "--passes", "1"}, "exclude each other", 2},
        {{"--record", "x.mkv", "--render", "y.mkv", "--frames", "5"}, "--record and --render exclude each other", 2},
        {{"--frames", "5"}, "go with --render", 2},
    };
    for (const auto& c : cases) {
        std::unique_ptr<e2e::Demo> demo;
        EXPECT_EQ(run(demo, c.args, 30s), 2) << c.args[1];
        const std::string said = demo->stderr_text();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(line_count(said), c.lines) << said;
        EXPECT_EQ(demo->stdout_text(), "") << c.args[1];
        EXPECT_FALSE(std::filesystem::exists(dir + "/x.mkv"));
    }
}

// A small tmpfs that fills during the recording. Mounting needs root (or
// the right to it); without it this case cannot be made here.
class FullDisk : public Recording {
protected:
    void SetUp() override
    {
        Recording::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        disk = dir + "/disk";
        std::filesystem::create_directory(disk);
        if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted) umount2(disk.c_str(), MNT_DETACH);
        Recording::TearDown();
    }
    std::string disk;
    bool mounted = false;
};

TEST_F(FullDisk, RenderStopsWithOneLineExitsOneAndTheFilePlays)
{
    std::unique_ptr<e2e::Demo> demo;
    EXPECT_EQ(run(demo, {"--render", disk + "/a.mkv", "--frames", "5000"}), 1);
    const std::string said = demo->stderr_text();
    EXPECT_NE(said.find("quondemo: recording stopped: '" + disk + "/a.mkv': No space left on device\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("5000 of 5000"), std::string::npos);
    const int frames = std::atoi(ffmpeg_tools::probe(disk + "/a.mkv", "v:0", "nb_read_frames").c_str());
    EXPECT_GT(frames, 10) << "what was written does not play";
}

TEST_F(FullDisk, LiveDemoGoesOnAfterTheRecordingStops)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    e2e::Demo demo(server.name(), {"--record", disk + "/live.mkv"}, {e2e::asan_options("")}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo.stderr_text();
    bool stopped = false;
    for (int i = 0; i < 1500 && !stopped && demo.running(); i++) {
        std::this_thread::sleep_for(20ms);
        stopped = demo.stderr_text().find("recording stopped") != std::string::npos;
    }
    ASSERT_TRUE(stopped) << demo.stderr_text();
    // Still running and still drawing.
    const auto before = e2e::window_pixels(server.connection(), window, 256, 256);
    bool changed = false;
    for (int i = 0; i < 100 && !changed; i++) {
        std::this_thread::sleep_for(50ms);
        changed = e2e::window_pixels(server.connection(), window, 256, 256) != before;
    }
    EXPECT_TRUE(changed) << "the window stopped changing";
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(30s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(line_count(demo.stderr_text()), 1) << demo.stderr_text();
    EXPECT_GT(std::atoi(ffmpeg_tools::probe(disk + "/live.mkv", "v:0", "nb_read_frames").c_str()), 10);
}

// The key s while the demo is paused: the PNG is what the window shows.
TEST_F(Recording, ScreenshotKeyWritesTheFrameOnScreen)
{
    if (!screenshot_built_in()) GTEST_SKIP() << "this build has no libpng";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    e2e::Demo demo(server.name(), {}, {e2e::asan_options("")}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));
    std::this_thread::sleep_for(1500ms);   // into the scenes
    e2e::press_key(server.connection(), window, XK_p);
    std::this_thread::sleep_for(300ms);
    const auto shown = e2e::window_pixels(server.connection(), window, 256, 256);
    e2e::press_key(server.connection(), window, XK_s);
    for (int i = 0; i < 250 && demo.stdout_text().find("Screenshot:") == std::string::npos; i++)
        std::this_thread::sleep_for(20ms);
    e2e::press_key(server.connection(), window, XK_Escape);
    ASSERT_TRUE(demo.wait_exit(30s).exited);
    EXPECT_NE(demo.stdout_text().find("Screenshot: quon-00001.png\n"), std::string::npos) << demo.stdout_text();
    const std::string png = dir + "/quon-00001.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_TRUE(ffmpeg_tools::decode_frames(png) == shown) << "the screenshot is not the frame on screen";
}

}  // namespace

namespace {

// The window closed under the program (a window manager's kill): the
// connection goes, the program ends, and the recording is finished.
TEST_F(Recording, ClosingTheWindowFinishesTheRecording)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    e2e::Demo demo(server.name(), {"--record", "closed.mkv"}, {e2e::asan_options("")}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));
    std::this_thread::sleep_for(2s);
    XKillClient(server.connection(), window);
    XSync(server.connection(), False);
    const e2e::ExitResult result = demo.wait_exit(30s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const std::string file = dir + "/closed.mkv";
    const int frames = std::atoi(ffmpeg_tools::probe(file, "v:0", "nb_read_frames").c_str());
    EXPECT_GT(frames, 40);
    // The trailer holds the length: a file cut short would have none.
    EXPECT_NE(ffmpeg_tools::probe(file, "", "duration"), "N/A");
    // and it agrees with the sound the file holds. The connection can go
    // between a frame's presentation and its block, so the last frame may
    // end one block after the sound: within two blocks, not more.
    EXPECT_NEAR(ffmpeg_tools::sound_end(file), static_cast<double>(ffmpeg_tools::decode_sound(file).size()) / 44100.0,
                2 * BLOCK_SECONDS);
}

}  // namespace
