// The music mixer: creation, tick and blend rules, and where each pattern
// builder lays its hits for known draws of the shared generator.
#include "audio/music.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio/sound.h"
#include "support/diag_capture.h"

namespace {

// The offsets below rest on L being 176400: it divides exactly by 2, 4, 6, 8 and 16, so L / 16 is
// 11025 and no rounding enters the expected positions.
constexpr int32_t L = MUSIC_LOOP_LENGTH;

// Draws of the shared generator, without disturbing it.
std::vector<uint32_t> peek_draws(int n)
{
    // Copying the struct by value lets the copy run ahead while the shared state stays put. Needs
    // a generator to exist already, which the first music_new sees to.
    Random copy = *music_random;
    std::vector<uint32_t> draws;
    for (int i = 0; i < n; ++i) draws.push_back(random_next(&copy));
    return draws;
}

// Advances the shared generator until the next pattern's draws satisfy
// `want`, so a test can lay a pattern of a known shape.
template <typename Want> std::vector<uint32_t> seek_draws(int n, Want want)
{
    // The window slides by one draw per try, and the match is returned without being consumed, so
    // the very next builder call draws exactly these values. Calling anything else that draws in
    // between would spoil the known shape.
    for (int tries = 0; tries < 100000; ++tries) {
        std::vector<uint32_t> d = peek_draws(n);
        d.insert(d.begin(), 0);   // 1-based like r1 .. r6
        if (want(d)) return d;
        random_next(music_random);
    }
    ADD_FAILURE() << "no such draws";
    return {};
}

int32_t offset_of(const std::vector<uint32_t>& r)
{
    // The bits are not used in draw order: r5 gives the eighth and r4 the sixteenth. With r2 and
    // r4 odd and the others even the offset is 88200 + 11025 = 99225; the largest is 165375.
    return static_cast<int32_t>((r[2] & 1) * (L >> 1) + (r[3] & 1) * (L >> 2) + (r[5] & 1) * (L >> 3) +
                                (r[4] & 1) * (L >> 4));
}

// A Music with one instrument: 20000 samples of `level`.
Music* one_instrument_music(int32_t level = 1000, int32_t length = 20000)
{
    // The default 20000 samples are shorter than an eighth of the loop (22050), so even eight
    // evenly spaced hits don't overlap and each keeps its own level.
    Music* music = music_new();
    Sample* instrument = sample_new();
    sample_resize(instrument, length);
    for (int32_t i = 0; i < length; ++i) instrument->items[i] = level;
    music_add_instrument(music, instrument);
    return music;
}

// The instrument laid at `at` (wrapping) into a loop of zeros, scaled.
std::vector<int32_t> hits_at(const std::vector<int32_t>& at, int32_t level, int32_t length = 20000)
{
    // Adds rather than stores, so overlapping hits would sum. Positions may lie past the loop:
    // 165375 + 7 * 22050 = 319725 lands at 143325.
    std::vector<int32_t> out(L, 0);
    for (int32_t a : at)
        for (int32_t i = 0; i < length; ++i) out[static_cast<size_t>((a + i) % L)] += level;
    return out;
}

std::vector<int32_t> values(const Sample* s) { return {s->items, s->items + s->count}; }

}  // namespace

TEST(Music, NewMusicIsSilentWithoutPattern)
{
    Music* music = music_new();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->step, 0);
    EXPECT_EQ(music->period, 300);
    ASSERT_NE(music->mix, nullptr);
    EXPECT_EQ(music->mix->count, 176400);
    EXPECT_EQ(sample_max(music->mix), 0);
    EXPECT_EQ(sample_min(music->mix), 0);
    EXPECT_EQ(music->instruments->count, 0);
    EXPECT_EQ(music->pattern, nullptr);
    music_tick(music);
    EXPECT_EQ(music->step, 0);   // nothing counts before the first pattern
    music_blend(music, 8);
    EXPECT_EQ(sample_max(music->mix), 0);
    music_free(&music);
    EXPECT_EQ(music, nullptr);
}

TEST(Music, SharedGeneratorIsMadeByTheFirstMusicFromTheSeed)
{
    Random* earlier = music_random;
    // The old generator is set aside rather than freed here, since it is released only after the
    // checks. The one made below stays in place for the tests that follow.
    music_random = nullptr;   // as before any music_new in this process
    Music* music = music_new();
    ASSERT_NE(music_random, nullptr);
    Random* expect = random_new();
    expect->state_a = MUSIC_SEED;
    EXPECT_EQ(music_random->state_a, expect->state_a);
    EXPECT_EQ(music_random->state_b, expect->state_b);
    EXPECT_EQ(music_random->value, expect->value);
    Music* second = music_new();
    EXPECT_EQ(music_random->state_a, MUSIC_SEED);   // shared, not re-made
    std::free(expect);
    std::free(earlier);
    music_free(&second);
    music_free(&music);
}

TEST(Music, FreeOfNothingIsReported)
{
    DiagCapture capture(music_diagnostics);
    Music* none = nullptr;
    music_free(&none);
    EXPECT_EQ(capture.output(), "MUSIC ERROR\n");
}

TEST(Music, BlendWeights)
{
    Music* music = one_instrument_music();
    // A blend needs a pattern to exist; this one only provides the buffers whose first items are
    // then overwritten by hand.
    music_pattern_hit(music);
    music->mix->items[0] = 100;
    music->pattern->items[0] = -7;
    music->mix->items[1] = -100;
    music->pattern->items[1] = 7;
    const std::vector<int32_t> before = values(music->mix);
    // Weights below 2 must leave the mix alone. Taken literally, the formula would replace the mix
    // by the pattern at 1 and divide by zero at 0.
    music_blend(music, 1);
    music_blend(music, 0);
    music_blend(music, -3);
    EXPECT_EQ(values(music->mix), before);
    music_blend(music, 2);
    // (100 - 7) / 2 is 46.5 and gives 46; the mirrored pair gives -46. An arithmetic shift instead
    // of a division would round the negative one down to -47.
    EXPECT_EQ(music->mix->items[0], 46);
    EXPECT_EQ(music->mix->items[1], -46);
    // Weight 8: (7 * mix + pattern) / 8, truncating toward zero.
    music->mix->items[2] = 1000;
    music->pattern->items[2] = -1;
    music_blend(music, 8);
    EXPECT_EQ(music->mix->items[2], 874);   // 6999 / 8
    music_free(&music);
}

TEST(Music, TickCountsOnceAPatternExists)
{
    Music* music = one_instrument_music();
    music_tick(music);
    EXPECT_EQ(music->step, 0);
    music_pattern_beat(music);
    music_tick(music);
    music_tick(music);
    EXPECT_EQ(music->step, 2);
    // A demo left running for years ticks past 2^31 (497 days at 50 frames
    // a second) and keeps counting.
    music->step = INT32_MAX;
    music_tick(music);
    EXPECT_EQ(music->step, int64_t{INT32_MAX} + 1);
    music_free(&music);
}

TEST(Music, HitLaysTheInstrumentAtTheDrawnSixteenth)
{
    Music* music = one_instrument_music();
    auto bits = [](const std::vector<uint32_t>& r) { return (r[2] & 1) + (r[3] & 1) + (r[4] & 1) + (r[5] & 1); };
    // All even: at 0, unrotated.
    seek_draws(5, [&](const std::vector<uint32_t>& r) { return bits(r) == 0; });
    music_pattern_hit(music);
    EXPECT_EQ(values(music->pattern), hits_at({0}, 1000));
    // All odd: at 165375, wrapping past the end into the start.
    seek_draws(5, [&](const std::vector<uint32_t>& r) { return bits(r) == 4; });
    music_pattern_hit(music);
    EXPECT_EQ(values(music->pattern), hits_at({165375}, 1000));
    EXPECT_EQ(music->pattern->items[0], 1000);   // the wrapped part
    music_free(&music);
}

TEST(Music, BuildersDrawFiveOrSixValues)
{
    // These counts are what the 5 and 6 passed to seek_draws elsewhere rely on. A builder that
    // drew one value more or less would shift the known shapes of later patterns.
    Music* music = one_instrument_music();
    void (*five[])(Music*) = {music_pattern_hit, music_pattern_hit_fade};
    void (*six[])(Music*) = {music_pattern_spaced, music_pattern_beat, music_pattern_beat_fade};
    for (auto build : five) {
        // The generator keeps its last draw in value, so after the build it must equal the fifth
        // draw seen ahead of time; the sixth for the second group.
        const uint32_t after = peek_draws(5).back();
        build(music);
        EXPECT_EQ(music_random->value, after);
    }
    for (auto build : six) {
        const uint32_t after = peek_draws(6).back();
        build(music);
        EXPECT_EQ(music_random->value, after);
    }
    music_free(&music);
}

TEST(Music, TheInstrumentIsR1ModuloTheBank)
{
    Music* music = music_new();
    for (int32_t level : {10, 20, 30}) {
        Sample* s = sample_new();
        sample_resize(s, 100);
        for (int32_t i = 0; i < 100; ++i) s->items[i] = level;
        music_add_instrument(music, s);
    }
    for (int i = 0; i < 6; ++i) {
        // These draws come straight from peek_draws, so r1 is r[0] here, not r[1] as after
        // seek_draws.
        const std::vector<uint32_t> r = peek_draws(5);
        // Instruments were added with levels 10, 20 and 30, so the loudest sample names the one
        // chosen: r1 = 7 gives 7 % 3 = 1, the second instrument, level 20.
        const int32_t want = 10 * static_cast<int32_t>(r[0] % 3 + 1);
        music_pattern_hit(music);
        EXPECT_EQ(sample_max(music->pattern), want);
    }
    music_free(&music);
}

TEST(Music, BeatWithK3LaysEightQuarterLevelHits)
{
    Music* music = one_instrument_music();
    // The low two bits of r6 are k, which sets the number of hits and their level together: k = 3
    // gives eight hits, each at 1000 / 4 = 250.
    const std::vector<uint32_t> r = seek_draws(6, [](const std::vector<uint32_t>& d) { return (d[6] & 3) == 3; });
    music_pattern_beat(music);
    std::vector<int32_t> at;
    for (int m = 0; m < 8; ++m) at.push_back(offset_of(r) + m * 22050);
    EXPECT_EQ(values(music->pattern), hits_at(at, 250));
    music_free(&music);
}

TEST(Music, SpacedWithK0LaysFiveHitsAtSixths)
{
    Music* music = one_instrument_music(1001);
    const std::vector<uint32_t> r = seek_draws(6, [](const std::vector<uint32_t>& d) { return (d[6] & 3) == 0; });
    music_pattern_spaced(music);
    std::vector<int32_t> at;
    // Five hits split the loop into six parts of 29400, and no hit falls on the loop's own start
    // before the offset is added. k = 0 keeps the full level of 1001.
    for (int32_t a : {29400, 58800, 88200, 117600, 147000}) at.push_back(a + offset_of(r));
    EXPECT_EQ(values(music->pattern), hits_at(at, 1001));
    music_free(&music);
}

TEST(Music, SpacedLevelsFollowK)
{
    // 1 spaced hit at three quarters, 3 at a half, 7 at a quarter (rounded down).
    const int32_t hits[] = {5, 1, 3, 7};
    for (uint32_t k = 1; k < 4; ++k) {
        Music* music = one_instrument_music(1001, 1000);
        const std::vector<uint32_t> r =
            seek_draws(6, [&](const std::vector<uint32_t>& d) { return (d[6] & 3) == k; });
        music_pattern_spaced(music);
        const int32_t n = hits[k];
        std::vector<int32_t> at;
        // n hits sit at multiples of L / (n + 1): for k = 2 that is 44100, 88200 and 132300, plus
        // the drawn offset.
        for (int32_t m = 1; m <= n; ++m) at.push_back(m * (L / (n + 1)) + offset_of(r));
        // The product is taken before the shift: 3003 >> 2 = 750, 2002 >> 2 = 500 and 1001 >> 2 =
        // 250. Scaling by a rounded quarter first would give 500 but 750 only by luck of the
        // level.
        EXPECT_EQ(values(music->pattern), hits_at(at, 1001 * static_cast<int32_t>(4 - k) >> 2, 1000)) << k;
        music_free(&music);
    }
}

TEST(Music, FadingBuildersFadeTheWholePattern)
{
    Music* music = one_instrument_music(30000);
    // hit_fade: the hit at index 0 faded by the loop-long envelope, then shifted.
    const std::vector<uint32_t> r = seek_draws(5, [](const std::vector<uint32_t>&) { return true; });
    music_pattern_hit_fade(music);
    Sample* expect = sample_new();
    sample_resize(expect, L);
    for (int32_t i = 0; i < 20000; ++i) expect->items[i] = 30000;
    // The fade must come before the rotation. Its envelope spans the whole loop from index 0, so
    // rotating first would fade the hit by its place in the loop.
    sound_fade_out(expect);
    sample_rotate(expect, offset_of(r));
    EXPECT_EQ(values(music->pattern), values(expect));

    // beat_fade with 2 hits: add, fade, rotate by L/2, add, fade, rotate.
    const std::vector<uint32_t> b = seek_draws(6, [](const std::vector<uint32_t>& d) { return (d[6] & 3) == 1; });
    music_pattern_beat_fade(music);
    sample_clear(expect);
    Sample* hit = sample_new();
    sample_resize(hit, 20000);
    for (int32_t i = 0; i < 20000; ++i) hit->items[i] = 30000;
    // Each round fades the whole buffer, not just the new hit. The first hit stands at L / 2
    // during the second round and is faded again, so it ends up quieter than the second. The two
    // half-loop rotations add up to a full turn.
    for (int m = 0; m < 2; ++m) {
        sample_add(expect, hit);
        sound_fade_out(expect);
        sample_rotate(expect, L / 2);
    }
    // Two hits play at three quarters: multiply by 3, then shift right by 2. The order matters for
    // the rounding, and the offset is applied last.
    sample_scale(expect, 3);
    sample_shr(expect, 2);
    sample_rotate(expect, offset_of(b));
    EXPECT_EQ(values(music->pattern), values(expect));
    sample_free(&hit);
    sample_free(&expect);
    music_free(&music);
}

TEST(Music, MissingPartsDoNothing)
{
    music_tick(nullptr);
    music_blend(nullptr, 8);
    music_pattern_hit(nullptr);
    music_pattern_beat(nullptr);
    Music* music = music_new();
    // With no instruments the draw cannot be reduced modulo the bank size, which would divide by
    // zero, so the empty bank has to be caught first.
    music_pattern_spaced(music);   // empty bank: pattern cleared, nothing laid
    EXPECT_EQ(sample_max(music->mix), 0);
    music_free(&music);
}
