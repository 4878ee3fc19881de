// The sound device: opening without /dev/dsp, the block writer over a file
// or pipe standing in for the device, its seamless wrap into the next queued
// Sample, the 16-bit narrowing, and failing or short writes; the ALSA output
// (ALSA's file plugin standing in for a card) fed by the same queue walk;
// the silent output at each of its paces.
#include "audio/xsnd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/alsasnd.h"
#include "audio/sample.h"
#include "support/diag_capture.h"
#include "support/files.h"
#include "support/samples.h"

namespace {

bool have_dsp() { return access("/dev/dsp", F_OK) == 0; }

// xsnd_open without a device, then configured by hand over `fd`, as the
// device requests would have left it.
SoundDevice* device_over(int fd)
{
    testing::internal::CaptureStdout();
    SoundDevice* device = xsnd_open();
    testing::internal::GetCapturedStdout();
    if (!device) return nullptr;
    device->descriptor = fd;
    device->block_length = XSND_BLOCK_LENGTH;
    device->block = static_cast<int16_t*>(std::calloc(XSND_BLOCK_LENGTH, sizeof(int16_t)));
    return device;
}

}  // namespace

TEST(Xsnd, WithoutADeviceOneLineSaysWhyAndNothingDrains)
{
    if (have_dsp()) GTEST_SKIP() << "this machine has a /dev/dsp";
    testing::internal::CaptureStdout();
    SoundDevice* other = xsnd_open("trying ALSA");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Sound: no OSS device /dev/dsp (No such file or directory), trying ALSA\n");
    xsnd_close(&other);
    testing::internal::CaptureStdout();
    SoundDevice* device = xsnd_open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Sound: no OSS device /dev/dsp (No such file or directory), running silent\n");
    ASSERT_NE(device, nullptr);
    EXPECT_LT(device->descriptor, 0);
    EXPECT_EQ(device->block_length, 0);
    EXPECT_EQ(device->block, nullptr);
    EXPECT_EQ(device->rate, 44100);
    EXPECT_EQ(device->sample_size, 16);
    EXPECT_EQ(device->sign, 's');
    EXPECT_EQ(device->byte_order, 'l');
    ASSERT_NE(device->queue, nullptr);

    EXPECT_EQ(xsnd_play(device), 0);   // empty queue
    Sample* s = counting_sample(11025);
    list_push(device->queue, s);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(xsnd_play(device), 1);
    EXPECT_EQ(device->total, 0);
    EXPECT_EQ(device->queue->count, 1);
    xsnd_close(&device);
    EXPECT_EQ(device, nullptr);
    sample_free(&s);
}

TEST(Xsnd, OpeningFailureIsReportedWhenDiagnosticsAreOn)
{
    if (have_dsp()) GTEST_SKIP() << "this machine has a /dev/dsp";
    DiagCapture capture(xsnd_diagnostics);
    SoundDevice* device = xsnd_open();
    EXPECT_EQ(capture.output(), "XSND error\nXSND: unable to open device\n"
                                "Sound: no OSS device /dev/dsp (No such file or directory), running silent\n");
    xsnd_close(&device);
}

TEST(Xsnd, NullDeviceIsRefused)
{
    DiagCapture capture(xsnd_diagnostics);
    EXPECT_EQ(xsnd_play(nullptr), 0);
    SoundDevice* none = nullptr;
    xsnd_close(&none);
    EXPECT_EQ(capture.output(), "XSND error\nnull\nXSND error\nnull\n");
}

// A demo left running goes past 2^31 samples written after 13.5 hours.
TEST(Xsnd, TheCountOfSamplesWrittenGoesPast32Bits)
{
    TempFile file;
    SoundDevice* device = device_over(file.fd);
    Sample* s = counting_sample(4000);
    list_push(device->queue, s);
    device->total = INT32_MAX - 1000;
    xsnd_play(device);
    EXPECT_EQ(device->total, int64_t{INT32_MAX} - 1000 + 1102);
    xsnd_close(&device);
    sample_free(&s);
}

TEST(Xsnd, OneShortSampleDrainsInTwoWrites)
{
    TempFile file;
    SoundDevice* device = device_over(file.fd);
    Sample* s = counting_sample(2000);
    list_push(device->queue, s);
    EXPECT_EQ(xsnd_play(device), 1);
    EXPECT_EQ(device->total, 1102);
    EXPECT_EQ(xsnd_play(device), 0);
    EXPECT_EQ(device->total, 2000);
    EXPECT_EQ(xsnd_play(device), 0);
    EXPECT_EQ(device->total, 2000);
    const std::vector<int16_t> out = read_samples(file.path);
    ASSERT_EQ(out.size(), 2000u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], i);
    xsnd_close(&device);
    sample_free(&s);
}

TEST(Xsnd, TheSameLoopQueuedTwicePlaysWithoutASeam)
{
    TempFile file;
    SoundDevice* device = device_over(file.fd);
    Sample* loop = counting_sample(176400, -20000);   // narrowing wraps some of these
    list_push(device->queue, loop);
    list_push(device->queue, loop);
    for (int call = 1; call <= 160; ++call) ASSERT_EQ(xsnd_play(device), 1);
    EXPECT_EQ(device->position, 176320);
    EXPECT_EQ(xsnd_play(device), 1);   // the 161st
    EXPECT_EQ(device->position, 1022);
    EXPECT_EQ(device->queue->count, 1);
    EXPECT_EQ(device->current, loop);
    const std::vector<int16_t> out = read_samples(file.path);
    ASSERT_EQ(out.size(), 161u * 1102);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int16_t>(static_cast<uint16_t>(loop->items[i % 176400]))) << i;
    EXPECT_EQ(out[160 * 1102], static_cast<int16_t>(-20000 + 176320 - 65536 * 2));
    xsnd_close(&device);
    sample_free(&loop);
}

TEST(Xsnd, NarrowingKeepsTheLowHalf)
{
    TempFile file;
    SoundDevice* device = device_over(file.fd);
    Sample* s = sample_new();
    const int32_t in[] = {40000, -40000, 32767, -32768, 65536, 0x12345678};
    const int16_t expect[] = {-25536, 25536, 32767, -32768, 0, 0x5678};
    for (int32_t v : in) sample_push(s, v);
    sample_resize(s, 1102);   // one block
    list_push(device->queue, s);
    xsnd_play(device);
    const std::vector<int16_t> out = read_samples(file.path);
    ASSERT_EQ(out.size(), 1102u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], expect[i]) << i;
    xsnd_close(&device);
    sample_free(&s);
}

TEST(Xsnd, AFailedWriteCountsNothingAndPlayGoesOn)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);   // the device has gone: writes fail with EPIPE
    SoundDevice* device = device_over(fds[1]);
    Sample* s = counting_sample(11025);
    list_push(device->queue, s);
    EXPECT_EQ(xsnd_play(device), 1);
    EXPECT_EQ(xsnd_play(device), 1);
    EXPECT_EQ(device->total, 0);
    EXPECT_EQ(device->position, 2204);
    xsnd_close(&device);
    sample_free(&s);
}

TEST(Xsnd, AShortWriteCountsWhatWasWritten)
{
    // A non-blocking stream socket with a small buffer takes part of a block,
    // then refuses the rest.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const int small = 4096;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    SoundDevice* device = device_over(fds[1]);
    Sample* s = counting_sample(44100);
    list_push(device->queue, s);
    for (int i = 0; i < 40; ++i) xsnd_play(device);
    std::vector<char> got(40 * 2204 + 1);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ssize_t received = 0, n;
    while ((n = read(fds[0], got.data() + received, got.size() - static_cast<size_t>(received))) > 0) received += n;
    EXPECT_LT(received, 40 * 2204);   // the buffer did fill
    EXPECT_EQ(device->total, received / 2);
    xsnd_close(&device);
    close(fds[0]);
    sample_free(&s);
}

TEST(Xsnd, ADeviceThatStopsTakingDataDropsBlocksInsteadOfBlocking)
{
    // A pipe whose reader stays open but reads nothing fills after a few
    // dozen blocks; a blocking write would then wait for good. Played in a
    // child, so that a hang fails the test instead of stopping it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SoundDevice* device = device_over(fds[1]);
        Sample* s = counting_sample(44100);
        for (int k = 0; k < 6; ++k) list_push(device->queue, s);   // more than 200 blocks
        int32_t before_stall = 0;
        for (int i = 0; i < 200; ++i) {
            xsnd_play(device);
            if (!device->stalled) before_stall = device->total;
        }
        const bool dropped = device->stalled && device->total == before_stall && device->total < 200 * 1102;
        // The reader catches up: the device takes blocks again.
        std::vector<char> sink(1 << 20);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        while (read(fds[0], sink.data(), sink.size()) > 0) {
        }
        const int32_t at_resume = device->total;
        xsnd_play(device);
        const bool resumed = !device->stalled && device->total == at_resume + 1102;
        _exit(dropped && resumed ? 0 : 1);
    }
    int status = -1;
    for (int waited = 0; waited < 150 && waitpid(child, &status, WNOHANG) == 0; waited++) usleep(100000);
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "xsnd_play blocked on a device that takes no data";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "blocks not dropped, or not resumed";
    close(fds[0]);
    close(fds[1]);
}

TEST(Xsnd, StreamVariantWritesOnlyTheRemainder)
{
    TempFile file;
    SoundDevice* device = device_over(dup(file.fd));
    device->stream = fdopen(device->descriptor, "w");
    Sample* s = counting_sample(1500);
    list_push(device->queue, s);
    list_push(device->queue, s);
    EXPECT_EQ(xsnd_play_stream(device), 1);
    EXPECT_EQ(xsnd_play_stream(device), 1);   // 398 only, then the next entry
    EXPECT_EQ(device->total, 1500);
    EXPECT_EQ(xsnd_play_stream(device), 1);
    EXPECT_EQ(device->total, 2602);
    const std::vector<int16_t> out = read_samples(file.path);
    ASSERT_EQ(out.size(), 2602u);
    EXPECT_EQ(out[1499], 1499);
    EXPECT_EQ(out[1500], 0);
    xsnd_close(&device);
    sample_free(&s);
}

namespace {

// xsnd_open_alsa with its line kept.
SoundDevice* alsa_device(const std::string& name, std::string* printed)
{
    testing::internal::CaptureStdout();
    SoundDevice* device = xsnd_open_alsa(name.c_str());
    *printed = testing::internal::GetCapturedStdout();
    return device;
}

// One xsnd_play, with the block it handed on kept.
void play_kept(SoundDevice* device, std::vector<int16_t>* kept)
{
    xsnd_play(device);
    kept->insert(kept->end(), device->block, device->block + device->last_block);
}

}  // namespace

TEST(Xsnd, TheAlsaOutputPlaysTheStreamTheOssOneWrites)
{
    if (!alsasnd_built_in()) GTEST_SKIP() << "built without ALSA";
    TempFile oss_file, alsa_file;
    SoundDevice* oss = device_over(oss_file.fd);
    std::string printed;
    SoundDevice* alsa = alsa_device("file:'" + alsa_file.path + "',raw", &printed);
    ASSERT_NE(alsa, nullptr);
    ASSERT_NE(alsa->alsa, nullptr) << printed;
    EXPECT_EQ(alsa->block_length, XSND_BLOCK_LENGTH);
    EXPECT_EQ(alsa->rate, 44100);
    EXPECT_EQ(alsa->stereo, 0);
    EXPECT_LT(alsa->descriptor, 0);
    EXPECT_TRUE(xsnd_has_output(alsa));

    // Two Samples, one queued twice, across both wraps, as the music program
    // keeps its queue.
    Sample* loop = counting_sample(13000, 30000);
    Sample* other = counting_sample(11025, -5000);
    for (SoundDevice* d : {oss, alsa}) {
        list_push(d->queue, loop);
        list_push(d->queue, loop);
        list_push(d->queue, other);
    }
    for (int call = 0; call < 40; ++call) {
        EXPECT_EQ(xsnd_play(alsa), xsnd_play(oss)) << call;
        ASSERT_EQ(alsa->position, oss->position) << call;
    }
    EXPECT_EQ(alsa->total, oss->total);
    EXPECT_EQ(alsa->total, 2 * 13000 + 11025);
    EXPECT_FALSE(alsa->stalled);
    xsnd_close(&alsa);   // sends what the file plugin still held
    const std::vector<int16_t> written = read_samples(oss_file.path);
    ASSERT_EQ(written.size(), 2u * 13000 + 11025);
    EXPECT_EQ(read_samples(alsa_file.path), written);
    xsnd_close(&oss);
    sample_free(&loop);
    sample_free(&other);
}

TEST(Xsnd, WithoutAnAlsaDeviceTheRecordIsUnconfiguredAsWithoutDsp)
{
    if (!alsasnd_built_in()) GTEST_SKIP() << "built without ALSA";
    std::string printed;
    SoundDevice* device = alsa_device("quon_no_such_device", &printed);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(printed.rfind("Sound: no ALSA device quon_no_such_device (", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_EQ(device->alsa, nullptr);
    EXPECT_EQ(device->block_length, 0);
    EXPECT_FALSE(xsnd_has_output(device));
    Sample* s = counting_sample(11025);
    list_push(device->queue, s);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(xsnd_play(device), 1);
    EXPECT_EQ(device->total, 0);
    EXPECT_EQ(device->position, 0);
    xsnd_close(&device);
    sample_free(&s);
}

TEST(Xsnd, AnAlsaDeviceThatGoesAwayLeavesTheMusicRunningSilently)
{
    if (!alsasnd_built_in()) GTEST_SKIP() << "built without ALSA";
    std::string printed;
    SoundDevice* device = alsa_device("file:'|head -c 20000 >/dev/null',raw", &printed);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->alsa, nullptr) << printed;
    std::vector<int16_t> seen;
    Sample* loop = counting_sample(44100);
    list_push(device->queue, loop);
    testing::internal::CaptureStdout();
    int calls = 0;
    for (; calls < 400 && !alsasnd_lost(device->alsa); ++calls) {
        if (device->queue->count < 2) list_push(device->queue, loop);
        play_kept(device, &seen);
        usleep(1000);
    }
    const int32_t total = device->total;
    for (int i = 0; i < 50; ++i, ++calls) {
        if (device->queue->count < 2) list_push(device->queue, loop);
        play_kept(device, &seen);
    }
    printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(alsasnd_lost(device->alsa));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find("went away"), std::string::npos) << printed;
    EXPECT_EQ(device->total, total);   // nothing counted once gone
    EXPECT_FALSE(device->stalled);
    // The queue walk went on: the position is where every call left it, and
    // every block was handed on.
    EXPECT_EQ(device->position, calls * XSND_BLOCK_LENGTH % 44100);
    ASSERT_EQ(seen.size(), static_cast<size_t>(calls) * XSND_BLOCK_LENGTH);
    for (size_t i = 0; i < seen.size(); i += 997) ASSERT_EQ(seen[i], static_cast<int16_t>(i % 44100)) << i;
    xsnd_close(&device);
    sample_free(&loop);
}

namespace {

// The silent output's clock on a time of the test's own: sleeping moves it.
int64_t fake_now = 0;
int64_t fake_slept = 0;
void fake_sleep(int32_t us)
{
    fake_slept += us;
    fake_now += us;
}

// Plays `blocks` blocks of a long loop; the microseconds slept meanwhile.
int64_t slept_playing(SoundDevice* device, int blocks)
{
    const int64_t before = fake_slept;
    // As the host plays them: the wait for room between frames, then the block.
    for (int i = 0; i < blocks; ++i) {
        xsnd_wait_room(device);
        xsnd_play(device);
    }
    return fake_slept - before;
}

}  // namespace

// Silence keeps a device's time: blocks fill a buffer of four at once, then
// each waits the 25 ms it plays for; after a gap (the music paused) the
// buffer has drained and fills at once again. A render's silence never
// waits; held silence takes nothing.
TEST(Xsnd, SilenceTakesBlocksAtThePaceItIsGiven)
{
    xsnd_set_clock([] { return fake_now; }, fake_sleep);
    const double block_us = 1e6 * XSND_BLOCK_LENGTH / 44100;
    Sample* loop = counting_sample(44100);
    struct Case {
        SilentPace pace;
        int64_t first_four_us, next_hundred_us, after_gap_us;
        int32_t total;
    };
    const Case cases[] = {
        {SilentPace::device, 0, static_cast<int64_t>(100 * block_us), 0, 108 * XSND_BLOCK_LENGTH},
        {SilentPace::at_once, 0, 0, 0, 108 * XSND_BLOCK_LENGTH},
        {SilentPace::none, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SoundDevice* device = xsnd_open_silent(c.pace);
        ASSERT_NE(device, nullptr);
        EXPECT_FALSE(xsnd_has_output(device));
        for (int k = 0; k < 4; ++k) list_push(device->queue, loop);
        EXPECT_EQ(slept_playing(device, 4), c.first_four_us);
        EXPECT_NEAR(static_cast<double>(slept_playing(device, 100)), static_cast<double>(c.next_hundred_us), 100);
        fake_now += 2000000;   // two seconds without a block
        EXPECT_EQ(slept_playing(device, 4), c.after_gap_us);
        EXPECT_EQ(device->total, c.total);
        EXPECT_EQ(device->position, c.pace == SilentPace::none ? 0 : 108 * XSND_BLOCK_LENGTH % 44100);
        xsnd_close(&device);
    }
    xsnd_set_clock(nullptr, nullptr);
    sample_free(&loop);
}

// A sleeper that does not sleep (a headless run) must not leave the clock
// ever further ahead of time: each block asks for one block's wait, never
// the sum of all the waits skipped.
TEST(Xsnd, ASleeperThatReturnsAtOnceLeavesNoDebt)
{
    static int64_t asked = 0;
    xsnd_set_clock([] { return fake_now; }, [](int32_t us) { asked = us; });
    SoundDevice* device = xsnd_open_silent(SilentPace::device);
    Sample* loop = counting_sample(44100);
    list_push(device->queue, loop);
    list_push(device->queue, loop);
    for (int i = 0; i < 60; ++i) {
        xsnd_wait_room(device);
        xsnd_play(device);
    }
    EXPECT_LE(asked, static_cast<int64_t>(1e6 * XSND_BLOCK_LENGTH / 44100) + 1);
    EXPECT_GT(asked, 0);
    xsnd_set_clock(nullptr, nullptr);
    xsnd_close(&device);
    sample_free(&loop);
}

// The gain on every 16-bit value: 0 dB leaves each as it is; other gains
// against values worked out by hand (x 10^(G/20), rounded half away from
// zero, held at the 16-bit limits).
TEST(Xsnd, GainScalesRoundsAndSaturates)
{
    std::vector<int16_t> all(65536);
    for (size_t i = 0; i < all.size(); i++) all[i] = static_cast<int16_t>(static_cast<int32_t>(i) - 32768);
    std::vector<int16_t> same = all;
    xsnd_apply_gain(same.data(), static_cast<int32_t>(same.size()), 0);
    EXPECT_TRUE(same == all);

    const struct {
        int32_t gain;
        int16_t in, out;
    } cases[] = {
        {20, 1000, 10000},     {20, -1000, -10000},  {20, 3277, 32767},    {20, 3276, 32760},
        {20, 4000, 32767},     {20, -4000, -32768},  {-20, 15, 2},         {-20, -15, -2},
        {-20, 14, 1},          {-20, 4, 0},          {6, 1000, 1995},      {-6, 1000, 501},
        {1, -32768, -32768},   {1, 32767, 32767},    {30, 1036, 32761},    {30, 1037, 32767},
        {-30, 32767, 1036},    {-30, -32768, -1036}, {-30, 15, 0},         {-30, 16, 1},
        {3, 0, 0},             {12, 8232, 32767},    {12, 8224, 32740},    {-1, 10000, 8913},
    };
    for (const auto& c : cases) {
        int16_t sample = c.in;
        xsnd_apply_gain(&sample, 1, c.gain);
        EXPECT_EQ(sample, c.out) << c.in << " at " << c.gain << " dB";
    }
}
