// STEP: one frame of the demo, the driver's one loop of frames. A host
// calls demo_step once a frame: natively a loop that waits between steps
// (the frame clock's sleep, the sound device's room), in the browser the
// page's clock, under any display the same step. The step never waits.
//
// A step resumes the run (a coroutine, driver/frames.h) to its next
// frame's end and closes that frame at its place: the presentation through
// the frame road, the pointer, the music block, one key, the readying of
// work_image, the pacing. What the keys, the schedule and the frame road
// asked (driver/requests.h) is obeyed here: Escape's fade-out runs as
// frames of the step before the run ends; while the demo is paused the
// frame's close waits at its key, each step reading keys only.
//
// Leaves out: what a frame draws (the scenes), where a picture goes (the
// frame road), how a host waits (its platform).
#pragma once

#include <cstdint>

#include "driver/frames.h"

// What the host does before the next step.
struct StepWait {
    int32_t sleep_us;   // sleep this long first: the rest of the frame's budget, or the pause's poll
    bool sound_room;    // then wait (bounded) until the sound device has room for a block
    bool show_now;      // let the platform show the picture first (the start-up picture, before the synthesis)
};

// The run the step drives from now on: the demo's, or one scene's (tests).
void step_begin(Frames run);
// One frame of the run; false once it is over.
bool demo_step(StepWait* wait);
// A native host's wait between two steps.
void step_wait(const StepWait& wait);
// Steps `run` to its end, waiting as a native host does (headless: not at all).
void step_run(Frames run);
