// ALSASND: the ALSA PCM output (see alsasnd.h), and the sound device's
// output table entry over it.
//
// The PCM is opened and kept non-blocking, so that neither the open nor a
// device that stops taking data can hold the frame loop: a write waits for
// room with snd_pcm_wait, bounded by the caller's limit. A plugin may still
// block inside the open or the settings (a file plugin opening a FIFO
// nobody reads): a timer's signal ends that wait after ALSASND_OPEN_MS. A
// device that takes blocks faster than it could play them (ALSA's null, a
// file plugin over it) is clocked like silence. A device that
// refuses the demo's format is opened again through ALSA's plug layer,
// which converts rate, channels and format. ALSA's own error messages are
// silenced; the one line of each outcome is ours.
#include "audio/alsasnd.h"

#include <cstdio>

#include "audio/xsnd_output.h"

#ifdef QUON_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

struct AlsaPcm {
    snd_pcm_t* handle;   // null while the device is away
    char* name;          // a copy of the name it was opened by
    AlsaGranted granted;
    AlsaPcm* next;       // the open PCMs, closed at exit
    int32_t block;       // frames a write
    bool converted;      // through the plug layer
    std::chrono::steady_clock::time_point lost_at;   // when it went away, or was last tried
    // How fast it takes blocks: frames taken since `paced_from`, and
    // whether it took more than it could have played.
    std::chrono::steady_clock::time_point paced_from;
    int64_t taken_since;
    bool runs_ahead;
};

static AlsaPcm* alsasnd_open_list = nullptr;

// The longest an open with its settings may take; longer, and the device
// is taken for absent.
constexpr int32_t ALSASND_OPEN_MS = 1000;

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
    // Playing starts with the first block queued, and a wait ends as soon as
    // a block fits, not when the buffer has drained.
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    const snd_pcm_uframes_t one = std::min<snd_pcm_uframes_t>(static_cast<snd_pcm_uframes_t>(block), buffer);
    if ((err = snd_pcm_sw_params_current(handle, sw)) < 0 ||
        (err = snd_pcm_sw_params_set_start_threshold(handle, sw, one)) < 0 ||
        (err = snd_pcm_sw_params_set_avail_min(handle, sw, one)) < 0 || (err = snd_pcm_sw_params(handle, sw)) < 0)
        return err;
    unsigned int channels = 1;
    snd_pcm_hw_params_get_channels(hw, &channels);
    *granted = {static_cast<int32_t>(rate), static_cast<int32_t>(channels), static_cast<int32_t>(period),
                static_cast<int32_t>(buffer)};
    return 0;
}

// `name` as the plug layer's slave: ALSA's own conversions in front of it.
// Empty when the name cannot be quoted.
static std::string alsasnd_plug_name(const char* name)
{
    if (std::strchr(name, '"')) return "";
    return std::string("plug:\"") + name + "\"";
}

// The wait of a blocking open or setting ends with the timer's signal: the
// system call returns EINTR, the plugin fails, and the device is taken for
// absent. The signal comes again every tenth of a second until the try is
// over, and only to this thread (the recorder's may run beside it).
struct AlsaDeadline {
    timer_t timer;
    struct sigaction before;
    std::chrono::steady_clock::time_point at;
    bool armed;
};

static void alsasnd_on_deadline(int) {}

static void alsasnd_arm(AlsaDeadline* d)
{
    d->at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ALSASND_OPEN_MS);
    d->armed = false;
    struct sigaction action = {};
    action.sa_handler = alsasnd_on_deadline;   // no SA_RESTART: the blocked call returns
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, &d->before) != 0) return;
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &d->timer) != 0) {
        sigaction(SIGALRM, &d->before, nullptr);
        return;
    }
    struct itimerspec when = {};
    when.it_value.tv_sec = ALSASND_OPEN_MS / 1000;
    when.it_value.tv_nsec = (ALSASND_OPEN_MS % 1000) * 1000000L;
    when.it_interval.tv_nsec = 100000000L;
    timer_settime(d->timer, 0, &when, nullptr);
    d->armed = true;
}

static void alsasnd_disarm(AlsaDeadline* d)
{
    if (!d->armed) return;
    timer_delete(d->timer);
    sigaction(SIGALRM, &d->before, nullptr);
    d->armed = false;
}

static bool alsasnd_past(const AlsaDeadline* d) { return std::chrono::steady_clock::now() >= d->at; }

// Opens `name` and asks for the demo's format; when the device refuses it,
// opens it again through the plug layer. 0, or the error (of the open when
// the device is not there, of the settings when it refused them);
// *refused says which.
static int alsasnd_try_now(AlsaPcm* pcm, bool* refused, const AlsaDeadline* deadline)
{
    *refused = false;
    snd_pcm_t* handle = nullptr;
    int err = snd_pcm_open(&handle, pcm->name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) return err;
    if ((err = alsasnd_configure(handle, pcm->block, &pcm->granted)) == 0) {
        pcm->handle = handle;
        pcm->converted = false;
        return 0;
    }
    snd_pcm_close(handle);
    if (alsasnd_past(deadline)) return -ETIMEDOUT;
    *refused = true;
    const std::string plug = alsasnd_plug_name(pcm->name);
    if (plug.empty() || snd_pcm_open(&handle, plug.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return err;
    if (alsasnd_configure(handle, pcm->block, &pcm->granted) < 0) {
        snd_pcm_close(handle);
        if (alsasnd_past(deadline)) *refused = false;
        return alsasnd_past(deadline) ? -ETIMEDOUT : err;
    }
    pcm->handle = handle;
    pcm->converted = true;
    return 0;
}

// The same, in at most ALSASND_OPEN_MS: -ETIMEDOUT when it took longer.
static int alsasnd_try(AlsaPcm* pcm, bool* refused)
{
    AlsaDeadline deadline = {};
    alsasnd_arm(&deadline);
    int err = alsasnd_try_now(pcm, refused, &deadline);
    if (alsasnd_past(&deadline)) {
        // A plugin may take the interrupted call for a passing fault and
        // open anyway (a file plugin without its file): not a device.
        if (err == 0) snd_pcm_close(pcm->handle);
        pcm->handle = nullptr;
        *refused = false;
        err = -ETIMEDOUT;
    }
    alsasnd_disarm(&deadline);
    pcm->taken_since = 0;
    pcm->runs_ahead = false;
    return err;
}

// What the device granted, after `how`.
static void alsasnd_say_granted(const AlsaPcm* pcm, const char* how)
{
    const AlsaGranted& g = pcm->granted;
    std::printf("Sound: ALSA device %s%s%s, rate=%d channels=%d period=%d buffer=%d frames (%.2f ms)\n", pcm->name,
                how, pcm->converted ? " (through ALSA's plug layer: it refused 44100 Hz mono S16_LE)" : "",
                g.rate, g.channels, g.period, g.buffer, g.rate > 0 ? 1000.0 * g.buffer / g.rate : 0.0);
    std::fflush(stdout);
}

AlsaPcm* alsasnd_open(const char* name, int32_t block)
{
    snd_lib_error_set_handler(alsasnd_quiet);
    AlsaPcm* pcm = static_cast<AlsaPcm*>(std::calloc(1, sizeof(AlsaPcm)));
    char* copy = strdup(name);
    if (!pcm || !copy) {
        std::free(pcm);
        std::free(copy);
        return nullptr;
    }
    pcm->name = copy;
    pcm->block = block;
    bool refused = false;
    const int err = alsasnd_try(pcm, &refused);
    if (err < 0) {
        if (refused)
            std::printf("Sound: ALSA device %s refused 44100 Hz mono S16_LE (%s), running silent\n", name,
                        snd_strerror(err));
        else if (err == -ETIMEDOUT)
            std::printf("Sound: ALSA device %s did not open within %.1f s, running silent\n", name,
                        ALSASND_OPEN_MS / 1000.0);
        else
            std::printf("Sound: no ALSA device %s (%s), running silent\n", name, snd_strerror(err));
        std::fflush(stdout);
        std::free(copy);
        std::free(pcm);
        return nullptr;
    }
    static bool at_exit = std::atexit(alsasnd_close_all) == 0;
    (void)at_exit;
    pcm->next = alsasnd_open_list;
    alsasnd_open_list = pcm;
    alsasnd_say_granted(pcm, "");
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
    pcm->lost_at = std::chrono::steady_clock::now();
}

// A device that went away (a headset pulled out) is looked for again every
// ALSASND_RETRY_MS, so that one plugged back in plays again.
static bool alsasnd_back(AlsaPcm* pcm)
{
    if (!pcm || pcm->handle || !pcm->name) return pcm && pcm->handle;
    const auto now = std::chrono::steady_clock::now();
    if (now - pcm->lost_at < std::chrono::milliseconds(ALSASND_RETRY_MS)) return false;
    pcm->lost_at = now;
    bool refused = false;
    if (alsasnd_try(pcm, &refused) < 0) return false;
    alsasnd_say_granted(pcm, " is back");
    return true;
}

int32_t alsasnd_write(AlsaPcm* pcm, const int16_t* samples, int32_t count, int32_t wait_ms)
{
    if (!alsasnd_back(pcm)) return 0;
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

// True once the device took more than it could have played since the
// pace was last looked at (its buffer, and a quarter of a second of jitter,
// beside the time gone by). Looked at anew every ten seconds, so that a
// card whose clock runs a little fast is never taken for one.
static bool alsasnd_runs_ahead(AlsaPcm* pcm, int32_t taken)
{
    if (!pcm || !pcm->handle || taken <= 0) return false;
    if (pcm->runs_ahead) return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const int64_t rate = std::max(pcm->granted.rate, 1);
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now - pcm->paced_from).count();
    const int64_t played = us * rate / 1000000;
    if (pcm->taken_since == 0 || us > 10000000 || played > pcm->taken_since) {   // anew, or it ran dry
        pcm->paced_from = now;
        pcm->taken_since = taken;
        return false;
    }
    pcm->taken_since += taken;
    pcm->runs_ahead = pcm->taken_since - played > pcm->granted.buffer + rate / 4;
    return pcm->runs_ahead;
}

bool alsasnd_wait_room(AlsaPcm* pcm, int32_t count, int32_t wait_ms)
{
    if (!pcm || !pcm->handle) return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm->handle);
        // An underrun or a suspend: the write recovers it, and there is room then.
        if (avail < 0 || avail >= count) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (snd_pcm_wait(pcm->handle, static_cast<int>(left)) < 0) return true;
    }
}

int64_t alsasnd_room_in_us(AlsaPcm* pcm, int32_t count)
{
    if (!pcm || !pcm->handle || pcm->granted.rate <= 0) return 0;
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm->handle);
    if (avail < 0 || avail >= count) return 0;
    return (count - avail) * int64_t{1000000} / pcm->granted.rate;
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

static bool alsasnd_runs_ahead(AlsaPcm*, int32_t) { return false; }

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
bool alsasnd_wait_room(AlsaPcm*, int32_t, int32_t) { return true; }
int64_t alsasnd_room_in_us(AlsaPcm*, int32_t) { return 0; }
bool alsasnd_lost(const AlsaPcm*) { return true; }
void alsasnd_close(AlsaPcm** pcm)
{
    if (pcm) *pcm = nullptr;
}

#endif

// The sound device's ALSA output: the blocks go to the PCM; a device that
// makes no room in time is stalled, one that has gone leaves its blocks to
// the front's clock until it is back.
// The host waited for the room before the frame (alsa_output_wait_room), so
// the write itself does not wait.
static int32_t alsa_output_write(SoundDevice* device, const int16_t* samples, int32_t count)
{
    const int32_t taken = alsasnd_write(device->alsa, samples, count, 0);
    device->stalled = taken < count && !alsasnd_lost(device->alsa) ? 1 : 0;
    // Taken faster than it plays: the clock keeps the pace, and the host waits by it.
    if (alsasnd_runs_ahead(device->alsa, taken)) {
        xsnd_clock_take(device, taken);
        device->on_clock = true;
    }
    return taken;
}

static bool alsa_output_wait_room(SoundDevice* device, int32_t count, int32_t wait_ms)
{
    return alsasnd_wait_room(device->alsa, count, wait_ms);
}

static int64_t alsa_output_room_in(const SoundDevice* device, int32_t count)
{
    return alsasnd_room_in_us(device->alsa, count);
}

static void alsa_output_close(SoundDevice* device) { alsasnd_close(&device->alsa); }

const SoundOutput XSND_ALSA_OUTPUT = {"alsa", alsa_output_write, alsa_output_wait_room, alsa_output_room_in,
                                      alsa_output_close};

SoundDevice* xsnd_open_alsa(const char* name)
{
    SoundDevice* device = xsnd_new_record(&XSND_ALSA_OUTPUT);
    if (!device) return nullptr;
    device->alsa = alsasnd_open(name, XSND_BLOCK_LENGTH);
    device->path = alsasnd_name(device->alsa);
    if (!device->alsa) return device;
    const AlsaGranted granted = alsasnd_granted(device->alsa);
    device->rate = granted.rate;
    device->stereo = granted.channels - 1;
    device->device_block_size = granted.period * 2;
    xsnd_configure(device);
    return device;
}
