// FPS: frame pacing and the demo's global frame clock.
//
// Measures each frame and says how long the rest of its budget is, which
// the host sleeps away (the driver's step never waits itself). The frame
// count is the demo's global clock (title blinking, colour cycling, the
// on-screen counter) and is never reset; it is 64 bits wide, so it does not
// run out however long the demo runs.
//
// Times come from the monotonic clock, so setting the system's clock does
// not touch the pacing; and whatever a time source reports, no frame sleeps
// longer than one frame's budget.
#pragma once

#include <cstdint>

struct FrameClock {
    int32_t target_rate;     // wanted frames per second
    int32_t measured_rate;   // 1 000 000 / frame duration, set at frame end
    int32_t achieved_rate;   // set by pacing
    int32_t sleep;           // microseconds slept (or the negative overrun) at the last pacing
    double start_time;       // microseconds on the monotonic clock at creation
    double frame_start;      // microseconds since start_time at the last frame start
    double frame_end;        // microseconds since start_time at the last frame end
    double frame_duration;   // frame_end - frame_start
    int64_t frame_count;     // frames ended since creation
};

FrameClock* fps_new();
void fps_frame_start(FrameClock* clock);
void fps_frame_end(FrameClock* clock);
// The microseconds to sleep after the frame that just ended (0 for none).
// `then_waits` is what the host waits anyway after it, for the sound
// device's room: that wait is part of the frame, as if it had ended then.
int32_t fps_pace(FrameClock* clock, int64_t then_waits = 0);
void fps_free(FrameClock** clock);

// The time source, for tests (microseconds, CLOCK_MONOTONIC by default; a
// null argument restores it).
void fps_set_time_source(double (*now)());
