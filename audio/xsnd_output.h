// The sound device's outputs behind its front (xsnd.cpp): OSS (osssnd.cpp),
// ALSA (alsasnd.cpp), silence (silentsnd.cpp) and, in the browser build, the
// page's Web Audio (websnd.cpp), each one unit that fills one of these
// tables. The front walks the queue and fills the block; an output only
// takes the block. A new output is one unit with one table and the opening
// function that hands the table to xsnd_new_record; the build's own
// xsnd_open_device (xsnd_device.cpp natively, websnd.cpp in the browser),
// which the driver calls, opens it.
#pragma once

#include "audio/xsnd.h"

struct SoundOutput {
    const char* name;
    // Hands `count` samples to the device; returns how many it took. Fewer
    // with device->stalled set: the device makes no room, they are dropped.
    // Fewer without: the device has gone, the front's clock takes the rest
    // at the pace the device would have.
    int32_t (*write)(SoundDevice* device, const int16_t* samples, int32_t count);
    // Waits until `count` samples fit, at most `wait_ms`; false when they
    // do not (the write will find it stalled). Null: the output never waits
    // (silence, the page's Web Audio, whose room is the page's clock).
    bool (*wait_room)(SoundDevice* device, int32_t count, int32_t wait_ms);
    // Microseconds until `count` samples fit, asked without waiting.
    int64_t (*room_in_us)(const SoundDevice* device, int32_t count);
    // Lets go of what the output holds (the record itself is the front's).
    void (*close)(SoundDevice* device);
};

extern const SoundOutput XSND_OSS_OUTPUT;
extern const SoundOutput XSND_ALSA_OUTPUT;
extern const SoundOutput XSND_SILENT_OUTPUT;
extern const SoundOutput XSND_WEB_OUTPUT;   // the browser build's (websnd.cpp)

// The record before any device is touched: 44100 Hz, 16 bits, mono, the
// empty queue, path "/dev/dsp", no descriptor, its output `output`.
SoundDevice* xsnd_new_record(const SoundOutput* output);
// Ready for blocks: the block length and the zeroed block.
void xsnd_configure(SoundDevice* device);

// The clock of a device that is not there: takes `count` samples at the
// pace a device of the record's rate with a buffer of XSND_CLOCK_BUFFER
// samples would. Taking never waits; xsnd_clock_wait waits (through the
// clock's sleeper) until `count` more fit, and xsnd_clock_room_in says how
// long that is.
void xsnd_clock_take(SoundDevice* device, int32_t count);
void xsnd_clock_wait(SoundDevice* device, int32_t count);
int64_t xsnd_clock_room_in(const SoundDevice* device, int32_t count);
