// ALSASND: the ALSA PCM output (see alsasnd.h).
//
// The PCM is opened and kept non-blocking, so that neither the open nor a
// device that stops taking data can hold the frame loop: a write waits for
// room with snd_pcm_wait, bounded by the caller's limit. ALSA's own error
// messages are silenced; the one line of each outcome is ours.
#include "audio/alsasnd.h"

#include <cstdio>

#ifdef QUON_HAVE_ALSA

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

struct AlsaPcm {
    snd_pcm_t* handle;   // null once the device has gone
    char* name;          // a copy of the name it was opened by
    AlsaGranted granted;
    AlsaPcm* next;       // the open PCMs, closed at exit
};

static AlsaPcm* alsasnd_open_list = nullptr;

static void alsasnd_quiet(const char*, int, const char*, int, const char*, ...) {}

// Whatever the device still holds goes out (a file plugin writes its tail)
// when the program ends, Escape included.
static void alsasnd_close_all()
{
    while (alsasnd_open_list) {
        AlsaPcm* pcm = alsasnd_open_list;
        alsasnd_close(&pcm);
    }
}

bool alsasnd_built_in() { return true; }

// Asks for the demo's format and a buffer of four blocks in periods of one,
// and reads back what the device granted.
static int alsasnd_configure(snd_pcm_t* handle, int32_t block, AlsaGranted* granted)
{
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(block), buffer = 4 * period;
    unsigned int rate = 44100;
    int err;
    if ((err = snd_pcm_hw_params_any(handle, hw)) < 0 ||
        (err = snd_pcm_hw_params_set_access(handle, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (err = snd_pcm_hw_params_set_format(handle, hw, SND_PCM_FORMAT_S16_LE)) < 0 ||
        (err = snd_pcm_hw_params_set_channels(handle, hw, 1)) < 0 ||
        (err = snd_pcm_hw_params_set_rate(handle, hw, rate, 0)) < 0)
        return err;
    // Near, not exact: hardware grants what its DMA allows.
    int dir = 0;
    snd_pcm_hw_params_set_period_size_near(handle, hw, &period, &dir);
    snd_pcm_hw_params_set_buffer_size_near(handle, hw, &buffer);
    if ((err = snd_pcm_hw_params(handle, hw)) < 0) return err;
    snd_pcm_hw_params_get_rate(hw, &rate, &dir);
    snd_pcm_hw_params_get_period_size(hw, &period, &dir);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    unsigned int channels = 1;
    snd_pcm_hw_params_get_channels(hw, &channels);
    *granted = {static_cast<int32_t>(rate), static_cast<int32_t>(channels), static_cast<int32_t>(period),
                static_cast<int32_t>(buffer)};
    return 0;
}

AlsaPcm* alsasnd_open(const char* name, int32_t block)
{
    snd_lib_error_set_handler(alsasnd_quiet);
    snd_pcm_t* handle = nullptr;
    int err = snd_pcm_open(&handle, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        std::printf("Sound: no ALSA device %s (%s), running silent\n", name, snd_strerror(err));
        std::fflush(stdout);
        return nullptr;
    }
    AlsaGranted granted = {};
    if ((err = alsasnd_configure(handle, block, &granted)) < 0) {
        std::printf("Sound: ALSA device %s refused 44100 Hz mono S16_LE (%s), running silent\n", name,
                    snd_strerror(err));
        std::fflush(stdout);
        snd_pcm_close(handle);
        return nullptr;
    }
    AlsaPcm* pcm = static_cast<AlsaPcm*>(std::calloc(1, sizeof(AlsaPcm)));
    char* copy = strdup(name);
    if (!pcm || !copy) {
        std::free(pcm);
        std::free(copy);
        snd_pcm_close(handle);
        return nullptr;
    }
    *pcm = {handle, copy, granted, alsasnd_open_list};
    static bool at_exit = std::atexit(alsasnd_close_all) == 0;
    (void)at_exit;
    alsasnd_open_list = pcm;
    std::printf("Sound: ALSA device %s, rate=%d channels=%d period=%d buffer=%d frames (%.2f ms)\n", name,
                granted.rate, granted.channels, granted.period, granted.buffer,
                granted.rate > 0 ? 1000.0 * granted.buffer / granted.rate : 0.0);
    std::fflush(stdout);
    return pcm;
}

AlsaGranted alsasnd_granted(const AlsaPcm* pcm) { return pcm ? pcm->granted : AlsaGranted{}; }

const char* alsasnd_name(const AlsaPcm* pcm) { return pcm ? pcm->name : ""; }

bool alsasnd_lost(const AlsaPcm* pcm) { return !pcm || !pcm->handle; }

static void alsasnd_lose(AlsaPcm* pcm, int err)
{
    std::printf("Sound: ALSA device %s went away (%s), going on silently\n", pcm->name, snd_strerror(err));
    std::fflush(stdout);
    snd_pcm_close(pcm->handle);
    pcm->handle = nullptr;
}

int32_t alsasnd_write(AlsaPcm* pcm, const int16_t* samples, int32_t count, int32_t wait_ms)
{
    if (alsasnd_lost(pcm)) return 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    int32_t done = 0, recovered = 0;
    while (done < count) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm->handle, samples + done, static_cast<snd_pcm_uframes_t>(count - done));
        if (n > 0) {
            done += static_cast<int32_t>(n);
            continue;
        }
        if (n == 0 || n == -EAGAIN) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            const int ready = snd_pcm_wait(pcm->handle, static_cast<int>(left));
            if (ready >= 0) continue;   // room, or the limit: the next pass sees which
            n = ready;                  // an underrun or a suspend seen while waiting
        }
        // Underruns (the frame loop was late) and suspends come back quietly;
        // anything else means the device is gone.
        if (snd_pcm_recover(pcm->handle, static_cast<int>(n), 1) < 0) {
            alsasnd_lose(pcm, static_cast<int>(n));
            break;
        }
        if (++recovered > 2) break;   // one that keeps failing is dropped this time
    }
    return done;
}

void alsasnd_close(AlsaPcm** pcm)
{
    if (!pcm || !*pcm) return;
    for (AlsaPcm** at = &alsasnd_open_list; *at; at = &(*at)->next)
        if (*at == *pcm) {
            *at = (*pcm)->next;
            break;
        }
    if ((*pcm)->handle) snd_pcm_close((*pcm)->handle);
    std::free((*pcm)->name);
    std::free(*pcm);
    *pcm = nullptr;
}

#else   // built without ALSA

struct AlsaPcm {};

bool alsasnd_built_in() { return false; }

AlsaPcm* alsasnd_open(const char*, int32_t)
{
    std::printf("Sound: ALSA output not built in, running silent\n");
    std::fflush(stdout);
    return nullptr;
}

AlsaGranted alsasnd_granted(const AlsaPcm*) { return {}; }
const char* alsasnd_name(const AlsaPcm*) { return ""; }
int32_t alsasnd_write(AlsaPcm*, const int16_t*, int32_t, int32_t) { return 0; }
bool alsasnd_lost(const AlsaPcm*) { return true; }
void alsasnd_close(AlsaPcm** pcm)
{
    if (pcm) *pcm = nullptr;
}

#endif
