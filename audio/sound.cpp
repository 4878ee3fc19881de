// SOUND: raw waveforms for the instruments (see sound.h).
//
// The generators are written for start-up speed but each one produces
// exactly the samples of its plain rule: the sine steps an integer table
// index instead of the 17.15 phase (the phase is always a whole multiple of
// 32768) and copies whole periods, the square fills its runs in one go, and
// the fade keeps the last envelope so repeated fades of one length build it
// once.
#include "audio/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>


#define WIDE_LOOPS "audio/sound_loops.inc"
#include "base/wide_builds.h"

namespace {
constexpr WideTable<void(int32_t*, const int32_t*, int32_t)> fade_table = WIDE_TABLE(fade_items);
}  // namespace

Diagnostics sound_diagnostics = {"SOUND Error.", false};

Sample* sound_tone_table = nullptr;

static constexpr int32_t ONE_SECOND = 0x56220000;   // 44100 << 15
static constexpr int32_t QUARTER = SAMPLE_RATE / 4;

static bool sound_usable(const Sample* sample)
{
    if (sample && (sample->items || sample->count == 0)) return true;
    diag_report(sound_diagnostics);
    return false;
}

static void sound_build_tone_table()
{
    Sample* table = sample_new();
    if (!table) return;
    sample_resize(table, SAMPLE_RATE);
    if (table->count != SAMPLE_RATE) {
        sample_free(&table);
        return;
    }
    int32_t* t = table->items;
    for (int32_t i = 0; i <= QUARTER; ++i) {
        // 1.5707963705062866 is pi/2 rounded to single precision.
        const int32_t b = static_cast<int32_t>(std::sin(i * 1.5707963705062866 / QUARTER) * 32767);
        t[i] = b;
        t[2 * QUARTER - i] = b;
        t[2 * QUARTER + i] = -b;
        if (i >= 1) t[SAMPLE_RATE - i] = -b;
    }
    sound_tone_table = table;
}

void sound_sine(Sample* sample, int32_t frequency)
{
    if (!sound_usable(sample)) return;
    // Above 21436 Hz the signed 17.15 phase would overflow.
    if (frequency < 0 || frequency > 21436) {
        diag_report(sound_diagnostics);
        return;
    }
    if (!sound_tone_table) sound_build_tone_table();
    if (!sound_tone_table) return;
    const int32_t* table = sound_tone_table->items;
    int32_t* out = sample->items;
    // Element i is table[(i * f) mod 44100], which repeats after
    // 44100 / gcd(f, 44100) elements: step through one period, copy the rest.
    const int32_t period = SAMPLE_RATE / std::gcd(frequency, SAMPLE_RATE);
    const int32_t direct = std::min(sample->count, period);
    int32_t index = 0;   // phase >> 15
    for (int32_t i = 0; i < direct; ++i) {
        out[i] = table[index];
        index += frequency;
        if (index >= SAMPLE_RATE) index -= SAMPLE_RATE;
    }
    for (int32_t done = direct; done < sample->count;) {
        const int32_t n = std::min(done, sample->count - done);   // done is whole periods
        std::memcpy(out + done, out, static_cast<size_t>(n) * sizeof(int32_t));
        done += n;
    }
}

void sound_square(Sample* sample, int32_t frequency)
{
    if (!sound_usable(sample)) return;
    // count * 32768 must fit a signed 32-bit value.
    if (frequency < 1 || sample->count > 65535) {
        diag_report(sound_diagnostics);
        return;
    }
    const int32_t period = ONE_SECOND / frequency;
    const int32_t half = period / 2;
    const int32_t periods = (sample->count * 32768) / period;
    int32_t* out = sample->items;
    const int32_t count = sample->count;
    // Writes past the end are dropped, as sample_set would.
    auto fill = [&](int32_t from, int32_t to, int32_t value) {   // [from, to)
        to = std::min(to, count);
        if (from < to) std::fill(out + from, out + to, value);
    };
    for (int32_t k = 0; k < periods; ++k) {
        const int32_t phase = k * period;
        const int32_t j = phase >> 15, e = (phase + half) >> 15, next = (phase + period) >> 15;
        fill(j, e, 32767);
        fill(e, e + 1, 0);
        fill(e + 1, next - 1, -32768);
        const int32_t last = std::max(e + 1, next - 1);
        fill(last, last + 1, 0);
    }
}

void sound_noise(Sample* sample, int32_t rate)
{
    if (!sound_usable(sample)) return;
    if (rate < 0) {
        diag_report(sound_diagnostics);
        return;
    }
    int32_t value = (rand() & 0xFFFF) - 32768;
    int64_t acc = 22050;   // 64-bit: rates above 44100 drift it down for ever
    for (int32_t n = sample->count - 1; n >= 0; --n) {
        acc -= rate;
        if (acc < 0) {
            acc += SAMPLE_RATE;
            value = (rand() & 0xFFFF) - 32768;
        }
        sample->items[n] = value;
    }
}

// The last envelope built: a ramp of `count` elements from `start` to the
// other end of 0..32767.
static Sample* fade_envelope = nullptr;
static int32_t fade_envelope_start = 0;

static const Sample* sound_envelope(int32_t count, int32_t start)
{
    if (!fade_envelope) fade_envelope = sample_new();
    if (!fade_envelope) return nullptr;
    if (fade_envelope->count != count || fade_envelope_start != start) {
        sample_resize(fade_envelope, count);
        if (fade_envelope->count != count) return nullptr;
        sample_ramp(fade_envelope, 0, start, count - 1, 32767 - start);
        fade_envelope_start = start;
    }
    return fade_envelope;
}

// sample_mul by the envelope, then sample_shr by 15, in one pass.
static void sound_fade(Sample* sample, int32_t start)
{
    if (!sound_usable(sample) || sample->count == 0) return;
    const Sample* envelope = sound_envelope(sample->count, start);
    if (!envelope) {
        diag_report(sound_diagnostics);
        return;
    }
    fade_table.in_use()(sample->items, envelope->items, sample->count);
}

void sound_fade_out(Sample* sample) { sound_fade(sample, 32767); }

void sound_fade_in(Sample* sample) { sound_fade(sample, 0); }

// Gain walks 32768 over the Sample: an accumulator of 2^30 / count per
// element whose 15-bit carry moves the gain.
static void sound_fade_step(Sample* sample, bool rising)
{
    if (!sound_usable(sample) || sample->count == 0) return;
    const int32_t increment = (1 << 30) / sample->count;
    int32_t gain = rising ? 0 : 32768, acc = 0;
    for (int32_t i = 0; i < sample->count; ++i) {
        sample->items[i] = static_cast<int32_t>((int64_t{sample->items[i]} * gain) >> 15);
        acc += increment;
        gain += rising ? acc >> 15 : -(acc >> 15);
        acc &= 0x7FFF;
    }
}

void sound_fade_in_step(Sample* sample) { sound_fade_step(sample, true); }

void sound_fade_out_step(Sample* sample) { sound_fade_step(sample, false); }

void sound_smooth(const Sample* source, Sample* destination)
{
    if (!sound_usable(source) || !sound_usable(destination) || source->count != destination->count ||
        source == destination) {
        diag_report(sound_diagnostics);
        return;
    }
    const int32_t* x = source->items;
    for (int32_t i = 1; i + 1 < source->count; ++i)
        destination->items[i] = static_cast<int32_t>((int64_t{x[i - 1]} + 2 * int64_t{x[i]} + x[i + 1]) >> 2);
}
