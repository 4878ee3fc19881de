// FRAME ROAD: the one way every presented picture goes, and the sound block
// written for it: into the window (through the display, with the help
// overlay over it), into the recording (--record, --render), and kept for
// the screenshot key.
//
// The frame close hands the road each picture with its kind, then the block
// its music step wrote. A frame of a scene's loop that wrote no block (the
// music paused) holds its place over silence in a recording; frames shown
// back to back (start-up picture, fades) pass in the shortest time the file
// holds. A render ends by asking the run to stop (driver/requests.h), which
// the step obeys; the schedule returns and demo_main finishes the road.
// Once the run is stopping, pictures and blocks go nowhere.
//
// Leaves out: encoding and files (media/), the options' parsing, drawing.
#pragma once

#include <cstdint>

#include "driver/options.h"
#include "image/img.h"

enum class XdpyLoss;   // platform/xdpy.h

enum class FrameKind : uint8_t {
    counted,        // a frame of a scene's loop; its block follows
    back_to_back,   // shown between loops (start-up picture, fades): no block
    held,           // a frame of a loop with the music paused: no block, one block's time
};

// The samples one frame wrote to the sound device (none: count 0).
struct SoundBlock {
    const int16_t* samples;
    int32_t count;
};

// Checks how the recording options go together and opens the recorder; on
// a bad request prints one line on standard error and returns false (the
// caller exits with status 2).
bool frame_road_open(const DemoOptions& options);

// One presented picture: to the window, the recording and the screenshot key.
void frame_road_show(const Image* picture, FrameKind kind);
// The block written for the picture just shown (after a counted or held one).
void frame_road_sound(SoundBlock block);

// The picture on screen shown again with the overlay as it is now (the
// paused demo's `h` and scene menu): to the window only.
void frame_road_show_again();

// The paused demo's poll: a signal during a recording stops the run there
// too.
void frame_road_obey_signals();

// A run in a window it is given (a screen saver's) ends at once, without a
// fade and with status 0, on SIGTERM, SIGINT or SIGHUP and when the window
// is destroyed; with status 1 when the connection is lost. The display
// tells the road of the loss here; the next picture shown stops the run.
void frame_road_display_lost(XdpyLoss why);

// The key `s`: the picture on screen into quon-NNNNN.png, said on standard
// output. The picture stays whole until the frame close has obeyed its key.
void frame_road_screenshot();

// The end of the road: finishes the recording (with the last progress
// line and the summary: file, frames, length, size). The exit status: 128 +
// the signal that stopped a recording, 1 when a render's file could not be
// written whole, else 0.
int frame_road_finish();
