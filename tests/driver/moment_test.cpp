#include "driver/moment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/frames.h"
#include "image/draw.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"
#include "platform/xkbd.h"
#include "support/headless.h"

namespace {

constexpr int32_t WINDOW_SECONDS = 3;
constexpr int32_t KEY_EVERY = 40;   // a whole picture a second, as the ring keeps them
constexpr size_t PIXELS = 256 * 256;

// What the demo showed and played, frame by frame.
struct Shown {
    std::vector<std::vector<uint32_t>> pictures;   // the demo's own (the window's has the marks)
    std::vector<std::vector<int16_t>> blocks;
};

// A frame's changes: a band of one colour, a few scattered pixels, a strip
// that steps by the most the ring keeps as steps, and now and then the
// whole picture, so that the ring keeps runs of every length and kind.
void paint(Image* image, int32_t f, uint32_t* seed)
{
    auto next = [seed] { return *seed = *seed * 1103515245u + 12345u; };
    const int32_t top = (f * 3) % 248;
    img_fill_rect(image, 0, top, 256, 8, static_cast<uint32_t>(f) * 0x010203u & 0xFFFFFF);
    for (int i = 0; i < 60; i++) img_put_pixel(image, (next() >> 8) % 256, (next() >> 8) % 256, next() & 0xFFFFFF);
    // Steps of +7, -8 and +1 in every channel: the ends of the small steps.
    const uint32_t level = 100 + static_cast<uint32_t>(f % 3 == 1 ? 7 : f % 3 == 2 ? -1 : 0);
    img_fill_rect(image, 0, 250, 256, 6, level * 0x010101u);
    if (f % 37 == 0) img_fill(image, next() & 0xFFFFFF);
}

// A loop of `frames` frames that paints each one and keeps the block the
// frame before wrote; `keys` are fed as their frames are presented.
Frames painted(int32_t frames, Shown* shown)
{
    uint32_t seed = 7;
    const NextFrame next_frame = scene_frame();
    int32_t f = 0;
    while (co_await next_frame) {
        if (f > 0) {
            shown->blocks.emplace_back(sound_device->block, sound_device->block + sound_device->last_block);
            shown->pictures.emplace_back(work_image->pixels, work_image->pixels + img_pixel_count(work_image));
        }
        paint(work_image, f++, &seed);
    }
    (void)frames;
}

// Plays `frames` painted frames with `keys` (frame number, key) fed as
// those frames are presented, as the live demo with the ring on.
Shown play(int32_t frames, const std::vector<std::pair<int32_t, char>>& keys)
{
    // A device that takes every block at once, as a render's does.
    xsnd_close(&sound_device);
    sound_device = xsnd_open_silent(SilentPace::at_once);
    // The picture shown is the work image itself, kept as it is between
    // frames.
    display_settings.clear = 0;
    display_settings.fade = 0;
    display_settings.glare = 0;
    display_settings.blur = 0;
    Shown shown;
    int32_t presented = 0;
    headless_frame_hook = [&](const Image*) {
        const int32_t f = presented++;
        for (const auto& [at, key] : keys)
            if (at == f) xkbd_feed(key);
    };
    frames_start_loop(frames);
    headless_step(painted(frames, &shown));
    shown.blocks.emplace_back(sound_device->block, sound_device->block + sound_device->last_block);
    shown.pictures.emplace_back(work_image->pixels, work_image->pixels + img_pixel_count(work_image));
    headless_frame_hook = nullptr;
    EXPECT_EQ(static_cast<int32_t>(shown.pictures.size()), presented);
    return shown;
}

// Where the ring starts when frame `last` is the newest: the latest whole
// picture (every KEY_EVERY-th) from which the blocks hold the window.
int32_t ring_start(const Shown& shown, int32_t last)
{
    int32_t start = 0;
    for (int32_t k = 0; k <= last; k += KEY_EVERY) {
        int64_t samples = 0;
        for (int32_t j = k; j <= last; j++) samples += static_cast<int64_t>(shown.blocks[static_cast<size_t>(j)].size());
        if (samples >= int64_t{WINDOW_SECONDS} * 44100) start = k;
    }
    return start;
}

std::vector<int16_t> blocks_of(const Shown& shown, int32_t from, int32_t to)
{
    std::vector<int16_t> out;
    for (int32_t j = from; j <= to; j++)
        out.insert(out.end(), shown.blocks[static_cast<size_t>(j)].begin(), shown.blocks[static_cast<size_t>(j)].end());
    return out;
}

class MomentClip : public testing::Test {
protected:
    void SetUp() override
    {
        if (!recorder_built_in()) GTEST_SKIP() << "this build has no FFmpeg libraries";
        const std::string tools = ffmpeg_tools::check_tools();
        if (!tools.empty()) GTEST_SKIP() << tools;
        char pattern[] = "/tmp/quon_moment_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
};

}  // namespace

// c saves the ring: in a lossless file its frames are the pictures shown
// from the ring's first whole picture to the frame c came in, each as it
// was, and its sound the blocks written for them, sample for sample.
TEST_F(MomentClip, TheSavedMomentIsTheFramesShownAndTheBlocksWritten)
{
    EXPECT_TRUE(headless_in_fresh_start([&] {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::fclose(std::fopen("quon-00001.mkv", "w"));   // there already: never replaced
        moment_start(WINDOW_SECONDS, "mkv");
        constexpr int32_t PRESSED = 230;
        testing::internal::CaptureStdout();
        const Shown shown = play(260, {{PRESSED, 'c'}});
        // The ring holds its window and at most a second more, however long it runs.
        EXPECT_GE(moment_kept_seconds(), WINDOW_SECONDS);
        EXPECT_LT(moment_kept_seconds(), WINDOW_SECONDS + 1.05);
        moment_finish();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("Saving: quon-00002.mkv (the last "), std::string::npos) << said;
        EXPECT_EQ(std::filesystem::file_size("quon-00001.mkv"), 0u);
        const int32_t start = ring_start(shown, PRESSED);
        EXPECT_GT(start, 0) << "the ring let its oldest seconds go";
        const std::vector<uint32_t> frames = ffmpeg_tools::decode_frames(dir + "/quon-00002.mkv");
        ASSERT_EQ(frames.size(), static_cast<size_t>(PRESSED - start + 1) * PIXELS);
        for (int32_t f = start; f <= PRESSED; f++)
            ASSERT_TRUE(std::equal(shown.pictures[static_cast<size_t>(f)].begin(),
                                   shown.pictures[static_cast<size_t>(f)].end(),
                                   frames.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(f - start) * PIXELS)))
                << "frame " << f;
        EXPECT_TRUE(ffmpeg_tools::decode_sound(dir + "/quon-00002.mkv") == blocks_of(shown, start, PRESSED));
    }));
}

// r starts a recording of what follows and r stops it: the frames from the
// one after the first r to the one of the second, and their blocks.
TEST_F(MomentClip, TheRecordKeyKeepsWhatFollowsUntilPressedAgain)
{
    EXPECT_TRUE(headless_in_fresh_start([&] {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        moment_start(WINDOW_SECONDS, "mkv");
        constexpr int32_t FROM = 150, TO = 290;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const Shown shown = play(320, {{FROM, 'r'}, {TO, 'r'}});
        moment_finish();
        const std::string said = testing::internal::GetCapturedStdout();
        const std::string summary = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Recording: quon-00001.mkv\n"), std::string::npos) << said;
        EXPECT_NE(summary.find("quondemo: quon-00001.mkv: " + std::to_string(TO - FROM) + " frames, "),
                  std::string::npos)
            << summary;
        const std::vector<uint32_t> frames = ffmpeg_tools::decode_frames(dir + "/quon-00001.mkv");
        ASSERT_EQ(frames.size(), static_cast<size_t>(TO - FROM) * PIXELS);
        for (int32_t f = FROM + 1; f <= TO; f++)
            ASSERT_TRUE(std::equal(shown.pictures[static_cast<size_t>(f)].begin(),
                                   shown.pictures[static_cast<size_t>(f)].end(),
                                   frames.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(f - FROM - 1) * PIXELS)))
                << "frame " << f;
        EXPECT_TRUE(ffmpeg_tools::decode_sound(dir + "/quon-00001.mkv") == blocks_of(shown, FROM + 1, TO));
    }));
}

// The clip as the key makes it: an .mp4 at 40 frames a second and x 4. Its
// frames decoded and scaled down are the frames shown at their moments
// (within what H.264 changes of them, and nearer to them than to their
// neighbours), its sound the blocks written (within what AAC changes).
TEST_F(MomentClip, TheMp4ScaledDownIsTheFramesShownAtTheirMoments)
{
    EXPECT_TRUE(headless_in_fresh_start([&] {
        ASSERT_EQ(chdir(dir.c_str()), 0);
        moment_start(WINDOW_SECONDS);
        constexpr int32_t PRESSED = 230;
        testing::internal::CaptureStdout();
        const Shown shown = play(240, {{PRESSED, 'c'}});
        moment_finish();
        testing::internal::GetCapturedStdout();
        const std::string clip = dir + "/quon-00001.mp4";
        EXPECT_EQ(ffmpeg_tools::probe(clip, "v:0", "width"), "1024");
        EXPECT_EQ(ffmpeg_tools::probe(clip, "v:0", "avg_frame_rate"), "40/1");
        EXPECT_EQ(ffmpeg_tools::decode_errors(clip), "");
        const int32_t start = ring_start(shown, PRESSED);
        const std::string raw = ffmpeg_tools::run("ffmpeg -v error -i '" + clip +
                                                  "' -map 0:v:0 -fps_mode passthrough -vf scale=256:256:flags=area -f rawvideo -pix_fmt rgb24 -");
        const size_t slots = raw.size() / (PIXELS * 3);
        // Every frame here writes one block: slot n (n / 40 s) shows frame n
        // for the first 2204 of them.
        const size_t frames = static_cast<size_t>(PRESSED - start + 1);
        ASSERT_EQ(slots, frames);
        auto difference = [&](size_t slot, int32_t f) {
            const std::vector<uint32_t>& picture = shown.pictures[static_cast<size_t>(f)];
            int64_t sum = 0;
            for (size_t i = 0; i < PIXELS; i++)
                for (int c = 0; c < 3; c++)
                    sum += std::abs(static_cast<int>(static_cast<unsigned char>(raw[(slot * PIXELS + i) * 3 + static_cast<size_t>(c)])) -
                                    static_cast<int>((picture[i] >> (16 - 8 * c)) & 0xFF));
            return static_cast<double>(sum) / static_cast<double>(PIXELS * 3);
        };
        for (size_t n = 0; n < frames; n += 7) {
            const int32_t f = start + static_cast<int32_t>(n);
            const double own = difference(n, f);
            EXPECT_LT(own, 4.0) << "slot " << n;
            if (f > start) {
                EXPECT_LT(own, difference(n, f - 1)) << "slot " << n;
            }
        }
        const std::vector<int16_t> played = blocks_of(shown, start, PRESSED);
        const std::vector<int16_t> sound = ffmpeg_tools::decode_sound(clip);
        // AAC codes whole frames of 1024 samples: ffmpeg gives the encoder's
        // first frame (its priming) back before the sound, and pads the end.
        constexpr size_t PRIMING = 1024;
        ASSERT_GE(sound.size(), played.size() + PRIMING);
        ASSERT_LE(sound.size(), played.size() + PRIMING + 1024);
        double signal = 0, error = 0;
        for (size_t i = 0; i < played.size(); i++) {
            const double want = played[i], got = sound[i + PRIMING];
            signal += want * want;
            error += (got - want) * (got - want);
        }
        ASSERT_GT(signal, 0);
        EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 20.0) << "the sound is not the blocks written";
    }));
}
