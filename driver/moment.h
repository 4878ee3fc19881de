// MOMENT: the live demo's last 30 seconds, kept as they were shown, for
// the key that saves them; and the key that records what follows. Both
// write quon-NNNNN.mp4 into the working directory as --render makes an
// .mp4 (40 frames a second, x 4, H.264 + AAC), never over a file that is
// there, with one line for the name and the window's mark while it writes.
//
// The frame road hands every presented picture (the demo's own, without
// overlay or marks) and every block written after it. The frame loop keeps
// them in a ring: each picture as the words that changed since the one
// before (a whole one every second), each block as it is, the oldest
// second dropped once 30 s of sound are behind it. Writers run on threads
// of their own: each takes the pictures from the ring, makes them whole
// again and hands them with their blocks to a recorder (media/recorder.h),
// timed as a live --record times them. The frame loop never waits for a
// writer: a recording that falls more than the ring behind stops and says
// so.
//
// Leaves out: encoding (the recorder), the keys (driver/keys.cpp), the
// marks (driver/window_marks.h).
#pragma once

#include <cstdint>

#include "driver/frame_road.h"
#include "image/img.h"

// How much the ring keeps behind the newest frame, in seconds of sound.
constexpr int32_t MOMENT_SECONDS = 30;

// Starts keeping frames (the live demo; not a render, whose keys do not
// exist). Without the recorder in this build nothing is kept and the keys
// say so; nor with `seconds` 0. Tests may keep fewer seconds, and write
// another container (a lossless .mkv gives back every frame and sample as
// kept).
void moment_start(int32_t seconds = MOMENT_SECONDS, const char* extension = "mp4");
// The seconds to keep: QUON_KEEP_SECONDS from the environment (0 keeps
// nothing and saves the memory), else MOMENT_SECONDS.
int32_t moment_seconds_wanted();
bool moment_keeping();

// From the frame road: a presented picture, then the block written for it.
void moment_frame(const Image* picture, FrameKind kind);
void moment_sound(SoundBlock block);

// The keys: save the ring into the next free quon-NNNNN.mp4; start or stop
// a recording of what follows.
void moment_save();
void moment_toggle_record();

// Whether a save or a recording is being written.
bool moment_writing();

// Stops a recording, waits for every writer to finish its file, and stops
// keeping frames (the end of the program; tests).
void moment_finish();

// What the ring holds now: seconds of sound and the bytes of its pictures
// and blocks.
double moment_kept_seconds();
int64_t moment_kept_bytes();

// The name the last save or recording wrote (or is writing), for tests.
const char* moment_last_name();
