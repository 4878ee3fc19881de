// MUSIC: the loop and its pattern builders (see music.h).
//
// A pattern change is a handful of linear passes over the loop: clear, one
// add and one rotation per hit (plus a fade in the fading builders), the
// level shift, the final rotation and the three passes of the blend.
#include "audio/music.h"

#include <cstdlib>

#include "audio/sound.h"

Diagnostics music_diagnostics = {"MUSIC ERROR", false};

Random* music_random = nullptr;

Music* music_new()
{
    if (!music_random) {
        music_random = random_new();
        if (music_random) music_random->state_a = MUSIC_SEED;
    }
    Music* music = static_cast<Music*>(std::calloc(1, sizeof(Music)));
    if (!music) return nullptr;
    music->period = 300;
    music->mix = sample_new();
    music->instruments = list_new();
    sample_resize(music->mix, MUSIC_LOOP_LENGTH);
    if (!music->mix || music->mix->count != MUSIC_LOOP_LENGTH || !music->instruments) {
        music_free(&music);
        return nullptr;
    }
    return music;
}

void music_free(Music** music)
{
    if (!music || !*music) {
        diag_report(music_diagnostics);
        return;
    }
    Music* m = *music;
    if (m->mix) sample_free(&m->mix);
    if (m->pattern) sample_free(&m->pattern);
    if (m->instruments) {
        for (int32_t i = 0; i < m->instruments->count; ++i) {
            Sample* instrument = static_cast<Sample*>(list_get(m->instruments, i));
            if (instrument) sample_free(&instrument);
        }
        list_destroy(&m->instruments);
    }
    std::free(m);
    *music = nullptr;
}

void music_add_instrument(Music* music, Sample* instrument)
{
    if (!music || !music->instruments) return;
    list_push(music->instruments, instrument);
}

void music_tick(Music* music)
{
    if (music && music->mix && music->pattern) ++music->step;
}

void music_blend(Music* music, int32_t weight)
{
    if (!music || !music->mix || !music->pattern || weight <= 1) return;
    sample_scale(music->mix, weight - 1);
    sample_add(music->mix, music->pattern);
    sample_div(music->mix, weight);
}

// The draws of one pattern: r[1] .. r[5], and r[6] for the spaced and beat
// builders.
struct PatternDraws {
    uint32_t r[7];
    Sample* instrument;
    int32_t offset;   // the final shift, a multiple of L / 16
};

// The common first steps of every builder: a cleared pattern of the mix's
// length, the draws and the chosen instrument (null: give up).
static bool music_prepare(Music* music, bool sixth_draw, PatternDraws& d)
{
    if (!music || !music->mix || !music->instruments || !music_random) return false;
    const int32_t length = music->mix->count;
    if (music->pattern && music->pattern->count != length) sample_free(&music->pattern);
    if (!music->pattern) {
        music->pattern = sample_new();
        if (!music->pattern) return false;
        sample_resize(music->pattern, length);
        if (music->pattern->count != length) {
            sample_free(&music->pattern);
            return false;
        }
    }
    sample_clear(music->pattern);
    for (int i = 1; i <= (sixth_draw ? 6 : 5); ++i) d.r[i] = random_next(music_random);
    const uint32_t instruments = static_cast<uint32_t>(music->instruments->count);
    if (instruments == 0) return false;
    d.instrument = static_cast<Sample*>(list_get(music->instruments, static_cast<int32_t>(d.r[1] % instruments)));
    d.offset = static_cast<int32_t>((d.r[2] & 1) * (length >> 1) + (d.r[3] & 1) * (length >> 2) +
                                    (d.r[5] & 1) * (length >> 3) + (d.r[4] & 1) * (length >> 4));
    return d.instrument != nullptr;
}

void music_pattern_hit(Music* music)
{
    PatternDraws d{};
    if (!music_prepare(music, false, d)) return;
    sample_add(music->pattern, d.instrument);
    sample_rotate(music->pattern, d.offset);
}

void music_pattern_hit_fade(Music* music)
{
    PatternDraws d{};
    if (!music_prepare(music, false, d)) return;
    sample_add(music->pattern, d.instrument);
    sound_fade_out(music->pattern);
    sample_rotate(music->pattern, d.offset);
}

// n hits, each followed by a rotation by `spacing` (and a fade of the whole
// pattern first when asked), then the level (4 - k) / 4 and the final shift.
static void music_lay_hits(Music* music, const PatternDraws& d, int32_t hits, int32_t spacing,
                           bool fade)
{
    const int32_t k = static_cast<int32_t>(d.r[6] & 3);
    for (int32_t i = 0; i < hits; ++i) {
        sample_add(music->pattern, d.instrument);
        if (fade) sound_fade_out(music->pattern);
        sample_rotate(music->pattern, spacing);
    }
    sample_scale(music->pattern, 4 - k);
    sample_shr(music->pattern, 2);
    sample_rotate(music->pattern, d.offset);
}

void music_pattern_spaced(Music* music)
{
    PatternDraws d{};
    if (!music_prepare(music, true, d)) return;
    static constexpr int32_t hits[4] = {5, 1, 3, 7};
    const int32_t n = hits[d.r[6] & 3];
    music_lay_hits(music, d, n, music->pattern->count / (n + 1), false);
}

static void music_pattern_beats(Music* music, bool fade)
{
    PatternDraws d{};
    if (!music_prepare(music, true, d)) return;
    const int32_t n = 1 << (d.r[6] & 3);   // 1, 2, 4, 8
    music_lay_hits(music, d, n, music->pattern->count / n, fade);
}

void music_pattern_beat(Music* music) { music_pattern_beats(music, false); }

void music_pattern_beat_fade(Music* music) { music_pattern_beats(music, true); }
