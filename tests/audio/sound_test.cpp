// Waveform synthesis: the tone table, the sine, the square's whole periods
// and untouched tail, noise from libc's rand(), and the fades. The fast
// generators are held against the plain rules written out here.
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/diag_capture.h"
#include "base/wide_support.h"

namespace {

// Owns one Sample for the length of a scope, so a failed ASSERT that returns early still frees it.
// The conversion to Sample* lets it go straight into the sound calls. Pass it by reference or
// through that conversion: a copied Owned would free the same Sample twice.
struct Owned {
    Sample* s;
    explicit Owned(int32_t count, int32_t fill = 0) : s(sample_new())
    {
        sample_resize(s, count);
        for (int32_t i = 0; i < count; ++i) s->items[i] = fill;
    }
    ~Owned() { sample_free(&s); }
    operator Sample*() const { return s; }
    Sample* operator->() const { return s; }
};

std::vector<int32_t> values(const Sample* s) { return {s->items, s->items + s->count}; }

// The sine with its signed 17.15 phase, step by step.
void plain_sine(Sample* s, int32_t f)
{
    // The upper bits of the phase are the table index and the low 15 its fraction. A step of f <<
    // 15 moves f entries per sample, so the 44100 entries pass f times a second at 44100 Hz.
    const int32_t step = f << 15;
    int32_t phase = 0;
    for (int32_t i = 0; i < s->count; ++i) {
        s->items[i] = sound_tone_table->items[phase >> 15];
        phase += step;
        // 0x56220000 is 44100 << 15, one full turn of the table. One subtraction is enough, as the
        // accepted frequencies step by less than a turn.
        if (phase > 0x5621FFFF) phase -= 0x56220000;
    }
}

// The square through sample_set, period by period.
void plain_square(Sample* s, int32_t f)
{
    // At 100 Hz the period is 14450688, or 441 samples, and half is 220.5. The first period has j
    // = 0, e = 220 and next = 441: high at 0 to 219, zero at 220, low at 221 to 439, zero at 440.
    const int32_t period = 0x56220000 / f, half = period / 2;
    // The division drops a partial last period, which leaves the tail unwritten. The product fits
    // 32 bits only up to a count of 65535.
    const int32_t periods = (s->count * 32768) / period;
    for (int32_t k = 0; k < periods; ++k) {
        const int32_t phase = k * period;
        const int32_t j = phase >> 15, e = (phase + half) >> 15, next = (phase + period) >> 15;
        for (int32_t i = j; i < e; ++i) sample_set(s, i, 32767);
        sample_set(s, e, 0);
        for (int32_t i = e + 1; i <= next - 2; ++i) sample_set(s, i, -32768);
        // The max keeps this zero behind the one at e when a period is very short. At 28160 Hz the
        // first period has e = 0 and next = 1, so next - 1 would fall back onto index 0.
        sample_set(s, std::max(e + 1, next - 1), 0);
    }
}

// The fade as written: a temporary ramp, sample_mul, sample_shr by 15.
void plain_fade_out(Sample* s)
{
    Sample* ramp = sample_new();
    sample_resize(ramp, s->count);
    // The ramp aims from 32767 at the first index to 0 at the last, but its rounding can leave the
    // last value just above zero: over 11025 samples it ends at 1.
    sample_ramp(ramp, 0, 32767, s->count - 1, 0);
    sample_mul(s, ramp);
    sample_shr(s, 15);
    sample_free(&ramp);
}

}  // namespace

TEST(Sound, ToneTableIsAMirroredQuarterWave)
{
    Owned s(4);
    // The table is read only after a sine call, which makes sure it has been built.
    sound_sine(s, 1);
    ASSERT_NE(sound_tone_table, nullptr);
    const Sample* table = sound_tone_table;
    ASSERT_EQ(table->count, 44100);
    EXPECT_EQ(table->items[0], 0);
    EXPECT_EQ(table->items[22050], 0);
    EXPECT_EQ(table->items[11025], 32766);   // sin of pi/2 in single precision is just under 1
    EXPECT_EQ(table->items[33075], -32766);
    for (int32_t i = 0; i <= 11025; ++i) {
        // The constant is pi/2 rounded to single precision. The cast cuts toward zero, so a
        // product a hair under 32767 becomes 32766.
        const int32_t b = static_cast<int32_t>(std::sin(i * 1.5707963705062866 / 11025) * 32767);
        ASSERT_EQ(table->items[i], b) << i;
        ASSERT_EQ(table->items[22050 - i], b) << i;
        ASSERT_EQ(table->items[22050 + i], -b) << i;
        // For i = 0 the mirrored index would be 44100, one past the end of the table.
        if (i >= 1) {
            ASSERT_EQ(table->items[44100 - i], -b) << i;
        }
    }
    const Sample* built = sound_tone_table;
    sound_sine(s, 440);
    EXPECT_EQ(sound_tone_table, built);   // built once
}

TEST(Sound, SineZeroAndQuarterRate)
{
    Owned s(9, 5);
    sound_sine(s, 0);
    EXPECT_EQ(values(s), std::vector<int32_t>(9, 0));
    // A quarter of the sample rate steps 11025 entries at a time, so every fourth sample wraps
    // back to index 0.
    sound_sine(s, 11025);
    const int32_t* t = sound_tone_table->items;
    EXPECT_EQ(values(s), (std::vector<int32_t>{t[0], t[11025], t[22050], t[33075], t[0], t[11025], t[22050],
                                               t[33075], t[0]}));
}

TEST(Sound, SineMatchesThePhaseRule)
{
    // Counts that are and are not whole periods of the tone.
    for (int32_t count : {7, 2205, 50001, 88200}) {
        Owned fast(count), plain(count);
        for (int32_t f : {0, 1, 32, 262, 440, 1976, 7902, 11025, 21436}) {
            sound_sine(fast, f);
            plain_sine(plain, f);
            ASSERT_EQ(values(fast), values(plain)) << count << " " << f;
        }
    }
}

TEST(Sound, SineOutsideItsRangeIsRefused)
{
    Owned s(4, 3);
    DiagCapture capture(sound_diagnostics);
    // 21437 is the first frequency the phase arithmetic cannot hold: from the last index, 44099 +
    // 21437 = 65536, and 65536 << 15 is 2^31. With 21436 the sum is 65535, which still fits.
    sound_sine(s, 21437);
    sound_sine(s, -1);
    EXPECT_EQ(capture.output(), "SOUND Error.\nSOUND Error.\n");
    EXPECT_EQ(values(s), std::vector<int32_t>(4, 3));
}

TEST(Sound, SquareOf100HzWritesWholePeriods)
{
    Owned s(44100, 7);
    sound_square(s, 100);
    EXPECT_EQ(s->items[0], 32767);
    EXPECT_EQ(s->items[219], 32767);
    EXPECT_EQ(s->items[220], 0);
    EXPECT_EQ(s->items[221], -32768);
    EXPECT_EQ(s->items[439], -32768);
    EXPECT_EQ(s->items[440], 0);
    EXPECT_EQ(s->items[441], 32767);
    int zeros = 0;
    for (int32_t v : values(s)) zeros += v == 0;
    EXPECT_EQ(zeros, 200);   // two per period, 100 periods
}

TEST(Sound, SquareMatchesThePlainRuleAndKeepsTheTail)
{
    // 65535 is the longest count whose product with 32768 fits. At 300 samples the three lowest
    // tones have no whole period, so both sides must keep their fill.
    for (int32_t count : {11025, 22050, 44100, 65535, 300})
        for (int32_t f : {32, 62, 123, 262, 441, 988, 1975, 7902, 22050, 28160}) {
            Owned fast(count), plain(count);
            // Each index gets its own value, so a tail that was overwritten or shifted shows up in
            // the comparison.
            for (int32_t i = 0; i < count; ++i) fast->items[i] = plain->items[i] = i * 3 - 5;
            sound_square(fast, f);
            plain_square(plain, f);
            ASSERT_EQ(values(fast), values(plain)) << count << " " << f;
        }
    // 123 Hz over 22050: the tail after the last whole period is untouched.
    Owned s(22050, 7);
    sound_square(s, 123);
    // Here the period is 11748526, 61 of them fit, and the tail starts at index 21870. The sample
    // just before it is the last period's closing zero, hence not 7.
    const int32_t period = 0x56220000 / 123, periods = (22050 * 32768) / period;
    const int32_t tail = (periods * period) >> 15;
    ASSERT_LT(tail, 22050);
    for (int32_t i = tail; i < 22050; ++i) ASSERT_EQ(s->items[i], 7) << i;
    EXPECT_NE(s->items[tail - 1], 7);
}

TEST(Sound, SquareShorterThanAPeriodOrTooLong)
{
    Owned shorter(300, 7);
    sound_square(shorter, 32);   // one period is 1378 samples
    EXPECT_EQ(values(shorter), std::vector<int32_t>(300, 7));
    Owned too_long(65536, 7);
    sound_square(too_long, 100);   // count * 32768 would overflow
    EXPECT_EQ(too_long->items[0], 7);
}

TEST(Sound, NoiseFromTheEndWithRand)
{
    for (int32_t rate : {0, 1, 131, 2096, 44100, 60000}) {
        Owned s(5000);
        // Seeding again before each side gives both the same draws, so the number and order of
        // rand() calls are tested along with the values.
        srand(4242);
        sound_noise(s, rate);
        // The rule written out, over the same rand() sequence.
        srand(4242);
        std::vector<int32_t> expect(5000);
        int32_t v = (rand() & 0xFFFF) - 32768;
        // Starting at half of 44100 puts the first redraw half an interval in: at rate 131 the
        // 169th element from the end is the first to change. From 44100 upward every element
        // redraws, and the value drawn before the loop is never stored.
        int64_t acc = 22050;
        for (int32_t n = 4999; n >= 0; --n) {
            acc -= rate;
            if (acc < 0) {
                acc += 44100;
                v = (rand() & 0xFFFF) - 32768;
            }
            expect[static_cast<size_t>(n)] = v;
        }
        ASSERT_EQ(values(s), expect) << rate;
    }
    Owned held(5000);
    sound_noise(held, 0);
    EXPECT_EQ(values(held), std::vector<int32_t>(5000, held->items[0]));
    // At 22050 the last index holds the first draw, then every second
    // element takes a fresh one.
    Owned half(6);
    srand(1);
    const int32_t first = (rand() & 0xFFFF) - 32768, second = (rand() & 0xFFFF) - 32768;
    srand(1);
    // The accumulator goes 22050, 0, then -22050, which redraws and returns it to 22050. Zero
    // itself does not redraw, so index 5 keeps the first draw and index 3 repeats the second.
    sound_noise(half, 22050);
    EXPECT_EQ(half->items[5], first);
    EXPECT_EQ(half->items[4], second);
    EXPECT_EQ(half->items[3], second);
}

// The fade loop runs in every wide build.
class SoundEachBuild : public EachWideBuild {};

TEST_P(SoundEachBuild, FadeOutOfAConstant)
{
    Owned s(22050, 32767);
    sound_fade_out(s);
    EXPECT_EQ(s->items[0], 32766);   // 32767 * 32767 >> 15
    EXPECT_EQ(s->items[22049], 0);
    // The 11025 envelope ends 7, 4, 1: full scale times those, shifted.
    Owned t(11025, 32768);
    sound_fade_out(t);
    EXPECT_EQ(t->items[11022], 7);
    EXPECT_EQ(t->items[11023], 4);
    EXPECT_EQ(t->items[11024], 1);
}

TEST_P(SoundEachBuild, FadeOutMatchesTheTemporaryRampRule)
{
    for (int32_t count : {1, 2, 11025, 22050, 32768, 32769, 88200, 176400}) {
        Owned fast(count), plain(count);
        // The unsigned product wraps without undefined behaviour and scatters the inputs over the
        // whole 32-bit range, negative values included.
        for (int32_t i = 0; i < count; ++i)
            fast->items[i] = plain->items[i] = static_cast<int32_t>(static_cast<uint32_t>(i) * 2654435761u);
        for (int pass = 0; pass < 3; ++pass) {   // repeated fades reuse the envelope
            sound_fade_out(fast);
            plain_fade_out(plain);
            ASSERT_EQ(values(fast), values(plain)) << count << " pass " << pass;
        }
    }
}

TEST_P(SoundEachBuild, FadeInAndStepFades)
{
    // Full scale through the rising envelope gives the envelope itself.
    Owned in(1000, 32768), ramp(1000);
    sound_fade_in(in);
    // A sample of 32768 times a gain, shifted right by 15, is that gain again, so the faded
    // constant can be compared with a bare ramp.
    sample_ramp(ramp, 0, 0, 999, 32767);
    EXPECT_EQ(values(in), values(ramp));
    EXPECT_EQ(in->items[0], 0);

    Owned up(4, 1000), down(4, 1000);
    sound_fade_in_step(up);   // gain 0, 8192, 16384, 24576
    // The gain moves by 32768 / count per sample, not count - 1, so neither step fade reaches its
    // far end: 1000 * 24576 >> 15 = 750 going up, and 250 is the last value going down.
    EXPECT_EQ(values(up), (std::vector<int32_t>{0, 250, 500, 750}));
    sound_fade_out_step(down);
    EXPECT_EQ(values(down), (std::vector<int32_t>{1000, 750, 500, 250}));
}

TEST(Sound, SmoothKeepsTheEnds)
{
    Owned src(5), dst(5, 9);
    const int32_t x[] = {4, 8, 0, 8, 4};
    for (int i = 0; i < 5; ++i) src->items[i] = x[i];
    sound_smooth(src, dst);
    // The inner values fit weights of 1, 2, 1 over 4: (4 + 2 * 8 + 0) / 4 = 5 and (8 + 0 + 8) / 4
    // = 4. The 9s show that the ends of dst are not written.
    EXPECT_EQ(values(dst), (std::vector<int32_t>{9, 5, 4, 5, 9}));
}

TEST(Sound, NullIsRefused)
{
    DiagCapture capture(sound_diagnostics);
    sound_sine(nullptr, 1);
    sound_square(nullptr, 1);
    sound_noise(nullptr, 1);
    sound_fade_out(nullptr);
    EXPECT_EQ(capture.output(), "SOUND Error.\nSOUND Error.\nSOUND Error.\nSOUND Error.\n");
}

// The TEST_P bodies above run only through this instantiation.
INSTANTIATE_EACH_WIDE_BUILD(SoundEachBuild);
