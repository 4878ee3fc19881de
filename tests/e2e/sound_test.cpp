// Sound end to end: the built quondemo under Xvfb with alsa-oss preloaded,
// so its real OSS calls on /dev/dsp go to an ALSA configuration of this
// test whose default device is a file plugin over null. The raw 16-bit
// stream it writes is read back and held against the loop the program
// builds, simulated here from the same start-up and seeds.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/music.h"
#include "audio/sample.h"
#include "base/random.h"
#include "e2e/harness.h"
#include "support/headless.h"

using namespace std::chrono_literals;

// The driver's loop and bank, made by the start-up (driver/demo.h cannot be
// included beside Xlib, whose Display and Font clash with the driver's).
extern Music* music;

namespace {

constexpr int32_t BLOCK = 1102;
// Enough frames for the first pattern, two pattern changes and the loop's
// wrap at frame 161, and well inside the opening scenes, which leave the
// driver's generator to the music.
constexpr int FRAMES = 320;


std::vector<int16_t> read_stream(const std::string& path)
{
    const std::string bytes = e2e::read_file(path);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    if (from < text.size()) lines.push_back(text.substr(from));   // an unterminated last line
    return lines;
}

// True when `line` is `head`, a decimal number, then `tail`.
bool number_between(const std::string& line, const std::string& head, const std::string& tail)
{
    if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
    return number.find_first_not_of("-0123456789") == std::string::npos;
}

long file_size(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long>(in.tellg()) : 0;
}

// What the device must have received in the first `frames` frames: every
// frame plays the next 1102 elements of the loop as it stands (wrapping
// seamlessly into its start), then the loop may take a new pattern. The
// instruments are the in-process start-up's, which used the same seeds.
std::vector<int16_t> expected_stream(int frames)
{
    headless_demo_start();
    Random* saved_shared = music_random;
    music_random = nullptr;   // the first music_new makes it afresh from the seed
    Music* sim = music_new();
    sim->period = 100;
    for (int32_t i = 0; i < music->instruments->count; ++i)
        music_add_instrument(sim, sample_clone(static_cast<const Sample*>(list_get(music->instruments, i))));
    Random* driver = random_new();
    driver->state_a = 0x6789ABCDu;

    std::vector<int16_t> out;
    int32_t position = 0;
    for (int f = 0; f < frames; ++f) {
        music_tick(sim);
        for (int32_t i = 0; i < BLOCK; ++i)
            out.push_back(static_cast<int16_t>(static_cast<uint16_t>(sim->mix->items[(position + i) % MUSIC_LOOP_LENGTH])));
        position = (position + BLOCK) % MUSIC_LOOP_LENGTH;
        if (sim->step % sim->period == 0) {
            switch (random_next(driver) & 7) {
            case 0: music_pattern_hit(sim); break;
            case 1: music_pattern_hit_fade(sim); break;
            case 2: music_pattern_spaced(sim); break;
            case 3: music_pattern_beat_fade(sim); break;
            default: music_pattern_beat(sim); break;
            }
            music_blend(sim, 8);
        }
    }
    music_free(&sim);
    std::free(driver);
    std::free(music_random);
    music_random = saved_shared;
    return out;
}

}  // namespace

TEST(SoundEndToEnd, TheDevicePlaysTheLoopTheProgramBuilt)
{
    if (access(e2e::AOSS, R_OK) != 0) GTEST_SKIP() << "alsa-oss (libaoss.so) is not installed";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    const std::string dir = e2e::make_temp_dir();
    const std::string raw = dir + "/dsp.raw";
    e2e::Demo demo(server.name(), {}, e2e::aoss_environment(dir, raw), dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();

    // Let it play a few hundred frames.
    const long wanted = static_cast<long>(FRAMES) * BLOCK * 2;
    for (int i = 0; i < 1200 && file_size(raw) < wanted && demo.running(); ++i) std::this_thread::sleep_for(50ms);
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited) << "still running after Escape";
    EXPECT_EQ(result.status, 0) << demo.stderr_text();

    // The start-up lines of a configured device, flushed before the first
    // blocking write.
    const std::vector<std::string> lines = split_lines(demo.stdout_text());
    ASSERT_EQ(lines.size(), 7u) << demo.stdout_text();
    EXPECT_EQ(lines[0], "Sound: opening /dev/dsp");
    EXPECT_TRUE(number_between(lines[1], "Sound: opened descriptor ", "")) << lines[1];
    EXPECT_TRUE(number_between(lines[2], "Sound: opened FILE ", "")) << lines[2];
    EXPECT_EQ(lines[3], "Sound: bits=16");
    EXPECT_EQ(lines[4], "Sound: chanels=0");
    EXPECT_EQ(lines[5], "Sound: frequency=44100");
    EXPECT_TRUE(number_between(lines[6], "Sound: block size=", "Bytes")) << lines[6];

    const std::vector<int16_t> stream = read_stream(raw);
    ASSERT_GE(stream.size(), static_cast<size_t>(FRAMES) * BLOCK) << "the device received too little";
    const std::vector<int16_t> expect = expected_stream(FRAMES);

    // Block by block, so a fault names its frame: frame 1 is the silent
    // loop, frame 2 on carries the first pattern, 101 and 201 the changes,
    // 161 the wrap of the loop into its start.
    for (int f = 0; f < FRAMES; ++f) {
        const auto from = static_cast<size_t>(f) * BLOCK;
        const std::vector<int16_t> got(stream.begin() + static_cast<long>(from), stream.begin() + static_cast<long>(from + BLOCK));
        const std::vector<int16_t> want(expect.begin() + static_cast<long>(from), expect.begin() + static_cast<long>(from + BLOCK));
        ASSERT_EQ(got, want) << "frame " << f + 1;
    }
    // Once the first pattern is in, the device is never starved: every
    // block holds the loop (silent only where the loop itself is, as a
    // sparse first pattern leaves much of it), and each pass of the loop
    // is heard.
    auto silent = [](const std::vector<int16_t>& v, int f) {
        for (int32_t i = 0; i < BLOCK; ++i)
            if (v[static_cast<size_t>(f) * BLOCK + i] != 0) return false;
        return true;
    };
    int dropouts = 0, heard_first_pass = 0, heard_second_pass = 0;
    for (int f = 1; f < FRAMES; ++f) {
        dropouts += silent(stream, f) && !silent(expect, f);
        (f < 161 ? heard_first_pass : heard_second_pass) += !silent(stream, f);
    }
    EXPECT_EQ(dropouts, 0);
    EXPECT_GT(heard_first_pass, 0);
    EXPECT_GT(heard_second_pass, 0);
    EXPECT_TRUE(silent(stream, 0)) << "frame 1 plays the loop before its first pattern";
}

TEST(SoundEndToEnd, WithoutADeviceTheDemoRunsOnSilently)
{
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    e2e::Demo demo(server.name());
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();
    std::this_thread::sleep_for(3s);   // past the start-up, into the frames
    ASSERT_TRUE(demo.running()) << demo.stderr_text();
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited) << "still running after Escape";
    EXPECT_EQ(result.status, 0) << demo.stderr_text();
    EXPECT_EQ(demo.stdout_text(), "Sound: opening /dev/dsp\n");
}
