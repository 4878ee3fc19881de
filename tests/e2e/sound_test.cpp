// Sound end to end: the built quondemo under Xvfb with alsa-oss preloaded,
// so its real OSS calls on /dev/dsp go to an ALSA configuration of this
// test whose default device is a file plugin over null. The raw 16-bit
// stream it writes is read back and held against the loop the program
// builds, simulated here from the same start-up and seeds. Without the
// preload the program plays through ALSA itself, into the same kind of
// file plugin (a private ~/.asoundrc): the stream must be the OSS one.
#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/music.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"
#include "audio/sample.h"
#include "base/random.h"
#include "driver/music_program.h"
#include "e2e/display_support.h"
#include "e2e/harness.h"
#include "support/files.h"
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
// seamlessly into its start), then the driver's rule may lay a new pattern
// into it. The instruments are the in-process start-up's, which used the
// same seeds.
std::vector<int16_t> expected_stream(int frames)
{
    headless_demo_start();
    Random* saved_shared = music_random;
    music_random = nullptr;   // the first music_new makes it afresh from the seed
    Music* sim = music_new();
    sim->period = DEMO_MUSIC_PERIOD;
    for (int32_t i = 0; i < music->instruments->count; ++i)
        music_add_instrument(sim, sample_clone(static_cast<const Sample*>(list_get(music->instruments, i))));
    Random* driver = random_new();
    driver->state_a = DEMO_RANDOM_SEED;

    std::vector<int16_t> out;
    int32_t position = 0;
    for (int f = 0; f < frames; ++f) {
        music_tick(sim);
        for (int32_t i = 0; i < BLOCK; ++i)
            out.push_back(static_cast<int16_t>(static_cast<uint16_t>(sim->mix->items[(position + i) % MUSIC_LOOP_LENGTH])));
        position = (position + BLOCK) % MUSIC_LOOP_LENGTH;
        demo_music_vary_rule(sim, driver);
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

    // The start-up line of a configured device, flushed before the first
    // blocking write.
    const std::vector<std::string> lines = split_lines(demo.stdout_text());
    ASSERT_EQ(lines.size(), 1u) << demo.stdout_text();
    EXPECT_TRUE(number_between(lines[0], "Sound: OSS device /dev/dsp, rate=44100 channels=1 bits=16 block=", " bytes"))
        << lines[0];

    const std::vector<int16_t> stream = read_samples(raw);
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

const std::string NO_OSS = "Sound: no OSS device /dev/dsp (No such file or directory), ";

TEST(SoundEndToEnd, WithoutADeviceTheDemoRunsOnSilently)
{
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    // Only /dev/dsp: with the automatic choice ALSA would be tried next.
    e2e::Demo demo(server.name(), {"--sound", "oss"});
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();
    std::this_thread::sleep_for(3s);   // past the start-up, into the frames
    ASSERT_TRUE(demo.running()) << demo.stderr_text();
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited) << "still running after Escape";
    EXPECT_EQ(result.status, 0) << demo.stderr_text();
    EXPECT_EQ(demo.stdout_text(), NO_OSS + "running silent\n");
}

namespace {

const std::string ALSA_LINE_TAIL = ", rate=44100 channels=1 period=1102 buffer=4408 frames (99.95 ms)";

// A private HOME whose ~/.asoundrc makes ALSA's default device a file plugin
// over null writing the raw stream to `target` (a path, or "|command"), and
// "quon_named" the same into `named`. The HOME= entry for the Demo.
std::string alsa_home(const std::string& dir, const std::string& target, const std::string& named = "/dev/null")
{
    const std::string home = dir + "/home";
    std::filesystem::create_directories(home);
    std::ofstream(home + "/.asoundrc") << "pcm.!default {\n"
                                          "    type file\n"
                                          "    slave.pcm \"quon_null\"\n"
                                          "    file \"" << target << "\"\n"
                                          "    format \"raw\"\n"
                                          "}\n"
                                          "pcm.quon_named {\n"
                                          "    type file\n"
                                          "    slave.pcm \"quon_null\"\n"
                                          "    file \"" << named << "\"\n"
                                          "    format \"raw\"\n"
                                          "}\n"
                                          "pcm.quon_null {\n"
                                          "    type null\n"
                                          "}\n";
    return "HOME=" + home;
}

// The OSS path through alsa-oss over the same kind of private HOME.
std::vector<std::string> aoss_home_environment(const std::string& dir, const std::string& target)
{
    return {std::string("LD_PRELOAD=") + e2e::AOSS, alsa_home(dir, target),
            e2e::asan_options("verify_asan_link_order=0")};
}

// Escape, then a clean exit within 20 s: "" or what went wrong.
std::string quit_with_escape(const e2e::Xvfb& server, Window window, e2e::Demo& demo)
{
    e2e::press_key(server.connection(), window, XK_Escape);
    const e2e::ExitResult result = demo.wait_exit(20s);
    if (!result.exited) return "still running after Escape";
    if (result.status != 0) return "exit status " + std::to_string(result.status) + "; stderr: " + demo.stderr_text();
    return "";
}

struct PlayedRun {
    std::vector<int16_t> stream;
    std::string out;
    std::string failure;   // empty when the run went as planned
    long paused_at = 0;    // blocks in the file when the music stood still
};

// One run as a listener would have it: the opening scene, then into the
// sort scene (paced) the music paused with `0` and resumed, a pattern change
// later Escape and its fade-out. Everything before the element scene, whose
// draws would make the music's later choices depend on timing.
PlayedRun play_pause_and_quit(const std::vector<std::string>& env, const std::string& dir, const std::string& raw)
{
    PlayedRun run;
    e2e::Xvfb server;
    if (!server.ok()) return {{}, {}, "Xvfb did not start"};
    e2e::Demo demo(server.name(), {}, env, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    if (!window) return {{}, {}, "no QUONVIEW window; stderr: " + demo.stderr_text()};
    auto blocks = [&] { return file_size(raw) / (BLOCK * 2); };
    // The pause lands where no pattern change is due (the steps run a few
    // blocks ahead of the file).
    if (!e2e::eventually([&] { return blocks() >= 420 && blocks() % 100 >= 20 && blocks() % 100 < 50; }, 60s))
        return {{}, demo.stdout_text(), "the stream never reached the sort scene"};
    e2e::press_key(server.connection(), window, XK_0);
    long last = -1;
    auto still_since = std::chrono::steady_clock::now();
    const bool paused = e2e::eventually(
        [&] {
            const long now = blocks();
            if (now != last) {
                last = now;
                still_since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - still_since > 600ms;
        },
        10s);
    if (!paused) return {{}, demo.stdout_text(), "the music did not pause on 0"};
    run.paused_at = last;
    e2e::press_key(server.connection(), window, XK_0);
    if (!e2e::eventually([&] { return blocks() >= 560; }, 30s)) return {{}, demo.stdout_text(), "the music did not resume"};
    const std::string quit = quit_with_escape(server, window, demo);
    if (!quit.empty()) return {{}, demo.stdout_text(), quit};
    run.out = demo.stdout_text();
    run.stream = read_samples(raw);
    return run;
}

}  // namespace

TEST(SoundEndToEnd, AlsaPlaysTheStreamTheOssDeviceWrites)
{
    if (access(e2e::AOSS, R_OK) != 0) GTEST_SKIP() << "alsa-oss (libaoss.so) is not installed";
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    const std::string dir = e2e::make_temp_dir();
    const std::string oss_raw = dir + "/oss.raw", alsa_raw = dir + "/alsa.raw";
    const PlayedRun oss = play_pause_and_quit(aoss_home_environment(dir + "/oss", oss_raw), dir, oss_raw);
    ASSERT_EQ(oss.failure, "") << "OSS run: " << oss.out;
    const PlayedRun alsa = play_pause_and_quit({alsa_home(dir + "/alsa", alsa_raw)}, dir, alsa_raw);
    ASSERT_EQ(alsa.failure, "") << "ALSA run: " << alsa.out;

    EXPECT_EQ(oss.out.rfind("Sound: OSS device /dev/dsp, rate=44100 channels=1 bits=16 block=", 0), 0u) << oss.out;
    EXPECT_EQ(alsa.out, NO_OSS + "trying ALSA\nSound: ALSA device default" + ALSA_LINE_TAIL + "\n");
    ASSERT_GE(oss.stream.size(), 560u * BLOCK);
    ASSERT_GE(alsa.stream.size(), oss.stream.size() - 8 * BLOCK);   // the OSS wrapper may keep its last blocks
    // Block by block: the loop's wrap at 161, the pattern changes every 100
    // and the pause (at another block in each run) all line up.
    const std::vector<int16_t> expect = expected_stream(560);
    const size_t common = std::min(oss.stream.size(), alsa.stream.size()) / BLOCK;
    for (size_t f = 0; f < common; ++f) {
        const auto from = static_cast<long>(f * BLOCK), to = from + BLOCK;
        ASSERT_TRUE(std::equal(alsa.stream.begin() + from, alsa.stream.begin() + to, oss.stream.begin() + from))
            << "block " << f + 1 << " differs (paused at " << oss.paused_at << " and " << alsa.paused_at << ")";
        if (f < 560) {
            ASSERT_TRUE(std::equal(alsa.stream.begin() + from, alsa.stream.begin() + to, expect.begin() + from))
                << "block " << f + 1 << " is not the loop the program built";
        }
    }
    std::filesystem::remove_all(dir);
}

// Each choice of --sound, with an ALSA default device that would work.
TEST(SoundEndToEnd, TheSoundGoesTheWayTheOptionSays)
{
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    const struct {
        std::vector<std::string> args;
        std::string out;       // what standard output must be; "*" ends in anything
        bool default_plays;    // the default device's file gets the stream
        bool named_plays;      // the quon_named device's file gets it
    } cases[] = {
        {{}, NO_OSS + "trying ALSA\nSound: ALSA device default" + ALSA_LINE_TAIL + "\n", true, false},
        {{"--sound", "alsa", "--alsa-device", "quon_named"}, "Sound: ALSA device quon_named" + ALSA_LINE_TAIL + "\n",
         false, true},
        {{"--sound", "oss"}, NO_OSS + "running silent\n", false, false},
        {{"--sound", "none"}, "", false, false},
        {{"--alsa-device", "quon_missing"}, NO_OSS + "trying ALSA\nSound: no ALSA device quon_missing (*", false,
         false},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE("quondemo " + name);
        e2e::Xvfb server;
        ASSERT_TRUE(server.ok()) << "Xvfb did not start";
        const std::string dir = e2e::make_temp_dir();
        const std::string raw = dir + "/default.raw", named = dir + "/named.raw";
        e2e::Demo demo(server.name(), c.args, {alsa_home(dir, raw, named)}, dir);
        const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
        ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();
        const std::string playing = c.default_plays ? raw : named;
        if (c.default_plays || c.named_plays) {
            EXPECT_TRUE(e2e::eventually([&] { return file_size(playing) > 100 * BLOCK * 2; }, 30s)) << "no stream";
        } else {
            std::this_thread::sleep_for(2s);   // past the start-up, into the frames
        }
        ASSERT_TRUE(demo.running()) << demo.stderr_text();
        ASSERT_EQ(quit_with_escape(server, window, demo), "");
        const std::string out = demo.stdout_text();
        if (c.out.back() == '*') {
            const std::string head = c.out.substr(0, c.out.size() - 1), tail = "), running silent\n";
            EXPECT_TRUE(out.rfind(head, 0) == 0 && out.size() > head.size() + tail.size() &&
                        out.compare(out.size() - tail.size(), tail.size(), tail) == 0 &&
                        std::count(out.begin(), out.end(), '\n') == 2)
                << out;
        } else {
            EXPECT_EQ(out, c.out);
        }
        EXPECT_EQ(access(raw.c_str(), F_OK) == 0, c.default_plays) << "the default device's file";
        EXPECT_EQ(access(named.c_str(), F_OK) == 0, c.named_plays) << "the named device's file";
        std::filesystem::remove_all(dir);
    }
}

// The ALSA device goes away mid-run: its file plugin writes into a pipe whose
// reader takes some sound and quits.
TEST(SoundEndToEnd, AnAlsaDeviceFailingMidRunLeavesTheDemoRunningSilently)
{
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    const std::string dir = e2e::make_temp_dir();
    const std::string heard = dir + "/heard.raw";
    e2e::Demo demo(server.name(), {}, {alsa_home(dir, "|head -c 200000 >" + heard)}, dir);
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
    ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();
    const std::string gone_line = "Sound: ALSA device default went away (";
    ASSERT_TRUE(e2e::eventually([&] { return demo.stdout_text().find(gone_line) != std::string::npos; }, 30s))
        << demo.stdout_text();
    EXPECT_EQ(file_size(heard), 200000) << "the device did play before it went";
    // Frames go on: the picture still changes.
    std::this_thread::sleep_for(1s);
    const std::vector<uint32_t> before = e2e::window_pixels(server.connection(), window, 256, 256);
    EXPECT_TRUE(e2e::eventually([&] { return e2e::window_pixels(server.connection(), window, 256, 256) != before; }, 10s));
    ASSERT_TRUE(demo.running()) << demo.stderr_text();
    ASSERT_EQ(quit_with_escape(server, window, demo), "");
    const std::vector<std::string> lines = split_lines(demo.stdout_text());
    ASSERT_EQ(lines.size(), 3u) << demo.stdout_text();
    EXPECT_EQ(lines[1], "Sound: ALSA device default" + ALSA_LINE_TAIL);
    EXPECT_EQ(lines[2].rfind(gone_line, 0), 0u);
    std::filesystem::remove_all(dir);
}

// /dev/dsp as a FIFO, in a mount namespace of the test's own (so nothing
// else on the machine sees it): nobody reads it, or a reader never reads.
// Neither may hold the start-up; the sound then goes through ALSA.
TEST(SoundEndToEnd, ADspThatNeverAnswersDoesNotHoldTheStartUp)
{
    for (const bool with_reader : {false, true}) {
        SCOPED_TRACE(with_reader ? "a reader that never reads" : "nobody reads");
        const std::string dir = e2e::make_temp_dir();
        const std::string raw = dir + "/alsa.raw";
        const std::string home = alsa_home(dir, raw);
        // In the child: what went wrong, or nothing. Returns so that the
        // server and the demo are stopped by their destructors.
        auto in_private_dev = [&]() -> std::string {
            if (unshare(CLONE_NEWNS) != 0) return errno == EPERM ? "skip" : "unshare failed";
            const std::string upper = dir + "/upper", work = dir + "/work";
            mkdir(upper.c_str(), 0755);
            mkdir(work.c_str(), 0755);
            const std::string layers = "lowerdir=/dev,upperdir=" + upper + ",workdir=" + work;
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("overlay", "/dev", "overlay", 0, layers.c_str()) != 0)
                return "skip";
            if (mkfifo("/dev/dsp", 0666) != 0) return "no FIFO at /dev/dsp";
            if (with_reader && open("/dev/dsp", O_RDONLY | O_NONBLOCK | O_CLOEXEC) < 0) return "no reader";
            e2e::Xvfb server;
            if (!server.ok()) return "Xvfb did not start";
            e2e::Demo demo(server.name(), {}, {home}, dir);
            const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
            if (!window) return "no QUONVIEW window; stdout: " + demo.stdout_text();
            std::string failure;
            if (!e2e::eventually([&] { return file_size(raw) > 100 * BLOCK * 2; }, 30s))
                failure = "no sound through ALSA;";
            failure += quit_with_escape(server, window, demo);
            const std::string out = demo.stdout_text();
            const std::string alsa = "Sound: ALSA device default" + ALSA_LINE_TAIL + "\n";
            // One line for the FIFO (no device or a refused request), one for ALSA.
            const std::string oss = out.substr(0, out.find('\n') + 1);
            const std::string next = ", trying ALSA\n";
            const bool oss_said = oss.rfind("Sound: ", 0) == 0 && oss.find("OSS device /dev/dsp") != std::string::npos &&
                                  oss.size() > next.size() && oss.compare(oss.size() - next.size(), next.size(), next) == 0;
            if (!oss_said || out.substr(oss.size()) != alsa)
                failure += " stdout: " + out;
            return failure;
        };
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            const std::string failure = in_private_dev();
            const ssize_t ignored = write(report[1], failure.data(), failure.size());
            (void)ignored;
            _exit(failure.empty() ? 0 : 1);
        }
        close(report[1]);
        std::string failure;
        char buffer[512];
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, static_cast<size_t>(n));
        close(report[0]);
        int status = -1;
        waitpid(child, &status, 0);
        std::filesystem::remove_all(dir);
        if (failure == "skip") GTEST_SKIP() << "a private mount namespace needs root (unshare, mount)";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
    }
}

// An ALSA device whose open blocks (the file plugin writing into a FIFO
// nobody reads) holds the start for a second at most: one line, and the
// demo goes on silently; a stop signal during that start is obeyed, and
// the recording it asked to stop is finished.
TEST(SoundEndToEnd, AnAlsaOpenThatBlocksHoldsTheStartASecondAtMost)
{
    if (access("/dev/dsp", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/dsp";
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    const std::string dir = e2e::make_temp_dir();
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string home = alsa_home(dir, fifo);
    {
        e2e::Demo demo(server.name(), {"--sound", "alsa"}, {home}, dir);
        const Window window = e2e::find_window(server.connection(), "QUONVIEW", 30s);
        ASSERT_NE(window, 0u) << "no QUONVIEW window; stderr: " << demo.stderr_text();
        ASSERT_TRUE(e2e::eventually([&] { return demo.stdout_text().find("did not open") != std::string::npos; }, 30s))
            << demo.stdout_text();
        EXPECT_EQ(split_lines(demo.stdout_text()),
                  std::vector<std::string>{"Sound: ALSA device default did not open within 1.0 s, running silent"});
        ASSERT_TRUE(demo.running()) << demo.stderr_text();
        ASSERT_EQ(quit_with_escape(server, window, demo), "");
    }
    if (!recorder_built_in()) return;
    // The sound device opens right after the window: the signal comes while
    // its open is held.
    e2e::Demo demo(server.name(), {"--sound", "alsa", "--record", "r.mkv"}, {home}, dir);
    ASSERT_NE(e2e::find_window(server.connection(), "QUONVIEW", 30s), 0u) << demo.stderr_text();
    kill(demo.pid(), SIGTERM);
    const e2e::ExitResult result = demo.wait_exit(20s);
    ASSERT_TRUE(result.exited) << "the start held on to the signal";
    EXPECT_EQ(result.status, 128 + SIGTERM) << demo.stderr_text();
    EXPECT_NE(demo.stderr_text().find("quondemo: stopped by SIGTERM, the recording finished"), std::string::npos)
        << demo.stderr_text();
    EXPECT_EQ(ffmpeg_tools::decode_errors(dir + "/r.mkv"), "");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    std::filesystem::remove_all(dir);
}
