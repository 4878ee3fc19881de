// XSND: the sound device's front (see xsnd.h): the record, the queue walk
// into the block, and the clock of a device that is not there. Where a
// block goes is the output's (xsnd_output.h); this unit includes no
// device's headers.
#include "audio/xsnd.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/sample.h"
#include "audio/xsnd_output.h"

static_assert(std::endian::native == std::endian::little,
              "the block is written as it lies in memory: 16-bit little-endian");

Diagnostics xsnd_diagnostics = {"XSND error", false};

static void xsnd_error(const char* step) { diag_report(xsnd_diagnostics, step); }

SoundDevice* xsnd_new_record(const SoundOutput* output)
{
    SoundDevice* device = static_cast<SoundDevice*>(std::calloc(1, sizeof(SoundDevice)));
    if (!device) {
        xsnd_error("Memory alloc.");
        return nullptr;
    }
    device->rate = SAMPLE_RATE;
    device->sample_size = 16;
    device->stereo = 0;
    device->sign = 's';
    device->byte_order = 'l';
    device->queue = list_new();
    device->path = "/dev/dsp";
    device->descriptor = -1;
    device->output = output;
    return device;
}

void xsnd_configure(SoundDevice* device)
{
    device->block_length = XSND_BLOCK_LENGTH;
    if (!device->block) device->block = static_cast<int16_t*>(std::calloc(XSND_BLOCK_LENGTH, sizeof(int16_t)));
    if (!device->block) device->block_length = 0;
}

bool xsnd_has_output(const SoundDevice* device)
{
    return device && device->output != &XSND_SILENT_OUTPUT && device->block_length > 0;
}

namespace {

int64_t xsnd_monotonic_us()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void xsnd_usleep(int32_t microseconds)
{
    if (microseconds > 0) usleep(static_cast<useconds_t>(microseconds));
}

int64_t (*xsnd_now)() = xsnd_monotonic_us;
void (*xsnd_sleeper)(int32_t) = xsnd_usleep;

}  // namespace

void xsnd_set_clock(int64_t (*now)(), void (*sleeper)(int32_t))
{
    xsnd_now = now ? now : xsnd_monotonic_us;
    xsnd_sleeper = sleeper ? sleeper : xsnd_usleep;
}

// The device the clock stands for plays `rate` samples a second from its
// buffer. A block fits once the buffer has room for it; when the frame loop
// kept none coming (a pause, the opening's start) the device ran dry and
// starts again from now, as a card's underrun does.
namespace {

int64_t clock_rate(const SoundDevice* device) { return device->rate > 0 ? device->rate : SAMPLE_RATE; }

// Microseconds on the clock's time source until `count` more samples fit
// (0 when they do, or the clock stands).
int64_t clock_fits_in(const SoundDevice* device, int32_t count, int64_t now)
{
    const SoundClock& clock = device->clock;
    if (!clock.running) return 0;
    const int64_t rate = clock_rate(device);
    const int64_t played = (now - clock.origin) * rate / 1000000;
    if (played > clock.taken) return 0;   // ran dry: it starts again at once
    const int64_t fits_at = clock.taken + count - XSND_CLOCK_BUFFER;   // samples played when it fits
    if (fits_at <= 0 || played >= fits_at) return 0;
    return clock.origin + fits_at * 1000000 / rate - now;
}

}  // namespace

void xsnd_clock_take(SoundDevice* device, int32_t count)
{
    SoundClock& clock = device->clock;
    const int64_t rate = clock_rate(device);
    const int64_t now = xsnd_now();
    if (!clock.running || (now - clock.origin) * rate / 1000000 > clock.taken) {
        clock.origin = now;
        clock.taken = 0;
        clock.running = true;
    }
    // Taken before it fits (the host waited less, or a time source that
    // stands): the clock moves with it rather than run ever further ahead.
    if (clock_fits_in(device, count, now) > 0)
        clock.origin = now - (clock.taken + count - XSND_CLOCK_BUFFER) * 1000000 / rate;
    clock.taken += count;
}

void xsnd_clock_wait(SoundDevice* device, int32_t count)
{
    const int64_t wait = clock_fits_in(device, count, xsnd_now());
    if (wait > 0) xsnd_sleeper(static_cast<int32_t>(wait < 1000000 ? wait : 1000000));
}

int64_t xsnd_clock_room_in(const SoundDevice* device, int32_t count) { return clock_fits_in(device, count, xsnd_now()); }

// Narrows n elements from `from` into the block at `at`, keeping the low
// 16 bits of each.
static void xsnd_fill(SoundDevice* device, int32_t at, const Sample* from, int32_t start, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        device->block[at + i] = static_cast<int16_t>(static_cast<uint16_t>(from->items[start + i]));
}

// Takes the queue's head as current; returns it, or null when the queue is
// missing (it is made then), empty or holds a null.
static Sample* xsnd_head(SoundDevice* device)
{
    if (!device->queue) {
        device->queue = list_new();
        return nullptr;
    }
    if (device->queue->count == 0) return nullptr;
    device->current = static_cast<Sample*>(list_get(device->queue, 0));
    return device->current;
}

// The part of the current Sample still to play, at most the block length.
static int32_t xsnd_remaining(const SoundDevice* device)
{
    const int32_t left = device->current->count - device->position;
    return left < 0 ? 0 : left;
}

static int32_t xsnd_gain_db = 0;

static bool xsnd_silenced = false;

void xsnd_set_gain(int32_t gain_db) { xsnd_gain_db = gain_db; }
int32_t xsnd_gain() { return xsnd_gain_db; }
void xsnd_set_muted(bool muted) { xsnd_silenced = muted; }
bool xsnd_muted() { return xsnd_silenced; }

// The output takes the block; what a device that has gone did not take,
// the clock takes, so the frame loop keeps a device's pace. A stalled
// device's blocks are dropped at once.
static void xsnd_write(SoundDevice* device, int32_t samples)
{
    if (samples <= 0 || !device->block) return;
    // The same level for the device and for whoever takes the block on.
    xsnd_apply_gain(device->block, samples, xsnd_gain_db);
    if (xsnd_silenced) std::memset(device->block, 0, static_cast<size_t>(samples) * sizeof device->block[0]);
    // What the music sent, whether the output takes it, drops it or is silent.
    device->last_block = samples;
    // An output that keeps its pace by the clock says so in its write
    // (silence at a device's pace, a device faster than real time).
    device->on_clock = false;
    const int32_t taken = device->output->write(device, device->block, samples);
    device->total += taken;
    if (taken < samples && !device->stalled) {
        xsnd_clock_take(device, samples - taken);
        device->on_clock = true;
    }
}

void xsnd_wait_room(SoundDevice* device)
{
    if (!device || device->block_length <= 0) return;
    if (device->on_clock) return xsnd_clock_wait(device, device->block_length);
    if (device->output->wait_room)
        device->output->wait_room(device, device->block_length, device->stalled ? 0 : XSND_STALL_MS);
}

int64_t xsnd_room_in_us(const SoundDevice* device)
{
    if (!device || device->block_length <= 0) return 0;
    if (device->on_clock) return xsnd_clock_room_in(device, device->block_length);
    return device->output->room_in_us ? device->output->room_in_us(device, device->block_length) : 0;
}

int32_t xsnd_play(SoundDevice* device)
{
    if (!device) {
        xsnd_error("null");
        return 0;
    }
    device->last_block = 0;
    Sample* current = xsnd_head(device);
    if (!current) return 0;
    const int32_t block = device->block_length;
    if (device->position + block <= current->count) {
        xsnd_fill(device, 0, current, device->position, block);
        device->position += block;
        xsnd_write(device, block);
    } else {
        // The head ends inside this block: finish it and go straight on into
        // the next queued Sample, so a loop queued twice has no seam.
        list_remove(device->queue, 0);
        const int32_t rest = xsnd_remaining(device);
        xsnd_fill(device, 0, current, device->position, rest);
        device->position = 0;
        Sample* next = xsnd_head(device);
        if (next) {
            const int32_t more = block - rest < next->count ? block - rest : next->count;
            xsnd_fill(device, rest, next, 0, more);
            device->position = more;
            xsnd_write(device, rest + more);
        } else {
            xsnd_write(device, rest);
        }
    }
    return device->queue->count > 0 ? 1 : 0;
}

int32_t xsnd_play_stream(SoundDevice* device)
{
    if (!device) {
        xsnd_error("null");
        return 0;
    }
    Sample* current = xsnd_head(device);
    if (!current) return 0;
    int32_t n = device->block_length;
    if (device->position + n > current->count) {
        n = xsnd_remaining(device);
        list_remove(device->queue, 0);
    }
    xsnd_fill(device, 0, current, device->position, n);
    device->position = device->position + n >= current->count ? 0 : device->position + n;
    if (n > 0 && device->stream && device->block) {
        device->total += static_cast<int64_t>(std::fwrite(device->block, 2, static_cast<size_t>(n), device->stream));
        std::fflush(device->stream);
    }
    return device->queue->count > 0 ? 1 : 0;
}

void xsnd_close(SoundDevice** device)
{
    if (!device || !*device) {
        xsnd_error("null");
        return;
    }
    SoundDevice* d = *device;
    std::free(d->block);
    d->output->close(d);
    list_destroy(&d->queue);
    std::free(d);
    *device = nullptr;
}

void xsnd_apply_gain(int16_t* samples, int32_t count, int32_t gain_db)
{
    if (gain_db == 0 || !samples) return;
    const double factor = std::pow(10.0, gain_db / 20.0);
    for (int32_t i = 0; i < count; i++) {
        const long scaled = std::lround(samples[i] * factor);
        samples[i] = static_cast<int16_t>(std::clamp<long>(scaled, INT16_MIN, INT16_MAX));
    }
}
