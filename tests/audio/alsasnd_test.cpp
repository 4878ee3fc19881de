// The ALSA output without a sound card: ALSA's own file plugin (over null)
// stands in for the device, a file plugin piping into a reader that quits
// for a device that goes away, and a name nobody defined for no device.
#include "audio/alsasnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t BLOCK = 1102;

struct RawFile {
    std::string path;
    RawFile()
    {
        char pattern[] = "/tmp/alsasnd_test_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        path = pattern;
    }
    ~RawFile() { unlink(path.c_str()); }
    std::string device() const { return "file:'" + path + "',raw"; }
    std::vector<int16_t> samples() const
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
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
    EXPECT_EQ(file.samples(), expect);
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
