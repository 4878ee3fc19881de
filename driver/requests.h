// REQUESTS: what the keys, the schedule, the scene menu and the frame road
// ask of the run, kept as state that the driver's step reads at its place
// in the frame. Nothing acts from inside a key handler or a callback.
//
// Leaves out: the step itself (driver/step.h), which obeys them.
#pragma once

struct Requests {
    bool stop;         // the run ends: every scene runs its end step, the schedule returns
    bool fade_out;     // Escape: fade the picture out, then stop
    bool next_scene;   // the running scene ends at its frame's close
};

extern Requests requests;

// The end of the run, asked by the close button, a signal or the frame road
// (a render's last frame, or its file failing).
inline void request_stop() { requests.stop = true; }
inline bool run_stopping() { return requests.stop; }
// Escape's end: 32 darker frames first.
inline void request_fade_out() { requests.fade_out = true; }
inline void request_next_scene() { requests.next_scene = true; }
