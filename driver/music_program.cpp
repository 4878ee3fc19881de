// Nothing is stored: 120 instruments are built from sine, square and noise
// waves, in a fixed order whose noise depends on libc's rand() state at this
// point of the start-up.
#include "driver/music_program.h"

#include <initializer_list>

#include "audio/music.h"
#include "audio/sample.h"
#include "audio/sound.h"
#include "audio/xsnd.h"
#include "driver/demo.h"

// C1 .. B8, twelve equal-tempered semitones per octave; A4 = 440 at 45.
const int32_t NOTE_TABLE[NOTE_COUNT] = {
    32,   34,   36,   39,   41,   44,   46,   49,   52,   55,   58,   62,
    65,   69,   73,   78,   82,   87,   93,   98,   104,  110,  117,  123,
    131,  139,  147,  156,  165,  175,  185,  196,  208,  220,  233,  247,
    262,  277,  294,  311,  330,  349,  370,  392,  415,  440,  466,  494,
    523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  932,  988,
    1046, 1109, 1174, 1244, 1318, 1397, 1480, 1568, 1661, 1760, 1864, 1975,
    2093, 2217, 2349, 2489, 2637, 2793, 2960, 3135, 3322, 3520, 3729, 3951,
    4186, 4434, 4698, 4978, 5274, 5587, 5920, 6272, 6645, 7040, 7458, 7902,
};

static int32_t note(int32_t i) { return NOTE_TABLE[((i % NOTE_COUNT) + NOTE_COUNT) % NOTE_COUNT]; }

static Sample* new_voice(int32_t length)
{
    Sample* q = sample_new();
    sample_resize(q, length);
    return q;
}

static void fade(Sample* s, int times)
{
    for (int n = 0; n < times; ++n) sound_fade_out(s);
}

// Normalise, fade once more `times` times, and hand the instrument over.
static void finish(Sample* q, int32_t level, int times)
{
    sample_normalize(q, level);
    fade(q, times);
    music_add_instrument(music, q);
}

using Wave = void (*)(Sample*, int32_t);

// One layer of a recipe: the scratch voice p gets `wave` at `rate`, is
// shifted down and faded as asked, and is added into q.
static void layer(Sample* q, Sample* p, Wave wave, int32_t rate, int32_t shift = 0, int fades = 0)
{
    wave(p, rate);
    if (shift) sample_shr(p, shift);
    fade(p, fades);
    sample_add(q, p);
}

// A chord: the root and the notes at `offsets` semitones from it, summed.
static void add_chord(Sample* p, Wave wave, int32_t i, std::initializer_list<int32_t> offsets, int32_t length,
                      int32_t level)
{
    Sample* q = new_voice(length);
    wave(q, note(i));
    for (int32_t d : offsets) layer(q, p, wave, note(i + d));
    finish(q, level, 1);
}

void demo_make_music()
{
    music = music_new();
    if (!music) return;
    music->period = DEMO_MUSIC_PERIOD;
    // The scratch voice; the square waves below leave its tail as it was.
    Sample* p = sample_new();
    sample_resize(p, 22050);

    for (int32_t i = 0; i < 48; ++i) {   // organ tones
        Sample* q = new_voice(22050);
        sound_sine(q, note(i));
        layer(q, p, sound_sine, 2 * note(i), 1);
        layer(q, p, sound_sine, 4 * note(i), 2);
        finish(q, 32000 - 500 * i, 1);
    }

    sample_resize(p, 22050);
    for (int32_t i = 0; i < 12; ++i) {   // tone with noise
        Sample* q = new_voice(22050);
        sound_sine(q, note(i));
        fade(q, 1);
        layer(q, p, sound_noise, 8 * note(i), 0, 6);
        layer(q, p, sound_noise, 16 * note(i), 0, 6);
        finish(q, 22000 - 200 * i, 1);
    }

    for (int32_t i = 36; i < 48; ++i) {   // square drums
        Sample* q = new_voice(22050);
        sound_square(q, note(i));
        sample_shr(q, 2);
        fade(q, 1);
        layer(q, p, sound_noise, note(i) / 4, 4, 1);
        layer(q, p, sound_noise, note(i) / 2, 2, 1);
        layer(q, p, sound_noise, 4 * note(i), 0, 4);
        layer(q, p, sound_noise, 8 * note(i), 0, 5);
        finish(q, 17200 - 300 * (i - 36), 5);
    }

    sample_resize(p, 11025);
    for (int32_t i = 0; i < 12; ++i) {   // hi-hats: one recipe, fresh noise
        Sample* q = new_voice(11025);
        sound_square(q, 28160);
        fade(q, 5);
        layer(q, p, sound_noise, 44100, 0, 5);
        layer(q, p, sound_noise, 22050, 0, 5);
        sample_shr(q, 2);
        finish(q, 8000, 5);
    }

    sample_resize(p, 44100);
    for (int32_t i = 12; i < 24; ++i) {   // square tones
        Sample* q = new_voice(44100);
        sound_square(q, note(i));
        layer(q, p, sound_square, 2 * note(i));
        layer(q, p, sound_square, 4 * note(i));
        finish(q, 8800 - 200 * (i - 12), 1);
    }

    sample_resize(p, 88200);
    for (int32_t i = 36; i < 48; ++i) add_chord(p, sound_sine, i, {4, 7, -5, -8, -12}, 88200, 17600 - 400 * (i - 36));
    sample_resize(p, 44100);
    for (int32_t i = 48; i < 60; ++i) add_chord(p, sound_square, i, {5, 9, -3, -7, -12}, 44100, 8800 - 400 * (i - 48));
    sample_free(&p);
}

SoundBlock demo_music_tick()
{
    if (!music || !sound_device || display_settings.music_paused) return {nullptr, 0};
    music_tick(music);
    if (!sound_device->queue || sound_device->queue->count < 4) list_push(sound_device->queue, music->mix);
    xsnd_play(sound_device);
    return {sound_device->block, sound_device->last_block};
}

void demo_music_vary()
{
    if (sound_device) demo_music_vary_rule(music, demo_random);
}

void demo_music_vary_rule(Music* music, Random* random)
{
    if (!music || !random || music->period <= 0 || music->step % music->period != 0) return;
    switch (random_next(random) & 7) {
    case 0: music_pattern_hit(music); break;
    case 1: music_pattern_hit_fade(music); break;
    case 2: music_pattern_spaced(music); break;
    case 3: music_pattern_beat_fade(music); break;
    default: music_pattern_beat(music); break;
    }
    music_blend(music, 8);
}
