// The demo's music program: the instrument bank built at start-up, the note
// table, and the per-frame feed and pattern changes.
#include <gtest/gtest.h>

#include <vector>

#include "audio/music.h"
#include "audio/sample.h"
#include "audio/sound.h"
#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/music_program.h"
#include "driver/present.h"
#include "support/headless.h"

namespace {

std::vector<int32_t> values(const Sample* s) { return {s->items, s->items + s->count}; }

const Sample* instrument(int32_t n) { return static_cast<const Sample*>(list_get(music->instruments, n)); }

// A sine chord rebuilt from its recipe: the root and five offsets, then the
// level and one fade.
std::vector<int32_t> sine_chord(int32_t i)
{
    Sample* q = sample_new();
    Sample* p = sample_new();
    sample_resize(q, 88200);
    sample_resize(p, 88200);
    sound_sine(q, NOTE_TABLE[i]);
    for (int32_t d : {4, 7, -5, -8, -12}) {
        sound_sine(p, NOTE_TABLE[i + d]);
        sample_add(q, p);
    }
    sample_normalize(q, 17600 - 400 * (i - 36));
    sound_fade_out(q);
    std::vector<int32_t> out = values(q);
    sample_free(&q);
    sample_free(&p);
    return out;
}

// Swaps in a Music and a device of the test's own for one scope, so the
// frame steps can be watched from a known start.
struct OwnMusic {
    Music* saved_music = music;
    SoundDevice* saved_device = sound_device;
    uint8_t saved_paused = display_settings.music_paused;
    OwnMusic()
    {
        music = music_new();
        music->period = 100;
        Sample* hit = sample_new();
        sample_resize(hit, 11025);
        for (int32_t i = 0; i < 11025; ++i) hit->items[i] = 8000 - i / 2;
        music_add_instrument(music, hit);
        testing::internal::CaptureStdout();
        sound_device = xsnd_open();
        testing::internal::GetCapturedStdout();
    }
    ~OwnMusic()
    {
        xsnd_close(&sound_device);
        music_free(&music);
        music = saved_music;
        sound_device = saved_device;
        display_settings.music_paused = saved_paused;
    }
};

// One frame's music steps; true when the mix changed.
bool music_frame()
{
    const std::vector<int32_t> before = values(music->mix);
    demo_music_tick();
    demo_music_vary();
    return values(music->mix) != before;
}

}  // namespace

TEST(MusicProgram, NoteTable)
{
    EXPECT_EQ(NOTE_COUNT, 96);
    EXPECT_EQ(NOTE_TABLE[0], 32);
    EXPECT_EQ(NOTE_TABLE[45], 440);
    EXPECT_EQ(NOTE_TABLE[95], 7902);
    for (int32_t i = 12; i < NOTE_COUNT; ++i) {
        // An octave up is twice the frequency, within the table's rounding.
        EXPECT_NEAR(NOTE_TABLE[i], 2 * NOTE_TABLE[i - 12], 2) << i;
        EXPECT_GT(NOTE_TABLE[i], NOTE_TABLE[i - 1]) << i;
    }
}

TEST(MusicProgram, The120InstrumentsInTheirOrderAndLengths)
{
    headless_demo_start();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->period, 100);
    ASSERT_EQ(music->instruments->count, 120);
    for (int32_t n = 0; n < 120; ++n) {
        const int32_t length = n < 72 ? 22050 : n < 84 ? 11025 : n < 96 ? 44100 : n < 108 ? 88200 : 44100;
        ASSERT_EQ(instrument(n)->count, length) << n;
        EXPECT_NE(sample_max(instrument(n)), 0) << n;   // none is silent
    }
    // The levels: every recipe ends on a normalisation, then fades.
    EXPECT_LE(sample_max(instrument(0)), 32000);
    EXPECT_GE(sample_max(instrument(0)), 31000);
    EXPECT_LE(sample_max(instrument(72)), 8000);
}

TEST(MusicProgram, ChordsStayInsideTheTable)
{
    headless_demo_start();
    // The lowest chord note is N(24) (i = 36, offset -12): the first sine
    // chord rebuilt from notes read straight from the table equals the bank's.
    EXPECT_EQ(values(instrument(96)), sine_chord(36));
    EXPECT_EQ(values(instrument(107)), sine_chord(47));
    // The highest is N(68), square chord i = 59 with +9: no wrap past B8.
    EXPECT_LT(59 + 9, NOTE_COUNT);
}

TEST(MusicProgram, PausedMusicQueuesNothingAndDoesNotStep)
{
    headless_demo_start();
    OwnMusic own;
    for (int i = 0; i < 3; ++i) music_frame();
    const int32_t step = music->step, queued = sound_device->queue->count;
    EXPECT_EQ(step, 2);
    display_settings.music_paused = 1;
    for (int i = 0; i < 10; ++i) music_frame();
    EXPECT_EQ(music->step, step);
    EXPECT_EQ(sound_device->queue->count, queued);
    display_settings.music_paused = 0;
    music_frame();
    EXPECT_EQ(music->step, step + 1);
}

TEST(MusicProgram, FeedKeepsFourLoopsQueued)
{
    headless_demo_start();
    OwnMusic own;
    for (int i = 0; i < 10; ++i) music_frame();
    // Without a device nothing drains, so the queue stops at four.
    EXPECT_EQ(sound_device->queue->count, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list_get(sound_device->queue, i), music->mix);
}

TEST(MusicProgram, PatternsChangeOnTheFirstFrameThenEvery100Steps)
{
    headless_demo_start();
    OwnMusic own;
    std::vector<int> changed;
    for (int frame = 1; frame <= 320; ++frame)
        if (music_frame()) changed.push_back(frame);
    // Frame 1 lays the first pattern at step 0; the step reaches 100 on
    // frame 101 and 200 on frame 201.
    EXPECT_EQ(changed, (std::vector<int>{1, 101, 201, 301}));
    EXPECT_EQ(music->step, 319);
}

TEST(MusicProgram, PausedOnAMultipleOf100EveryFrameBlends)
{
    headless_demo_start();
    OwnMusic own;
    for (int frame = 1; frame <= 101; ++frame) music_frame();
    ASSERT_EQ(music->step, 100);
    display_settings.music_paused = 1;
    int changes = 0;
    for (int i = 0; i < 5; ++i) changes += music_frame();
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(music->step, 100);
}
