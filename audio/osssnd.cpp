// The OSS output: the device /dev/dsp through its plain requests, issued in
// a fixed order, every answer the device gives kept. Writes block until the
// device takes the block; one that stops taking data has its blocks
// dropped instead of stopping the demo, and one whose writes fail (it went
// away) leaves them to the front's clock.
#include <fcntl.h>
#include <linux/soundcard.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "audio/xsnd_output.h"

namespace {

void oss_error(const char* step) { diag_report(xsnd_diagnostics, step); }

// A device that stays open but stops taking data would hold a blocking
// write, and with it the whole demo, for good. Between frames the host gives
// the device a second to make room (oss_wait_room); one that does not is
// marked stalled at its write and its blocks are dropped, without waiting,
// until it takes data again.
bool oss_poll(const SoundDevice* device, int wait_ms)
{
    if (device->descriptor < 0) return true;   // the write fails at once
    pollfd wanted = {device->descriptor, POLLOUT, 0};
    int ready;
    do ready = poll(&wanted, 1, wait_ms);
    while (ready < 0 && errno == EINTR);
    return ready != 0;   // room, or an error that the write reports
}

bool oss_ready(SoundDevice* device)
{
    const bool room = oss_poll(device, 0);
    device->stalled = room ? 0 : 1;
    return room;
}

bool oss_wait_room(SoundDevice* device, int32_t, int32_t wait_ms) { return oss_poll(device, wait_ms); }

int64_t oss_room_in(const SoundDevice* device, int32_t count)
{
    audio_buf_info space = {};
    if (device->descriptor < 0 || device->rate <= 0 || ioctl(device->descriptor, SNDCTL_DSP_GETOSPACE, &space) == -1)
        return 0;
    const int32_t room = space.bytes / 2;
    return room >= count ? 0 : (count - room) * int64_t{1000000} / device->rate;
}

int32_t oss_write(SoundDevice* device, const int16_t* samples, int32_t count)
{
    const char* bytes = reinterpret_cast<const char*>(samples);
    size_t left = static_cast<size_t>(count) * 2, written = 0;
    while (left > 0) {
        if (!oss_ready(device)) break;
        const ssize_t n = write(device->descriptor, bytes + written, left);
        if (n < 0 && errno == EINTR) continue;
        // No room on a device opened without blocking: as a stall, dropped.
        if (n < 0 && errno == EAGAIN) device->stalled = 1;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
        left -= static_cast<size_t>(n);
    }
    return static_cast<int32_t>(written / 2);
}

// The stream owns the descriptor when there is one.
void oss_close(SoundDevice* device)
{
    if (device->stream)
        std::fclose(device->stream);
    else if (device->descriptor >= 0)
        close(device->descriptor);
    device->stream = nullptr;
    device->descriptor = -1;
}

}  // namespace

const SoundOutput XSND_OSS_OUTPUT = {"oss", oss_write, oss_wait_room, oss_room_in, oss_close};

SoundDevice* xsnd_open(const char* otherwise)
{
    SoundDevice* device = xsnd_new_record(&XSND_OSS_OUTPUT);
    if (!device) return nullptr;

    // Not blocking, so that a FIFO nobody reads or a device that never
    // answers cannot hold the start-up; the writes block again below.
    device->descriptor = open(device->path, O_WRONLY | O_ASYNC | O_NONBLOCK | O_CLOEXEC);
    if (device->descriptor < 0) {
        const int failure = errno;
        oss_error("XSND: unable to open device");
        std::printf("Sound: no OSS device %s (%s), %s\n", device->path, std::strerror(failure), otherwise);
        std::fflush(stdout);
        return device;
    }
    const int flags = fcntl(device->descriptor, F_GETFL);
    if (flags != -1) fcntl(device->descriptor, F_SETFL, flags & ~O_NONBLOCK);
    device->stream = fdopen(device->descriptor, "w");

    int format = AFMT_S16_LE;
    const struct {
        unsigned long request;
        int* value;
        const char* step;    // the error routine's name for it
        const char* asked;   // what the line says was refused
    } requests[] = {
        {SNDCTL_DSP_SETFMT, &format, "format", "16-bit little-endian samples"},
        {SNDCTL_DSP_SAMPLESIZE, &device->sample_size, "sample size", "16-bit samples"},
        {SNDCTL_DSP_STEREO, &device->stereo, "chanels#", "mono"},
        {SNDCTL_DSP_SPEED, &device->rate, "frequency", "44100 Hz"},
        {SNDCTL_DSP_GETBLKSIZE, &device->device_block_size, "block size", "its block size"},
    };
    for (const auto& r : requests)
        if (ioctl(device->descriptor, r.request, r.value) == -1) {
            const int failure = errno;
            oss_error(r.step);
            std::printf("Sound: OSS device %s refused %s (%s), %s\n", device->path, r.asked, std::strerror(failure),
                        otherwise);
            std::fflush(stdout);
            return device;
        }

    xsnd_configure(device);
    std::printf("Sound: OSS device %s, rate=%d channels=%d bits=%d block=%d bytes\n", device->path, device->rate,
                device->stereo + 1, device->sample_size, device->device_block_size);
    // The first write may block for good; the line must be out before it.
    std::fflush(stdout);
    return device;
}
