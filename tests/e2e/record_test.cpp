// Recording end to end: the built quondemo renders headless or records
// live under a private Xvfb, and Debian's ffmpeg and ffprobe judge the file
// against the frames it presented (its own --capture files), the stream
// the sound device received, and what the window showed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "e2e/harness.h"
#include "support/files.h"
#include "driver/window_marks.h"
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

// The mean difference of two pictures, per colour channel.
double mean_difference(std::vector<uint32_t>::const_iterator a, std::vector<uint32_t>::const_iterator b, size_t pixels)
{
    int64_t sum = 0;
    for (size_t i = 0; i < pixels; i++)
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((a[static_cast<ptrdiff_t>(i)] >> shift) & 0xFF) -
                            static_cast<int>((b[static_cast<ptrdiff_t>(i)] >> shift) & 0xFF));
    return static_cast<double>(sum) / static_cast<double>(pixels * 3);
}

// Pauses the demo, takes what the window shows, presses s, waits for the
// screenshot's line and presses Escape; the caller waits for the exit.
std::vector<uint32_t> pause_screenshot_and_quit(const e2e::Xvfb& server, Window window, e2e::Demo& demo)
{
    e2e::press_key(server.connection(), window, XK_p);
    std::this_thread::sleep_for(300ms);
    std::vector<uint32_t> shown = e2e::window_pixels(server.connection(), window, 256, 256);
    e2e::press_key(server.connection(), window, XK_s);
    for (int i = 0; i < 250 && demo.stdout_text().find("Screenshot:") == std::string::npos; i++)
        std::this_thread::sleep_for(20ms);
    e2e::press_key(server.connection(), window, XK_Escape);
    return shown;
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
    EXPECT_EQ(demo->stdout_text(), "Recording: a.mkv (256 x 256, ffv1 + flac)\n");
    // The summary: the file, its frames, its length, its size.
    EXPECT_NE(said.find("quondemo: a.mkv: 300 frames, "), std::string::npos) << said;

    const std::string file = dir + "/a.mkv";
    EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "codec_name"), "ffv1");
    // A nominal 40 frames a second, so that a converter makes a 40-frame file.
    EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "r_frame_rate"), "40/1");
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

// A live recording keeps the time the viewer saw, whatever the keys: the
// music paused (0), the frame rate lowered (5) below the music's 40 blocks a
// second and raised (6) again. The device is ALSA's file plugin over null,
// which takes blocks faster than it could play them and so is clocked like
// silence. From the music's first block to the end, the file is as long as
// the run within half a second.
TEST_F(Recording, LiveRecordLastsAsLongAsTheRunWhateverTheKeys)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    const std::string home = dir + "/home", raw = dir + "/played.raw";
    std::filesystem::create_directories(home);
    std::ofstream(home + "/.asoundrc") << "pcm.!default { type file slave.pcm \"quon_null\" file \"" << raw
                                       << "\" format \"raw\" }\npcm.quon_null { type null }\n";
    e2e::Demo demo(server.name(), {"--record", "keys.mkv", "--sound", "alsa"}, {"HOME=" + home, e2e::asan_options("")}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo.stderr_text();
    std::error_code none;
    for (int i = 0; i < 3000 && demo.running() && std::filesystem::file_size(raw, none) == 0; i++) std::this_thread::sleep_for(5ms);
    const auto music_started = std::chrono::steady_clock::now();
    auto press = [&](KeySym key, int times) {
        for (int i = 0; i < times; i++) {
            e2e::press_key(server.connection(), window, key);
            std::this_thread::sleep_for(30ms);
        }
    };
    std::this_thread::sleep_for(1500ms);
    press(XK_0, 1);   // paused
    std::this_thread::sleep_for(2500ms);
    press(XK_0, 1);
    std::this_thread::sleep_for(1000ms);
    press(XK_5, 40);  // 10 frames a second
    std::this_thread::sleep_for(2500ms);
    press(XK_6, 90);  // up to the most, 100
    std::this_thread::sleep_for(1500ms);
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(30s);
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - music_started).count();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << demo.stderr_text();
    const std::string file = dir + "/keys.mkv";
    EXPECT_EQ(ffmpeg_tools::decode_errors(file), "");
    const double length = std::stod(ffmpeg_tools::probe(file, "", "duration"));
    EXPECT_NEAR(length, run, 0.5) << demo.stderr_text();
    EXPECT_NEAR(ffmpeg_tools::sound_end(file), length, 0.1);
}

// The lossy containers at a constant rate and scaled: the default x 4 at 40
// frames a second, or the --zoom and --fps given; as many frames as the
// sound's length holds at that rate, and as long as the sound.
TEST_F(Recording, EveryContainerPlaysWithItsCodecsAtItsSizeAndRate)
{
    constexpr int FRAMES = 150;
    const struct {
        const char* file;
        std::vector<std::string> extra;
        const char* line;
        const char* video;
        const char* audio;
        int size, fps;
    } cases[] = {
        {"a.mp4", {}, "1024 x 1024, libx264 + aac", "h264", "aac", 1024, 40},
        {"a.webm", {"--zoom", "2", "--fps", "25"}, "512 x 512, libvpx-vp9 + libvorbis", "vp9", "vorbis", 512, 25},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--render", c.file, "--frames", std::to_string(FRAMES)};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::unique_ptr<e2e::Demo> demo;
        ASSERT_EQ(run(demo, args), 0) << demo->stderr_text();
        EXPECT_EQ(demo->stdout_text(), std::string("Recording: ") + c.file + " (" + c.line + ")\n");
        const std::string file = dir + "/" + c.file;
        EXPECT_EQ(ffmpeg_tools::decode_errors(file), "") << c.file;
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "codec_name"), c.video);
        EXPECT_EQ(ffmpeg_tools::probe(file, "a:0", "codec_name"), c.audio);
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "width"), std::to_string(c.size)) << c.file;
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "height"), std::to_string(c.size)) << c.file;
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "r_frame_rate"), std::to_string(c.fps) + "/1") << c.file;
        const int64_t samples = int64_t{FRAMES - SOUNDLESS_FRAMES} * BLOCK;
        const int64_t slots = (samples * c.fps + 44099) / 44100;
        EXPECT_EQ(ffmpeg_tools::probe(file, "v:0", "nb_read_frames"), std::to_string(slots)) << c.file;
        const std::vector<double> times = ffmpeg_tools::frame_times(file);
        ASSERT_EQ(times.size(), static_cast<size_t>(slots)) << c.file;
        for (size_t i = 1; i < times.size(); i++)
            ASSERT_NEAR(times[i] - times[i - 1], 1.0 / c.fps, 1e-3) << c.file << " frame " << i;
        const double sound = static_cast<double>(samples) / 44100;
        // (WebM keeps no stream lengths: its length is the video's, at most a frame more.)
        EXPECT_NEAR(ffmpeg_tools::sound_end(file), sound, std::max(BLOCK_SECONDS, 1.0 / c.fps)) << c.file;
        EXPECT_NEAR(times.back() + 1.0 / c.fps - times.front(), sound, 1.0 / c.fps) << c.file;
        // The progress counted the shown frames: the summary says both.
        const std::string counts = std::to_string(FRAMES) + " shown frames, " + std::to_string(slots) + " in the file, ";
        EXPECT_NE(demo->stderr_text().find(std::string("quondemo: ") + c.file + ": " + counts), std::string::npos)
            << demo->stderr_text();
    }
}

// A GIF: the pictures alone, said in one line, at 50 frames a second; each
// frame is the one on screen at its moment (the lossless render's frame at
// that time), in that frame's colours wherever it has no more than a
// palette holds.
TEST_F(Recording, GifHoldsThePicturesInTheirColours)
{
    constexpr int FRAMES = 120;
    std::unique_ptr<e2e::Demo> demo;
    ASSERT_EQ(run(demo, {"--render", "a.gif", "--frames", std::to_string(FRAMES), "--zoom", "1", "--fps", "50"}), 0)
        << demo->stderr_text();
    EXPECT_EQ(demo->stdout_text(),
              "Recording: a.gif (256 x 256, gif)\nquondemo: a GIF holds no sound: a.gif has the pictures only\n");
    ASSERT_EQ(run(demo, {"--render", "a.mkv", "--frames", std::to_string(FRAMES)}), 0) << demo->stderr_text();
    const std::string gif = dir + "/a.gif", mkv = dir + "/a.mkv";
    EXPECT_EQ(ffmpeg_tools::decode_errors(gif), "");
    EXPECT_EQ(ffmpeg_tools::probe(gif, "a", "codec_name"), "");
    const std::vector<uint32_t> shown = ffmpeg_tools::decode_frames(gif);
    const std::vector<uint32_t> presented = ffmpeg_tools::decode_frames(mkv);
    const std::vector<double> at = ffmpeg_tools::frame_times(mkv);
    const size_t pixels = 256 * 256;
    ASSERT_EQ(presented.size(), at.size() * pixels);
    const size_t slots = shown.size() / pixels;
    EXPECT_EQ(slots, static_cast<size_t>((int64_t{FRAMES - SOUNDLESS_FRAMES} * BLOCK * 50 + 44099) / 44100));
    int compared = 0;
    for (size_t i = 0; i < slots; i++) {
        const double t = static_cast<double>(i) / 50;
        size_t frame = 0;
        bool near_a_change = false;   // Matroska's millisecond stamps cannot tell
        for (size_t f = 0; f < at.size(); f++) {
            if (at[f] <= t + 1e-9) frame = f;
            near_a_change |= std::abs(at[f] - t) < 0.0011;
        }
        if (near_a_change) continue;
        // Frames of a thousand colours come back through their palette:
        // near the frame on screen, and nearer it than to its neighbours.
        const auto picture = [&](size_t f) { return presented.begin() + static_cast<ptrdiff_t>(f * pixels); };
        const auto gif_frame = shown.begin() + static_cast<ptrdiff_t>(i * pixels);
        const double distance = mean_difference(picture(frame), gif_frame, pixels);
        EXPECT_LT(distance, 2.0) << "GIF frame " << i << " is far from the frame on screen (" << frame << ")";
        for (size_t other : {frame - 1, frame + 1}) {
            if (other < at.size() && !std::equal(picture(other), picture(other) + static_cast<ptrdiff_t>(pixels), picture(frame))) {
                EXPECT_LT(distance, mean_difference(picture(other), gif_frame, pixels)) << "GIF frame " << i << " is frame " << other;
            }
        }
        const std::set<uint32_t> colours(picture(frame), picture(frame) + static_cast<ptrdiff_t>(pixels));
        if (colours.size() <= 256) {
            EXPECT_TRUE(std::equal(picture(frame), picture(frame) + static_cast<ptrdiff_t>(pixels), gif_frame))
                << "GIF frame " << i << " of " << colours.size() << " colours is not the frame on screen (" << frame << ")";
        }
        compared++;
    }
    EXPECT_GT(compared, static_cast<int>(slots) / 2);
}

// Refused before anything starts: no window is asked for (the display named
// is served by nobody, which would end in status 1), status 2, and nothing
// on the disk changes. Refusals of the file take one line; option clashes
// point to --help in a second.
TEST_F(Recording, BadRequestsFailBeforeAnythingStarts)
{
    std::fclose(std::fopen((dir + "/plain").c_str(), "w"));
    std::ofstream(dir + "/kept.mkv") << "an earlier recording";
    ASSERT_EQ(mkfifo((dir + "/fifo.mkv").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop.mkv", dir + "/loop.mkv");
    const std::string too_long = std::string(252, 'n') + ".mkv";   // 256 bytes: more than a name may hold
    const struct {
        std::vector<std::string> args;
        const char* says;
        int lines;
    } cases[] = {
        {{"--render", too_long, "--frames", "10"}, "a name in it is longer than 255 bytes", 2},
        {{"--record", "missing/" + too_long + "/x.mkv"}, "a name in it is longer than 255 bytes", 2},
        {{"--render", "loop.mkv", "--frames", "10"}, "'loop.mkv': a loop of symbolic links", 1},
        {{"--render", "x.xyz", "--frames", "10"}, "unknown video file extension", 1},
        {{"--record", "x.wav"}, "takes no video", 1},
        {{"--render", "missing/x.mkv", "--frames", "10"}, "No such file or directory", 1},
        {{"--record", "plain/x.mkv"}, "Not a directory", 1},
        {{"--render", "kept.mkv", "--frames", "10"}, "'kept.mkv': the file exists (--overwrite replaces it)", 1},
        {{"--record", "kept.mkv"}, "'kept.mkv': the file exists (--overwrite replaces it)", 1},
        {{"--render", "tcp://127.0.0.1:9/x.mkv", "--frames", "10"}, "a URL; a recording goes to a file", 1},
        {{"--record", "http://127.0.0.1:9/x.mp4"}, "a URL; a recording goes to a file", 1},
        {{"--render", "fifo.mkv", "--frames", "10"}, "'fifo.mkv': a FIFO (named pipe), not a file", 1},
        {{"--render", "/dev/null", "--frames", "10"}, "'/dev/null': a device, not a file", 1},
        {{"--render", ".", "--frames", "10"}, "'.': a folder, not a file", 1},
        {{"--render", "x.gif", "--frames", "10", "--fps", "40"}, "hundredths of a second", 1},
        {{"--render", "x.mkv"}, "--render needs --frames N or --passes N", 2},
        {{"--render", "x.mkv", "--frames", "5", "--passes", "1"}, "exclude each other", 2},
        {{"--record", "x.mkv", "--render", "y.mkv", "--frames", "5"}, "--record and --render exclude each other", 2},
        {{"--frames", "5"}, "go with --render", 2},
        {{"--render", "x.mkv", "--frames", "5", "--fullscreen"}, "--fullscreen has no window to fill in --render", 2},
        {{"--render", "x.mkv", "--frames", "5", "--sound", "none"}, "--sound has no sound device to choose", 2},
        {{"--render", "x.mkv", "--frames", "5", "--alsa-device", "hw:0"}, "--alsa-device has no sound device", 2},
        {{"--render", "x.mkv", "--frames", "5", "--fps", "30"}, "a .mkv keeps every frame", 2},
        {{"--overwrite"}, "--overwrite goes with --record or --render", 2},
        {{"--fps", "30"}, "--fps goes with --record or --render", 2},
        {{"--render", "x.mkv", "--frames", "+5"}, "bad value '+5' for option '--frames'", 2},
    };
    auto entries = [&] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.path().filename() != "" ? 1 : 0;
        return n;
    };
    std::unique_ptr<e2e::Demo> demo;
    EXPECT_EQ(run(demo, {"--frames", "x"}, 30s), 2);   // the harness's own files are there too
    const size_t before = entries();
    for (const auto& c : cases) {
        EXPECT_EQ(run(demo, c.args, 30s), 2) << c.args[1];
        const std::string said = demo->stderr_text();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(line_count(said), c.lines) << said;
        EXPECT_EQ(demo->stdout_text(), "") << c.args[1];
        EXPECT_FALSE(std::filesystem::exists(dir + "/x.mkv"));
        EXPECT_EQ(e2e::read_file(dir + "/kept.mkv"), "an earlier recording");
        EXPECT_EQ(entries(), before) << "something was left beside the files";
    }
}

// A name with a colon is a file's name; --overwrite replaces a file; a
// start that fails (no X display) leaves the file that was there whole.
TEST_F(Recording, NamesAreFilesAndAFailedStartKeepsTheEarlierFile)
{
    std::unique_ptr<e2e::Demo> demo;
    ASSERT_EQ(run(demo, {"--render", "12:30.mkv", "--frames", "400"}), 0) << demo->stderr_text();
    const std::string earlier = e2e::read_file(dir + "/12:30.mkv");
    EXPECT_GT(earlier.size(), 20u << 20) << "a recording of some 23 MB";
    EXPECT_EQ(ffmpeg_tools::decode_errors(dir + "/12:30.mkv"), "");

    ASSERT_EQ(run(demo, {"--record", "12:30.mkv", "--overwrite"}), 1);
    EXPECT_NE(demo->stderr_text().find("cannot open the X display"), std::string::npos) << demo->stderr_text();
    EXPECT_TRUE(e2e::read_file(dir + "/12:30.mkv") == earlier) << "the earlier recording was touched";
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path() << " was left";

    ASSERT_EQ(run(demo, {"--render", "12:30.mkv", "--frames", "50", "--overwrite"}), 0) << demo->stderr_text();
    EXPECT_EQ(ffmpeg_tools::probe(dir + "/12:30.mkv", "v:0", "nb_read_frames"), "50");
}

// Ctrl-C, SIGTERM and SIGHUP during a render finish the file as the end of
// the render does: its length and its last frames are there, it decodes
// without an error, the summary says so, and the status tells the signal.
TEST_F(Recording, ASignalFinishesTheRender)
{
    const struct {
        int number;
        const char* name;
        const char* file;
    } cases[] = {{SIGINT, "SIGINT", "int.mkv"}, {SIGTERM, "SIGTERM", "term.webm"}, {SIGHUP, "SIGHUP", "hup.mp4"}};
    for (const auto& c : cases) {
        // Passes enough that no machine is through them before the signal.
        auto demo = std::make_unique<e2e::Demo>(NOBODY, std::vector<std::string>{"--render", c.file, "--passes", "50", "--zoom", "1"},
                                                std::vector<std::string>{e2e::asan_options("")}, dir);
        const std::string file = dir + "/" + c.file;
        // Well into the render: some frames written.
        for (int i = 0; i < 3000 && demo->stderr_text().find("rendering") == std::string::npos; i++)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(demo->running()) << c.name;
        kill(demo->pid(), c.number);
        const e2e::ExitResult result = demo->wait_exit(120s);
        ASSERT_TRUE(result.exited) << c.name;
        EXPECT_EQ(result.status, 128 + c.number) << c.name << ": " << demo->stderr_text();
        const std::string said = demo->stderr_text();
        EXPECT_NE(said.find(std::string("quondemo: stopped by ") + c.name + ", the recording finished\n"), std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string("quondemo: ") + c.file + ": "), std::string::npos) << said;
        EXPECT_EQ(ffmpeg_tools::decode_errors(file), "") << c.name;
        const std::string duration = ffmpeg_tools::probe(file, "", "duration");
        ASSERT_NE(duration, "N/A") << c.name;
        EXPECT_GT(std::stod(duration), 1.0) << c.name;
        EXPECT_NEAR(ffmpeg_tools::sound_end(file), std::stod(duration), 0.1) << c.name;
    }
}

// --gain scales the music of the recording: 0 leaves the stream as it is
// (a render without it), G dB gives each sample times 10^(G/20), rounded
// and held at the 16-bit limits.
TEST_F(Recording, GainScalesTheRecordedMusic)
{
    constexpr int FRAMES = 200;
    std::unique_ptr<e2e::Demo> demo;
    ASSERT_EQ(run(demo, {"--render", "plain.mkv", "--frames", std::to_string(FRAMES)}), 0) << demo->stderr_text();
    const std::vector<int16_t> plain = ffmpeg_tools::decode_sound(dir + "/plain.mkv");
    ASSERT_EQ(plain.size(), static_cast<size_t>((FRAMES - SOUNDLESS_FRAMES) * BLOCK));
    for (const int gain : {0, 30, -7}) {
        const std::string name = "gain" + std::to_string(gain) + ".mkv";
        ASSERT_EQ(run(demo, {"--render", name, "--frames", std::to_string(FRAMES), "--gain", std::to_string(gain)}), 0)
            << demo->stderr_text();
        const std::vector<int16_t> scaled = ffmpeg_tools::decode_sound(dir + "/" + name);
        ASSERT_EQ(scaled.size(), plain.size()) << gain;
        const double factor = std::pow(10.0, gain / 20.0);
        size_t wrong = 0, held = 0;
        for (size_t i = 0; i < plain.size(); i++) {
            const long want = std::clamp<long>(std::lround(plain[i] * factor), -32768, 32767);
            wrong += scaled[i] != want;
            held += want == 32767 || want == -32768;
        }
        EXPECT_EQ(wrong, 0u) << gain << " dB";
        if (gain == 30) {
            EXPECT_GT(held, 0u) << "30 dB holds the peaks at the limits";
        }
    }
}

// The help overlay is on the window, not in the recording nor in a
// screenshot: with h on and the demo paused, the window differs from the
// screenshot where the overlay is, and the recording's last frame is the
// screenshot.
TEST_F(Recording, TheOverlayStaysOutOfRecordingsAndScreenshots)
{
    if (!screenshot_built_in()) GTEST_SKIP() << "this build has no libpng";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    e2e::Demo demo(server.name(), {"--record", "h.mkv", "--sound", "none"}, {e2e::asan_options("")}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));
    std::this_thread::sleep_for(1500ms);
    e2e::press_key(server.connection(), window, XK_h);
    std::this_thread::sleep_for(500ms);
    const std::vector<uint32_t> shown = pause_screenshot_and_quit(server, window, demo);
    ASSERT_TRUE(demo.wait_exit(30s).exited);
    const std::vector<uint32_t> screenshot = ffmpeg_tools::decode_frames(dir + "/quon-00001.png");
    ASSERT_EQ(screenshot.size(), 65536u) << demo.stdout_text();
    EXPECT_FALSE(screenshot == shown) << "the overlay is in the screenshot, or was not on the window";
    // The paused frame is among those recorded (Escape's fade-out follows it), as the demo drew it.
    const std::vector<uint32_t> recorded = ffmpeg_tools::decode_frames(dir + "/h.mkv");
    ASSERT_GE(recorded.size(), 65536u);
    bool found = false, overlay = false;
    for (size_t at = 0; at + 65536 <= recorded.size(); at += 65536) {
        found |= std::equal(screenshot.begin(), screenshot.end(), recorded.begin() + static_cast<ptrdiff_t>(at));
        overlay |= std::equal(shown.begin(), shown.end(), recorded.begin() + static_cast<ptrdiff_t>(at));
    }
    EXPECT_TRUE(found) << "the frame of the screenshot was not recorded";
    EXPECT_FALSE(overlay) << "the overlay is in the recording";
}

// The unfinished files (NAME.part-XXXXXX) in `dir`.
std::vector<std::string> parts_in(const std::string& dir)
{
    std::vector<std::string> parts;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().find(".part-") != std::string::npos) parts.push_back(entry.path().filename());
    return parts;
}

// Waits until the render is under way, and a little more.
void wait_rendering(e2e::Demo& demo, std::chrono::milliseconds more)
{
    for (int i = 0; i < 3000 && demo.stderr_text().find("rendering") == std::string::npos; i++)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(more);
}

// Signals close together are one request (a closed terminal sends SIGHUP
// twice; timeout sends SIGTERM to the child, then to its group): the file is
// finished. A third ends the program at once, says where the unfinished
// file is, and the file that was there stays; the next recording to that
// name says the unfinished one is there.
TEST_F(Recording, SignalsCloseTogetherAreOneRequestAndAThirdEndsAtOnce)
{
    std::unique_ptr<e2e::Demo> first;
    ASSERT_EQ(run(first, {"--render", "a.webm", "--frames", "40", "--zoom", "1"}), 0);
    std::string earlier = e2e::read_file(dir + "/a.webm");
    const struct {
        int number;
        int count;
        bool group;   // the later ones to the process group
        const char* file;
    } cases[] = {{SIGHUP, 2, false, "hup.webm"}, {SIGTERM, 2, true, "term.webm"}, {SIGINT, 3, false, "a.webm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // On a loaded machine the test may be held up between its signals
        // long enough for the first one's ending to be over before the third
        // comes: that try proves nothing, and the next one is made.
        for (int attempt = 0; attempt < 4; attempt++) {
            auto demo = std::make_unique<e2e::Demo>(
                NOBODY, std::vector<std::string>{"--render", c.file, "--passes", "1", "--overwrite"},
                std::vector<std::string>{e2e::asan_options("")}, dir, [] { setpgid(0, 0); });
            wait_rendering(*demo, 500ms);
            ASSERT_TRUE(demo->running());
            for (int i = 0; i < c.count; i++) {
                kill(c.group && i > 0 ? -demo->pid() : demo->pid(), c.number);
                std::this_thread::sleep_for(1ms);
            }
            const e2e::ExitResult result = demo->wait_exit(120s);
            ASSERT_TRUE(result.exited);
            EXPECT_EQ(result.status, 128 + c.number);
            const std::string said = demo->stderr_text();
            const std::vector<std::string> parts = parts_in(dir);
            if (c.count == 2) {
                EXPECT_NE(said.find("quondemo: stopped by SIG"), std::string::npos) << said;
                EXPECT_NE(said.find(", the recording finished\n"), std::string::npos) << said;
                EXPECT_EQ(ffmpeg_tools::decode_errors(dir + "/" + c.file), "");
                EXPECT_EQ(parts.size(), 0u);
                break;
            }
            if (said.find("stopped by") != std::string::npos && parts.empty() && attempt < 3) {
                earlier = e2e::read_file(dir + "/a.webm");   // finished before the third came
                continue;
            }
            EXPECT_EQ(said.find("stopped by"), std::string::npos) << "the first signal's ending was waited for";
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_NE(said.find("quondemo: ended at once by a further signal; the unfinished recording is in '" + parts[0] + "'\n"),
                      std::string::npos)
                << said;
            EXPECT_TRUE(e2e::read_file(dir + "/a.webm") == earlier) << "the earlier file was touched";
            // Said once, by the next recording to that name.
            std::unique_ptr<e2e::Demo> next;
            ASSERT_EQ(run(next, {"--render", "a.webm", "--frames", "5", "--overwrite"}), 0);
            EXPECT_NE(next->stderr_text().find("quondemo: '" + parts[0] + "' is an unfinished recording left by an earlier run\n"),
                      std::string::npos)
                << next->stderr_text();
            break;
        }
    }
}

// A signal the program inherited as ignored stays ignored (nohup ignores
// SIGHUP; a background job of a shell without job control, SIGINT): the
// render runs to its end.
TEST_F(Recording, AnInheritedIgnoredSignalStaysIgnored)
{
    constexpr int FRAMES = 2000;
    auto demo = std::make_unique<e2e::Demo>(NOBODY, std::vector<std::string>{"--render", "n.webm", "--frames", std::to_string(FRAMES), "--zoom", "1"},
                                            std::vector<std::string>{e2e::asan_options("")}, dir, [] {
                                                std::signal(SIGHUP, SIG_IGN);
                                                std::signal(SIGINT, SIG_IGN);
                                            });
    // The start line comes with the first frame.
    for (int i = 0; i < 3000 && demo->stdout_text().find("Recording:") == std::string::npos; i++)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(demo->running()) << "the render ended before the signals";
    for (int number : {SIGHUP, SIGINT, SIGHUP}) {
        kill(demo->pid(), number);
        std::this_thread::sleep_for(1ms);
    }
    const e2e::ExitResult result = demo->wait_exit(120s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << demo->stderr_text();
    const std::string said = demo->stderr_text();
    EXPECT_NE(said.find("2000 of 2000 frames, 100 %"), std::string::npos) << said;
    // The last progress line has the finished file's size, as the summary does.
    const size_t summary = said.find("quondemo: n.webm: ");
    ASSERT_NE(summary, std::string::npos) << said;
    // "quondemo: n.webm: F frames, S s, SIZE (rendered in T s)"
    const size_t from = said.find(" s, ", summary) + 4, to = said.find(" (rendered", summary);
    ASSERT_LT(from, to) << said;
    const std::string size = said.substr(from, to - from);
    EXPECT_NE(said.find("s recorded, " + size + ", "), std::string::npos) << said;
    EXPECT_EQ(ffmpeg_tools::decode_errors(dir + "/n.webm"), "");
}

// A signal at any moment of the start (before the file is made, while it
// is made, before the first frame) leaves no unfinished file: nothing, or a
// file that plays.
TEST_F(Recording, ASignalDuringTheStartLeavesNoUnfinishedFile)
{
    for (const int delay_ms : {0, 5, 20, 50, 80, 100, 120, 200, 400}) {
        SCOPED_TRACE(delay_ms);
        const std::string name = "s" + std::to_string(delay_ms) + ".mkv";
        auto demo = std::make_unique<e2e::Demo>(NOBODY, std::vector<std::string>{"--render", name, "--frames", "100000"},
                                                std::vector<std::string>{e2e::asan_options("")}, dir);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(demo->pid(), SIGTERM);
        const e2e::ExitResult result = demo->wait_exit(60s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 128 + SIGTERM);
        EXPECT_EQ(parts_in(dir), std::vector<std::string>{}) << demo->stderr_text();
        if (std::filesystem::exists(dir + "/" + name)) {
            EXPECT_EQ(ffmpeg_tools::decode_errors(dir + "/" + name), "");
        }
    }
}

// A small tmpfs of the test's own: a process holds a private mount
// namespace with it, the demo joins that namespace, and the test reads the
// files through the holder's /proc root. Needs root (or the right to it).
class FullDisk : public Recording {
protected:
    void SetUp() override
    {
        Recording::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        disk = dir + "/disk";
        std::filesystem::create_directory(disk);
        int ready[2];
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            close(ready[0]);
            const bool ok = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=6m") == 0;
            const char answer = ok ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1 || !ok) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char answer = 'n';
        if (read(ready[0], &answer, 1) != 1) answer = 'n';
        close(ready[0]);
        if (answer != 'y') GTEST_SKIP() << "no private mount namespace with a tmpfs here (needs root)";
    }
    void TearDown() override
    {
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
        Recording::TearDown();
    }
    // The file on the small disk, as the test sees it.
    std::string seen(const std::string& name) const
    {
        return "/proc/" + std::to_string(holder) + "/root" + disk + "/" + name;
    }
    // Runs the demo in the holder's namespace.
    std::function<void()> on_the_disk() const
    {
        const std::string ns = "/proc/" + std::to_string(holder) + "/ns/mnt", work = dir;
        return [ns, work] {
            const int fd = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || setns(fd, CLONE_NEWNS) != 0 || chdir(work.c_str()) != 0) _exit(97);
            close(fd);
        };
    }
    std::string disk;
    pid_t holder = -1;
};

// The disk fills: one line, status 1, and a file that decodes without an
// error to its last whole frame, with its length, in every container.
TEST_F(FullDisk, RenderStopsWithOneLineExitsOneAndTheFileIsFinished)
{
    for (const char* name : {"a.mkv", "a.mp4", "a.webm"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> args = {"--render", disk + "/" + name, "--frames", "5000"};
        if (std::string(name) == "a.webm") args.insert(args.end(), {"--zoom", "1"});
        e2e::Demo demo(NOBODY, args, {e2e::asan_options("")}, dir, on_the_disk());
        const e2e::ExitResult result = demo.wait_exit(300s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1) << demo.stderr_text();
        const std::string said = demo.stderr_text();
        EXPECT_NE(said.find("quondemo: recording stopped: '" + disk + "/" + name + "': No space left on device\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("5000 of 5000"), std::string::npos);
        const std::string file = seen(name);
        EXPECT_EQ(ffmpeg_tools::decode_errors(file), "") << "what was written does not decode clean";
        const std::string duration = ffmpeg_tools::probe(file, "", "duration");
        ASSERT_NE(duration, "N/A");
        EXPECT_GT(std::stod(duration), 0.5);
        EXPECT_GT(std::atoi(ffmpeg_tools::probe(file, "v:0", "nb_read_frames").c_str()), 10);
        std::filesystem::remove(file);
    }
}

// With --overwrite, a render the disk cannot hold never takes the place of
// the good file that is there: the file stays byte for byte, the
// unfinished one stays beside it when it plays (and the summary names it),
// and nothing is left when it holds no picture.
TEST_F(FullDisk, AFailedRenderNeverReplacesTheFileThatWasThere)
{
    std::unique_ptr<e2e::Demo> good;
    ASSERT_EQ(run(good, {"--render", "good.webm", "--frames", "100", "--zoom", "1"}), 0) << good->stderr_text();
    const std::string earlier = e2e::read_file(dir + "/good.webm");
    ASSERT_GT(earlier.size(), 1000u);
    // Room left on the disk besides the good file: some, or very little.
    for (const int64_t left : {int64_t{-1}, int64_t{200} << 10}) {
        SCOPED_TRACE(left);
        std::filesystem::copy_file(dir + "/good.webm", seen("a.webm"), std::filesystem::copy_options::overwrite_existing);
        if (left >= 0) {
            const std::filesystem::space_info space = std::filesystem::space(seen(""));
            std::ofstream filler(seen("filler"), std::ios::binary);
            const std::string chunk(4096, 'x');
            for (int64_t n = 0; n + left < static_cast<int64_t>(space.available); n += 4096) filler << chunk;
        }
        e2e::Demo demo(NOBODY, {"--render", disk + "/a.webm", "--frames", "5000", "--overwrite"}, {e2e::asan_options("")},
                       dir, on_the_disk());
        const e2e::ExitResult result = demo.wait_exit(300s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 1);
        const std::string said = demo.stderr_text();
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        EXPECT_TRUE(e2e::read_file(seen("a.webm")) == earlier) << "the good file was replaced";
        std::vector<std::string> parts;
        for (const auto& entry : std::filesystem::directory_iterator(seen("")))
            if (entry.path().filename().string().rfind("a.webm.part-", 0) == 0) parts.push_back(entry.path().filename());
        if (parts.empty()) {
            EXPECT_NE(said.find("quondemo: '" + disk + "/a.webm' stays as it was; nothing that plays was recorded\n"),
                      std::string::npos)
                << said;
        } else {
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_NE(said.find("quondemo: '" + disk + "/a.webm' stays as it was; the unfinished recording is in '" + disk +
                                "/" + parts[0] + "'\n"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("quondemo: " + disk + "/" + parts[0] + " (unfinished; " + disk + "/a.webm stays as it was): "),
                      std::string::npos)
                << said;
            EXPECT_EQ(ffmpeg_tools::decode_errors(seen(parts[0])), "");
            std::filesystem::remove(seen(parts[0]));
        }
        std::filesystem::remove(seen("filler"));
    }
}

// A GIF's ending is one byte: the room held back for it does not grow with
// the file (its only key frame is the first), so the disk holds a GIF of
// most of its size, and what it holds decodes.
TEST_F(FullDisk, AGifFillsMostOfTheDisk)
{
    e2e::Demo demo(NOBODY, {"--render", disk + "/a.gif", "--frames", "20000", "--zoom", "1"}, {e2e::asan_options("")}, dir,
                   on_the_disk());
    const e2e::ExitResult result = demo.wait_exit(300s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1) << demo.stderr_text();
    EXPECT_NE(demo.stderr_text().find("No space left on device"), std::string::npos) << demo.stderr_text();
    const std::filesystem::space_info space = std::filesystem::space(seen(""));
    const uintmax_t size = std::filesystem::file_size(seen("a.gif"));
    EXPECT_GT(size, space.capacity / 2) << size << " bytes on a disk of " << space.capacity;
    EXPECT_EQ(ffmpeg_tools::decode_errors(seen("a.gif")), "");
}

TEST_F(FullDisk, LiveDemoGoesOnAfterTheRecordingStops)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok());
    e2e::Demo demo(server.name(), {"--record", disk + "/live.mkv"}, {e2e::asan_options("")}, dir, on_the_disk());
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << demo.stderr_text();
    bool stopped = false;
    for (int i = 0; i < 3000 && !stopped && demo.running(); i++) {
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
    const std::string said = demo.stderr_text();
    EXPECT_NE(said.find("quondemo: recording stopped: '" + disk + "/live.mkv': No space left on device\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(ffmpeg_tools::decode_errors(seen("live.mkv")), "");
    const std::string frames = ffmpeg_tools::probe(seen("live.mkv"), "v:0", "nb_read_frames");
    EXPECT_GT(std::atoi(frames.c_str()), 10);
    // What the stopped recording holds is summed up (the frames shown beside
    // those in the file where they differ).
    const std::string summary = "quondemo: " + disk + "/live.mkv: ";
    EXPECT_TRUE(said.find(summary + frames + " frames, ") != std::string::npos ||
                (said.find(summary) != std::string::npos && said.find(", " + frames + " in the file, ") != std::string::npos))
        << said;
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
    const std::vector<uint32_t> shown = pause_screenshot_and_quit(server, window, demo);
    ASSERT_TRUE(demo.wait_exit(30s).exited);
    EXPECT_NE(demo.stdout_text().find("Screenshot: quon-00001.png\n"), std::string::npos) << demo.stdout_text();
    const std::string png = dir + "/quon-00001.png";
    ASSERT_TRUE(std::filesystem::exists(png));
    // The window shows the pause's mark over the frame; the screenshot is
    // the frame alone.
    const std::vector<uint32_t> saved = ffmpeg_tools::decode_frames(png);
    ASSERT_EQ(saved.size(), shown.size());
    const HelpPanel mark = window_marks_pause_area();
    size_t differ_outside = 0, differ_under_mark = 0;
    for (size_t i = 0; i < saved.size(); i++) {
        const int32_t x = static_cast<int32_t>(i % 256), y = static_cast<int32_t>(i / 256);
        const bool under = x >= mark.x && x < mark.x + mark.width && y >= mark.y && y < mark.y + mark.height;
        (under ? differ_under_mark : differ_outside) += saved[i] != shown[i];
    }
    EXPECT_EQ(differ_outside, 0u) << "the screenshot is not the frame on screen";
    EXPECT_GT(differ_under_mark, 50u) << "the pause's mark is in the screenshot, or was not on the window";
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
