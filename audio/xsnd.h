// XSND: plays Samples through the OSS device /dev/dsp, or through ALSA.
//
// The device owns a FIFO queue of Sample references (never the Samples) and
// a block of 1102 16-bit samples, 25 ms at SAMPLE_RATE. Each xsnd_play
// writes one block from the head of the queue and moves on to the next
// queued Sample when the head runs out, so a Sample queued again and again
// plays as a seamless loop. Without a device the record still exists and
// every write quietly does nothing. The ALSA output (ALSASND) takes the same
// blocks; only the final write differs. Mixing is the MUSIC module's.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/diag.h"
#include "base/list.h"

struct AlsaPcm;
struct WebSound;
struct Sample;

constexpr int32_t XSND_BLOCK_LENGTH = 1102;
// Milliseconds a device may take to make room for a block before it counts as stalled.
constexpr int XSND_STALL_MS = 1000;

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
    int32_t total;               // samples written so far
    int32_t stalled;             // 1 while the device takes no data (see xsnd_play)
    int32_t silent;              // 1: no output; every block is taken at once
    AlsaPcm* alsa;               // the ALSA output, when the sound goes that way
    WebSound* web;               // the browser's Web Audio output, in the browser build
};

extern Diagnostics xsnd_diagnostics;   // "XSND error", then the failing step

SoundDevice* xsnd_open();
// The same device played through the ALSA PCM device `name`. Without one
// (or when it refuses the settings) the record is returned unconfigured, as
// xsnd_open returns it without /dev/dsp.
SoundDevice* xsnd_open_alsa(const char* name);
// The same device played through the page's Web Audio (the browser build);
// unconfigured where there is none.
SoundDevice* xsnd_open_web();
// True when the device takes blocks: configured, and not silent.
bool xsnd_has_output(const SoundDevice* device);
// A device without output that takes every block at once, so the queue
// drains and the music runs as it would on a real device (headless renders).
SoundDevice* xsnd_open_silent();
// Writes one block; returns 1 while the queue still holds a Sample.
int32_t xsnd_play(SoundDevice* device);
void xsnd_close(SoundDevice** device);

// Not used by the demo: writes through the stdio stream, and writes only the
// remainder when the current Sample runs out.
int32_t xsnd_play_stream(SoundDevice* device);

// The recorder's tap: every block handed to the output, as it is written,
// whether the output takes it, drops it or is silent. A null observer
// removes the tap.
using BlockObserver = void (*)(const int16_t* samples, int32_t count, void* user);
void xsnd_set_block_observer(BlockObserver observer, void* user);
