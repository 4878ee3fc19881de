// XSND: plays Samples through the OSS device /dev/dsp (see xsnd.h).
//
// The device requests are the plain OSS ones, issued in a fixed order, and
// every answer the device gives is kept. Writes block until the device takes
// the block; a device that fails or vanishes only makes writes fail, and one
// that stops taking data has its blocks dropped instead of stopping the demo.
#include "audio/xsnd.h"

#include <fcntl.h>
#if __has_include(<linux/soundcard.h>)
#include <linux/soundcard.h>
#endif
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "audio/alsasnd.h"
#include "audio/sample.h"
#include "audio/websnd.h"

static_assert(std::endian::native == std::endian::little,
              "the block is written as it lies in memory: 16-bit little-endian");

Diagnostics xsnd_diagnostics = {"XSND error", false};

static void xsnd_error(const char* step) { diag_report(xsnd_diagnostics, step); }

static BlockObserver xsnd_observer = nullptr;
static void* xsnd_observer_user = nullptr;

void xsnd_set_block_observer(BlockObserver observer, void* user)
{
    xsnd_observer = observer;
    xsnd_observer_user = user;
}

// The record of xsnd_open before any device is touched.
static SoundDevice* xsnd_new_record()
{
    SoundDevice* device = static_cast<SoundDevice*>(std::calloc(1, sizeof(SoundDevice)));
    if (!device) {
        xsnd_error("Memory alloc.");
        return nullptr;
    }
    device->rate = 44100;
    device->sample_size = 16;
    device->stereo = 0;
    device->sign = 's';
    device->byte_order = 'l';
    device->queue = list_new();
    device->path = "/dev/dsp";
    device->descriptor = -1;
    return device;
}

// Ready for blocks: the block length and the zeroed block.
static void xsnd_configure(SoundDevice* device)
{
    device->block_length = XSND_BLOCK_LENGTH;
    if (!device->block) device->block = static_cast<int16_t*>(std::calloc(XSND_BLOCK_LENGTH, sizeof(int16_t)));
    if (!device->block) device->block_length = 0;
}

SoundDevice* xsnd_open_silent()
{
    SoundDevice* device = xsnd_new_record();
    if (!device) return nullptr;
    device->silent = 1;
    xsnd_configure(device);
    return device;
}

SoundDevice* xsnd_open_alsa(const char* name)
{
    SoundDevice* device = xsnd_new_record();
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

SoundDevice* xsnd_open_web()
{
    SoundDevice* device = xsnd_new_record();
    if (!device) return nullptr;
    device->path = "Web Audio";
    device->web = websnd_open(XSND_BLOCK_LENGTH);
    if (device->web) xsnd_configure(device);
    return device;
}

bool xsnd_has_output(const SoundDevice* device)
{
    return device && !device->silent && device->block_length > 0;
}

SoundDevice* xsnd_open()
{
    SoundDevice* device = xsnd_new_record();
    if (!device) return nullptr;

    std::printf("Sound: opening %s\n", device->path);
    // Not blocking, so that a FIFO nobody reads or a device that never
    // answers cannot hold the start-up; the writes block again below.
    device->descriptor = open(device->path, O_WRONLY | O_ASYNC | O_NONBLOCK | O_CLOEXEC);
    if (device->descriptor < 0) {
        xsnd_error("XSND: unable to open device");
        std::fflush(stdout);
        return device;
    }
    const int flags = fcntl(device->descriptor, F_GETFL);
    if (flags != -1) fcntl(device->descriptor, F_SETFL, flags & ~O_NONBLOCK);
    // A device that goes away must fail our writes, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("Sound: opened descriptor %d\n", device->descriptor);
    device->stream = fdopen(device->descriptor, "w");
    std::printf("Sound: opened FILE %ld\n", static_cast<long>(reinterpret_cast<intptr_t>(device->stream)));

#ifndef SNDCTL_DSP_SPEED
    return device;   // no OSS in this C library (the browser's): the device stays unconfigured
#else
    int format = AFMT_S16_LE;
    const struct {
        unsigned long request;
        int* value;
        const char* step;
    } requests[] = {
        {SNDCTL_DSP_SETFMT, &format, "format"},
        {SNDCTL_DSP_SAMPLESIZE, &device->sample_size, "sample size"},
        {SNDCTL_DSP_STEREO, &device->stereo, "chanels#"},
        {SNDCTL_DSP_SPEED, &device->rate, "frequency"},
        {SNDCTL_DSP_GETBLKSIZE, &device->device_block_size, "block size"},
    };
    for (const auto& r : requests)
        if (ioctl(device->descriptor, r.request, r.value) == -1) {
            xsnd_error(r.step);
            std::fflush(stdout);
            return device;
        }

    xsnd_configure(device);
    std::printf("Sound: bits=%d\n", device->sample_size);
    std::printf("Sound: chanels=%d\n", device->stereo);
    std::printf("Sound: frequency=%d\n", device->rate);
    std::printf("Sound: block size=%dBytes\n", device->device_block_size);
    // The first write may block for good; these lines must be out before it.
    std::fflush(stdout);
    return device;
#endif
}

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

// A device that stays open but stops taking data would hold a blocking
// write, and with it the whole demo, for good. Before each write the device
// gets a second to make room; one that does not is marked stalled and its
// blocks are dropped, without waiting, until it takes data again.
static bool xsnd_ready(SoundDevice* device)
{
    if (device->descriptor < 0) return true;   // the write fails at once
    pollfd wanted = {device->descriptor, POLLOUT, 0};
    int ready;
    do ready = poll(&wanted, 1, device->stalled ? 0 : XSND_STALL_MS);
    while (ready < 0 && errno == EINTR);
    device->stalled = ready == 0 ? 1 : 0;
    return ready != 0;   // room, or an error that the write reports
}

static void xsnd_write(SoundDevice* device, int32_t samples)
{
    if (samples <= 0 || !device->block) return;
    if (xsnd_observer) xsnd_observer(device->block, samples, xsnd_observer_user);
    if (device->silent) {
        device->total += samples;
        return;
    }
    if (device->web) {
        const int32_t taken = websnd_write(device->web, device->block, samples, device->stalled ? 0 : XSND_STALL_MS);
        device->stalled = taken < samples ? 1 : 0;
        device->total += taken;
        return;
    }
    if (device->alsa) {
        const int32_t taken = alsasnd_write(device->alsa, device->block, samples, device->stalled ? 0 : XSND_STALL_MS);
        device->stalled = taken < samples && !alsasnd_lost(device->alsa) ? 1 : 0;
        device->total += taken;
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(device->block);
    size_t left = static_cast<size_t>(samples) * 2, written = 0;
    while (left > 0) {
        if (!xsnd_ready(device)) break;
        const ssize_t n = write(device->descriptor, bytes + written, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
        left -= static_cast<size_t>(n);
    }
    device->total += static_cast<int32_t>(written / 2);
}

int32_t xsnd_play(SoundDevice* device)
{
    if (!device) {
        xsnd_error("null");
        return 0;
    }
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
        device->total += static_cast<int32_t>(std::fwrite(device->block, 2, static_cast<size_t>(n), device->stream));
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
    alsasnd_close(&d->alsa);
    websnd_close(&d->web);
    // The stream owns the descriptor when there is one.
    if (d->stream)
        std::fclose(d->stream);
    else if (d->descriptor >= 0)
        close(d->descriptor);
    list_destroy(&d->queue);
    std::free(d);
    *device = nullptr;
}
