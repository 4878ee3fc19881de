// ALSASND: the ALSA PCM output of the sound device, beside /dev/dsp.
//
// Opens a PCM device by name (any ALSA name: "default", "hw:1", a plugin of
// the user's configuration) for 44100 Hz mono signed 16-bit little-endian
// playback with a small buffer of about four blocks, and hands it blocks. A
// device that takes another format is opened through ALSA's plug layer,
// which converts. An underrun or a suspend is recovered quietly; a device
// that goes away is closed with one line and takes nothing until it is
// found again (looked for every ALSASND_RETRY_MS, said in one line). What
// is played, and when, is the XSND module's; this is only the final write.
#pragma once

#include <cstdint>

struct AlsaPcm;   // the open PCM and what it granted

// How often a device that went away is looked for again.
constexpr int32_t ALSASND_RETRY_MS = 5000;

struct AlsaGranted {
    int32_t rate;       // frames per second
    int32_t channels;
    int32_t period;     // frames
    int32_t buffer;     // frames
};

// False when the program was built without ALSA.
bool alsasnd_built_in();

// Opens `name` for `block` frames a write and prints one line: the device
// and what it granted, or why there is no sound. Null when there is no such
// device or it refuses the settings.
AlsaPcm* alsasnd_open(const char* name, int32_t block);
AlsaGranted alsasnd_granted(const AlsaPcm* pcm);
const char* alsasnd_name(const AlsaPcm* pcm);

// Hands `count` samples to the device, waiting for room at most `wait_ms` in
// all. Returns the samples it took: fewer when the device made no room in
// time, none once it has gone.
int32_t alsasnd_write(AlsaPcm* pcm, const int16_t* samples, int32_t count, int32_t wait_ms);
// Waits until `count` frames fit into the device's buffer, at most
// `wait_ms`; true when they do (or the device is away: the write says so).
bool alsasnd_wait_room(AlsaPcm* pcm, int32_t count, int32_t wait_ms);
// Microseconds until `count` frames fit, asked without waiting.
int64_t alsasnd_room_in_us(AlsaPcm* pcm, int32_t count);
// True while the device is away (it is closed then).
bool alsasnd_lost(const AlsaPcm* pcm);

void alsasnd_close(AlsaPcm** pcm);
