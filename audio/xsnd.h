// XSND: plays Samples through the OSS device /dev/dsp, through ALSA, or
// into silence clocked like a device.
//
// The device owns a FIFO queue of Sample references (never the Samples) and
// a block of 1102 16-bit samples, 25 ms at SAMPLE_RATE. Each xsnd_play
// writes one block from the head of the queue and moves on to the next
// queued Sample when the head runs out, so a Sample queued again and again
// plays as a seamless loop. Where the block goes is the record's output, one
// of a table (audio/xsnd_output.h); only the final write differs. Without a
// device the record still exists and every write quietly does nothing. A
// device that goes away mid-run has its blocks taken by a clock at the pace
// it played them, so the frame loop keeps its time. Mixing is the MUSIC
// module's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/diag.h"
#include "base/list.h"

struct AlsaPcm;
struct Sample;
struct SoundOutput;

constexpr int32_t XSND_BLOCK_LENGTH = 1102;
// Milliseconds a device may take to make room for a block before it counts as stalled.
constexpr int XSND_STALL_MS = 1000;
// The clock's buffer in samples, four blocks as ALSA grants the demo: how
// far the blocks taken may run ahead of the time they take to play.
constexpr int32_t XSND_CLOCK_BUFFER = 4 * XSND_BLOCK_LENGTH;

// Where a silent output's time comes from.
enum class SilentPace {
    device,    // a block takes the time it plays for, as a device takes it
    at_once,   // every block at once (a render, as fast as it goes)
    none,      // no block is taken: the queue stands (headless tests)
};

// A device's time when it is not there (see xsnd_clock_take).
struct SoundClock {
    int64_t origin;    // microseconds on the clock's time source when sample 0 played
    int64_t taken;     // samples taken since
    bool running;      // false before the first block and after a gap
};

struct SoundDevice {
    int32_t rate;                // requested 44100; what the device granted
    int32_t sample_size;         // requested 16; the device's answer
    int32_t stereo;              // 0 = mono; the device's answer
    char sign;                   // 's'
    char byte_order;             // 'l'
    const char* path;            // "/dev/dsp", or the ALSA device's name
    int32_t descriptor;          // negative when opening failed
    FILE* stream;                // on the descriptor; reported, not used by xsnd_play
    int32_t device_block_size;   // fragment size in bytes, as the device reports it
    List* queue;                 // Samples waiting to be played, oldest first
    Sample* current;             // the head of the queue at the last write
    int32_t position;            // next element of current to play
    int16_t* block;              // block_length samples once configured, owned
    int32_t block_length;        // XSND_BLOCK_LENGTH once configured, 0 otherwise
    int64_t total;               // samples written so far (13.5 hours pass 2^31 of them)
    int32_t stalled;             // 1 while the device takes no data (see xsnd_play)
    const SoundOutput* output;   // where the blocks go
    SilentPace pace;             // the silent output's pace
    SoundClock clock;            // time kept for a device that is not there
    AlsaPcm* alsa;               // the ALSA output, when the sound goes that way
    int32_t last_block;          // samples of `block` the last xsnd_play handed on, 0 for none
    bool on_clock;               // the last block went to the clock (the device gone, or silent at its pace)
};

extern Diagnostics xsnd_diagnostics;   // "XSND error", then the failing step

// The OSS device /dev/dsp (osssnd.cpp), with one line on standard output:
// the device and what it granted, or why not and then `otherwise` (what the
// demo does instead).
SoundDevice* xsnd_open(const char* otherwise = "running silent");
// The same device played through the ALSA PCM device `name` (alsasnd.cpp).
// Without one (or when it refuses the settings) the record is returned
// unconfigured, as xsnd_open returns it without /dev/dsp.
SoundDevice* xsnd_open_alsa(const char* name);
// The build's own device for a way that asks for /dev/dsp, ALSA or both
// (auto: /dev/dsp, then ALSA where it does not play). The browser build's one device is the page's Web Audio
// (websnd.cpp), whatever is asked: unconfigured in a browser without it.
SoundDevice* xsnd_open_device(bool oss, bool alsa, const char* alsa_name);
// True when the device takes blocks: configured, and not silent.
bool xsnd_has_output(const SoundDevice* device);
// A device without output (silentsnd.cpp): its blocks are taken at `pace`,
// so the queue drains and the music runs as it would on a real device.
SoundDevice* xsnd_open_silent(SilentPace pace);

// The clock's time source (microseconds, CLOCK_MONOTONIC by default) and
// its sleeper (usleep by default; the driver gives the display's, which
// keeps the platform's events going). Null restores the default.
void xsnd_set_clock(int64_t (*now)(), void (*sleeper)(int32_t microseconds));
// Writes one block without waiting; returns 1 while the queue still holds
// a Sample. A device with no room for it drops it (stalled), so the host
// waits for the room before the frame that writes (xsnd_wait_room).
int32_t xsnd_play(SoundDevice* device);
// The host's wait between two frames: until the device has room for the
// next block, at most the stall limit (not at all while it is stalled);
// a device that is not there keeps its pace by the clock.
void xsnd_wait_room(SoundDevice* device);
// How long that wait is going to be, without waiting: the frame clock
// counts it as part of the frame.
int64_t xsnd_room_in_us(const SoundDevice* device);
void xsnd_close(SoundDevice** device);

// The music's level for the device and the recordings: each sample times
// 10^(gain_db / 20), rounded and saturated at the 16-bit limits. A gain of
// 0 leaves the samples as they are.
constexpr int32_t XSND_GAIN_MIN_DB = -30;
constexpr int32_t XSND_GAIN_MAX_DB = 30;
void xsnd_apply_gain(int16_t* samples, int32_t count, int32_t gain_db);
// The gain every block of xsnd_play gets before it is written and handed
// on (0 until set).
void xsnd_set_gain(int32_t gain_db);
int32_t xsnd_gain();
// Muted, every block is silence for the device and for whoever takes it
// on; the music goes on underneath, and unmuted it plays at its level again.
void xsnd_set_muted(bool muted);
bool xsnd_muted();

// Not used by the demo: writes through the stdio stream, and writes only the
// remainder when the current Sample runs out.
int32_t xsnd_play_stream(SoundDevice* device);
