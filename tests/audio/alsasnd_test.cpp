// The ALSA output without a sound card: ALSA's own file plugin (over null)
// stands in for the device, a file plugin piping into a reader that quits
// for a device that goes away, and a name nobody defined for no device. A
// plugin of the tests' own (tests/support/alsa_stuck_pcm.c) plays a device
// that stops taking data, one that underruns, a card that takes only
// 48 kHz stereo, and one that goes away and comes back.
#include "audio/alsasnd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/sample.h"
#include "audio/xsnd.h"
#include "support/files.h"

namespace {

constexpr int32_t BLOCK = 1102;

// A raw file for ALSA's file plugin.
struct RawFile : TempFile {
    std::string device() const { return "file:'" + path + "',raw"; }
};

// Opens `name`, keeping what it printed.
AlsaPcm* open_quietly(const std::string& name, std::string* printed)
{
    testing::internal::CaptureStdout();
    AlsaPcm* pcm = alsasnd_open(name.c_str(), BLOCK);
    *printed = testing::internal::GetCapturedStdout();
    return pcm;
}

// One line: `head`, a reason in brackets, then `tail`.
bool one_line(const std::string& text, const std::string& head, const std::string& tail)
{
    return text.size() > head.size() + tail.size() + 2 && text.rfind(head, 0) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0 &&
           text.find('\n') == text.size() - 1;
}

std::vector<int16_t> counting_block(int32_t from)
{
    std::vector<int16_t> block(BLOCK);
    for (int32_t i = 0; i < BLOCK; ++i) block[static_cast<size_t>(i)] = static_cast<int16_t>(from + i);
    return block;
}

}  // namespace

TEST(AlsaSnd, AFileOverNullTakesEveryBlockAsWrittenAndSaysWhatItGranted)
{
    if (!alsasnd_built_in()) GTEST_SKIP() << "built without ALSA";
    RawFile file;
    std::string printed;
    const std::string name = file.device();
    AlsaPcm* pcm = open_quietly(name, &printed);
    ASSERT_NE(pcm, nullptr) << printed;
    EXPECT_EQ(printed, "Sound: ALSA device " + name +
                           ", rate=44100 channels=1 period=1102 buffer=4408 frames (99.95 ms)\n");
    const AlsaGranted granted = alsasnd_granted(pcm);
    EXPECT_EQ(granted.rate, 44100);
    EXPECT_EQ(granted.channels, 1);
    EXPECT_EQ(granted.period, BLOCK);
    EXPECT_EQ(granted.buffer, 4 * BLOCK);

    // Many times the buffer, so the device must keep taking blocks, and a
    // short last one as at the end of a Sample.
    std::vector<int16_t> expect;
    for (int32_t b = 0; b < 60; ++b) {
        const std::vector<int16_t> block = counting_block(b * BLOCK - 30000);
        const int32_t count = b == 59 ? 500 : BLOCK;
        ASSERT_EQ(alsasnd_write(pcm, block.data(), count, 1000), count) << "block " << b;
        expect.insert(expect.end(), block.begin(), block.begin() + count);
    }
    EXPECT_FALSE(alsasnd_lost(pcm));
    alsasnd_close(&pcm);
    EXPECT_EQ(pcm, nullptr);
    // The file holds what the slave took; closing sends the rest.
    EXPECT_EQ(read_samples(file.path), expect);
}

TEST(AlsaSnd, NoSuchDeviceIsOneLineAndNothingOpen)
{
    if (!alsasnd_built_in()) GTEST_SKIP() << "built without ALSA";
    std::string printed;
    AlsaPcm* pcm = open_quietly("quon_no_such_device", &printed);
    EXPECT_EQ(pcm, nullptr);
    EXPECT_TRUE(one_line(printed, "Sound: no ALSA device quon_no_such_device (", "), running silent\n")) << printed;
    EXPECT_TRUE(alsasnd_lost(pcm));
    const std::vector<int16_t> block = counting_block(0);
    EXPECT_EQ(alsasnd_write(pcm, block.data(), BLOCK, 0), 0);
    alsasnd_close(&pcm);   // a null PCM is fine
}

TEST(AlsaSnd, ADeviceThatGoesAwayIsClosedWithOneLineAndTakesNothingMore)
{
    if (!alsasnd_built_in()) GTEST_SKIP() << "built without ALSA";
    // The reader quits after about 9 blocks: the next writes into the pipe fail.
    const std::string name = "file:'|head -c 20000 >/dev/null',raw";
    std::string printed;
    AlsaPcm* pcm = open_quietly(name, &printed);
    ASSERT_NE(pcm, nullptr) << printed;
    const std::vector<int16_t> block = counting_block(0);
    int32_t taken = 0, writes = 0;
    testing::internal::CaptureStdout();
    for (; writes < 400 && !alsasnd_lost(pcm); ++writes) {
        taken += alsasnd_write(pcm, block.data(), BLOCK, 1000);
        usleep(1000);   // give head time to quit
    }
    const int32_t before = taken;
    for (int i = 0; i < 20; ++i) taken += alsasnd_write(pcm, block.data(), BLOCK, 1000);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(alsasnd_lost(pcm)) << "still taking blocks after " << writes << " writes";
    EXPECT_GE(before, 9 * BLOCK);   // it did take blocks while the reader read
    EXPECT_EQ(taken, before);
    EXPECT_TRUE(one_line(printed, "Sound: ALSA device " + name + " went away (", "), going on silently\n")) << printed;
    alsasnd_close(&pcm);
}

#ifdef QUON_ALSA_TEST_PLUGIN
namespace {

// ALSA reads only this configuration while the fixture lives: the test
// plugin's devices quon_stall and quon_xrun, those a test defines, and the
// plug layer.
class StuckDevice : public testing::Test {
protected:
    StuckDevice()
    {
        if (const char* was = std::getenv("ALSA_CONFIG_PATH")) saved_ = was, had_ = true;
        char pattern[] = "/tmp/alsasnd_conf_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        path_ = pattern;
        std::ofstream(path_) << "pcm_type.quon_stuck { lib \"" QUON_ALSA_TEST_PLUGIN "\" }\n"
                                "pcm.quon_stall { type quon_stuck mode \"stall\" }\n"
                                "pcm.quon_xrun { type quon_stuck mode \"xrun\" every 5 }\n"
                                // The plug layer by name, as the system's alsa.conf gives it.
                                "pcm.plug { @args [ SLAVE ] @args.SLAVE { type string } type plug slave.pcm $SLAVE }\n";
        setenv("ALSA_CONFIG_PATH", path_.c_str(), 1);
    }
    // More devices in the configuration, for this test.
    void define(const std::string& text) { std::ofstream(path_, std::ios::app) << text; }
    ~StuckDevice() override
    {
        if (had_)
            setenv("ALSA_CONFIG_PATH", saved_.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        unlink(path_.c_str());
    }

private:
    std::string path_, saved_;
    bool had_ = false;
};

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(StuckDevice, AWriteWaitsForRoomNoLongerThanItsLimit)
{
    std::string printed;
    AlsaPcm* pcm = open_quietly("quon_stall", &printed);
    ASSERT_NE(pcm, nullptr) << printed;
    const int32_t buffer = alsasnd_granted(pcm).buffer;
    ASSERT_GE(buffer, BLOCK);
    const std::vector<int16_t> block = counting_block(0);
    int32_t taken = 0;
    for (int i = 0; i < 16 && taken < buffer; ++i) taken += alsasnd_write(pcm, block.data(), BLOCK, 300);
    EXPECT_EQ(taken, buffer);   // the buffer filled, and no more
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(alsasnd_write(pcm, block.data(), BLOCK, 300), 0);
    const double waited = ms_since(start);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 2000);
    EXPECT_FALSE(alsasnd_lost(pcm));   // stalled is not gone
    alsasnd_close(&pcm);
}

// The stall rule of the sound device, on ALSA as on /dev/dsp: one wait of
// the stall limit, then blocks are dropped at once while the device takes
// nothing, and the queue walk goes on.
TEST_F(StuckDevice, TheSoundDeviceWaitsOnceThenDropsBlocksWithoutWaiting)
{
    testing::internal::CaptureStdout();
    SoundDevice* device = xsnd_open_alsa("quon_stall");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(device && device->alsa) << printed;
    Sample* loop = sample_new();
    sample_resize(loop, 44100);
    list_push(device->queue, loop);
    double first_stall = 0, later = 0;
    int stalled_calls = 0;
    for (int call = 0; call < 30; ++call) {
        const auto start = std::chrono::steady_clock::now();
        xsnd_wait_room(device);   // as the host does between frames
        xsnd_play(device);
        const double ms = ms_since(start);
        if (device->stalled && stalled_calls++ == 0)
            first_stall = ms;
        else if (device->stalled)
            later += ms;
    }
    EXPECT_GT(stalled_calls, 20);
    EXPECT_GE(first_stall, XSND_STALL_MS - 50);
    EXPECT_LT(first_stall, XSND_STALL_MS + 1000);
    EXPECT_LT(later, 200) << "a stalled device held the frame loop again";
    EXPECT_EQ(device->position, 30 * XSND_BLOCK_LENGTH % 44100);
    xsnd_close(&device);
    sample_free(&loop);
}

TEST_F(StuckDevice, UnderrunsAreRecoveredQuietlyAndNothingIsLost)
{
    std::string printed;
    AlsaPcm* pcm = open_quietly("quon_xrun", &printed);
    ASSERT_NE(pcm, nullptr) << printed;
    const std::vector<int16_t> block = counting_block(0);
    testing::internal::CaptureStdout();
    int32_t taken = 0;
    for (int i = 0; i < 60; ++i) taken += alsasnd_write(pcm, block.data(), BLOCK, 1000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(taken, 60 * BLOCK);   // an underrun every 5 blocks, each block still taken whole
    EXPECT_FALSE(alsasnd_lost(pcm));
    alsasnd_close(&pcm);
}
// A card that plays only 48 kHz stereo refuses the demo's format; through
// ALSA's plug layer it plays the music anyway: each mono sample on both
// channels, at 48 kHz.
TEST_F(StuckDevice, ACardOfOnly48kStereoPlaysThroughThePlugLayer)
{
    RawFile heard;
    define("pcm.quon_picky { type quon_stuck mode \"picky\" file \"" + heard.path + "\" }\n");
    std::string printed;
    AlsaPcm* pcm = open_quietly("quon_picky", &printed);
    ASSERT_NE(pcm, nullptr) << printed;
    EXPECT_TRUE(one_line(printed, "Sound: ALSA device quon_picky (through ALSA's plug layer: it refused 44100 Hz mono S16_LE), rate=44100 channels=1 ", " ms)\n")) << printed;
    const AlsaGranted granted = alsasnd_granted(pcm);
    EXPECT_EQ(granted.rate, 44100);
    EXPECT_EQ(granted.channels, 1);
    constexpr int BLOCKS = 40;
    const std::vector<int16_t> level(BLOCK, 1000);
    int32_t taken = 0;
    for (int i = 0; i < BLOCKS; ++i) taken += alsasnd_write(pcm, level.data(), BLOCK, 1000);
    EXPECT_EQ(taken, BLOCKS * BLOCK);
    alsasnd_close(&pcm);
    const std::vector<int16_t> out = read_samples(heard.path);
    const double frames = static_cast<double>(out.size()) / 2;
    EXPECT_NEAR(frames, BLOCKS * BLOCK * 48000.0 / 44100.0, 2 * BLOCK) << "not 48 kHz stereo";
    ASSERT_GT(out.size(), 4000u);
    // Away from the edges of the resampler, a level stays that level on both channels.
    int32_t off = 0;
    for (size_t i = 2000; i + 2000 < out.size(); ++i) off += std::abs(out[i] - 1000) > 1;
    EXPECT_EQ(off, 0);
}

// A device that went away (a headset pulled out): one line; its blocks are
// taken at a device's pace meanwhile, so the frame loop keeps its time; a
// few seconds after it is back, it plays again, with one line.
TEST_F(StuckDevice, ADeviceThatWentAwayKeepsItsPaceAndPlaysAgainWhenBack)
{
    RawFile heard;
    const std::string marker = heard.path + ".gone";
    define("pcm.quon_flaky { type quon_stuck file \"" + heard.path + "\" gone \"" + marker + "\" }\n");
    static int64_t fake_now = 0;
    static int64_t slept = 0;
    xsnd_set_clock([] { return fake_now; },
                   [](int32_t us) {
                       slept += us;
                       fake_now += us;
                   });
    testing::internal::CaptureStdout();
    SoundDevice* device = xsnd_open_alsa("quon_flaky");
    Sample* loop = sample_new();
    sample_resize(loop, 44100);
    list_push(device->queue, loop);
    list_push(device->queue, loop);
    // As the host plays them: the wait for room between frames, then the block.
    const auto play = [&] {
        xsnd_wait_room(device);
        xsnd_play(device);
    };
    for (int i = 0; i < 5; ++i) play();
    std::ofstream(marker) << "gone\n";
    constexpr int GONE_BLOCKS = 20;
    for (int i = 0; i < GONE_BLOCKS; ++i) play();
    const bool lost = alsasnd_lost(device->alsa);
    const int64_t slept_while_gone = slept;
    std::filesystem::remove(marker);
    std::this_thread::sleep_for(std::chrono::milliseconds(ALSASND_RETRY_MS + 100));
    const int32_t before_back = device->total;
    xsnd_play(device);
    const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::string text = testing::internal::GetCapturedStdout(), line;
        for (char c : text)
            if (c == '\n') out.push_back(line), line.clear();
            else line += c;
        return out;
    }();
    xsnd_set_clock(nullptr, nullptr);
    ASSERT_NE(device->alsa, nullptr);
    EXPECT_TRUE(lost);
    EXPECT_EQ(before_back, 5 * BLOCK);
    // Four blocks fill the clock's buffer at once; each later one waits its 25 ms.
    EXPECT_NEAR(static_cast<double>(slept_while_gone), (GONE_BLOCKS - 4) * BLOCK * 1e6 / 44100, 1e6 * BLOCK / 44100);
    EXPECT_FALSE(alsasnd_lost(device->alsa));
    EXPECT_EQ(device->total, 6 * BLOCK);
    EXPECT_EQ(device->position, 26 * BLOCK);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("Sound: ALSA device quon_flaky, rate=44100 channels=1 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("Sound: ALSA device quon_flaky went away (", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Sound: ALSA device quon_flaky is back, rate=44100 channels=1 ", 0), 0u) << lines[2];
    xsnd_close(&device);
    sample_free(&loop);
    EXPECT_EQ(read_samples(heard.path).size(), static_cast<size_t>(6 * BLOCK));
}
#endif

#ifdef QUON_ALSA_TEST_PLUGIN
// A device whose open blocks (a file plugin writing into a FIFO nobody
// reads) is given up after its second, with one line; no device is left
// open.
TEST_F(StuckDevice, AnOpenThatBlocksIsGivenUpAfterASecond)
{
    const std::string fifo = temp_path("fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    define("pcm.quon_null { type null }\n"
           "pcm.quon_fifo { type file slave.pcm \"quon_null\" file \"" + fifo + "\" format \"raw\" }\n");
    std::string printed;
    const auto start = std::chrono::steady_clock::now();
    AlsaPcm* pcm = open_quietly("quon_fifo", &printed);
    const double took = ms_since(start);
    unlink(fifo.c_str());
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(printed, "Sound: ALSA device quon_fifo did not open within 1.0 s, running silent\n");
    EXPECT_GE(took, 900);
    EXPECT_LT(took, 5000);
    alsasnd_close(&pcm);
}

// A device that takes blocks faster than it could play them (a file plugin
// over null) is clocked like silence: once that is seen, each block waits
// its 25 ms on the sound device's clock.
TEST_F(StuckDevice, ADeviceFasterThanRealTimeIsClockedLikeSilence)
{
    RawFile heard;
    define("pcm.quon_null { type null }\n"
           "pcm.quon_fast { type file slave.pcm \"quon_null\" file \"" + heard.path + "\" format \"raw\" }\n");
    static int64_t fake_now = 0;
    static int64_t slept = 0;
    slept = 0;
    xsnd_set_clock([] { return fake_now; },
                   [](int32_t us) {
                       slept += us;
                       fake_now += us;
                   });
    testing::internal::CaptureStdout();
    SoundDevice* device = xsnd_open_alsa("quon_fast");
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(alsasnd_lost(device->alsa)) << printed;
    Sample* loop = sample_new();
    sample_resize(loop, 44100);
    list_push(device->queue, loop);
    list_push(device->queue, loop);
    constexpr int BLOCKS = 80;
    for (int i = 0; i < BLOCKS; ++i) {
        xsnd_wait_room(device);   // as the host does between frames
        xsnd_play(device);
    }
    xsnd_set_clock(nullptr, nullptr);
    const double block_us = 1e6 * BLOCK / 44100;
    // A quarter of a second and the device's buffer go before it is seen,
    // the clock's buffer fills at once; every later block waits.
    EXPECT_GT(static_cast<double>(slept), (BLOCKS - 24) * block_us);
    EXPECT_LE(static_cast<double>(slept), BLOCKS * block_us);
    EXPECT_EQ(device->total, BLOCKS * BLOCK);
    xsnd_close(&device);
    sample_free(&loop);
}
#endif
