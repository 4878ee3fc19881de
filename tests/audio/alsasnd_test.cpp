// The ALSA output without a sound card: ALSA's own file plugin (over null)
// stands in for the device, a file plugin piping into a reader that quits
// for a device that goes away, and a name nobody defined for no device. A
// plugin of the tests' own (tests/support/alsa_stuck_pcm.c) plays a device
// that stops taking data and one that underruns.
#include "audio/alsasnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
// plugin's devices quon_stall and quon_xrun.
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
                                "pcm.quon_xrun { type quon_stuck mode \"xrun\" every 5 }\n";
        setenv("ALSA_CONFIG_PATH", path_.c_str(), 1);
    }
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
#endif
