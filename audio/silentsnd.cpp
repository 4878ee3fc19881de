// The silent output: no device, and the blocks taken at a pace of its
// choosing: as a device takes them (the front's clock: a run without a
// sound card looks and records as one with a card), all at once (a render),
// or not at all (the queue stands).
#include "audio/xsnd_output.h"

namespace {

int32_t silent_write(SoundDevice* device, const int16_t*, int32_t count)
{
    if (device->pace == SilentPace::device) {
        xsnd_clock_take(device, count);
        device->on_clock = true;
    }
    return count;
}

void silent_close(SoundDevice*) {}

}  // namespace

const SoundOutput XSND_SILENT_OUTPUT = {"silent", silent_write, nullptr, nullptr, silent_close};

SoundDevice* xsnd_open_silent(SilentPace pace)
{
    SoundDevice* device = xsnd_new_record(&XSND_SILENT_OUTPUT);
    if (!device) return nullptr;
    device->pace = pace;
    if (pace != SilentPace::none) xsnd_configure(device);
    return device;
}
