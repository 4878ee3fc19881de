// What the display tests share beyond the harness: waiting for a condition,
// the window found under a window manager's frame, its geometry, the frames
// a --capture run wrote, and the window's pixels compared with a frame as
// the server's pixel layout holds it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "e2e/harness.h"
#include "image/img.h"

namespace e2e {

// Polls `done` until it holds; false at the deadline.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The window named `name` anywhere in the tree (a window manager reparents
// it into its frame).
Window find_window_deep(::Display* connection, const char* name, std::chrono::milliseconds timeout);

struct Geometry {
    int x = 0, y = 0;   // of the inside, on the root window
    unsigned width = 0, height = 0;
};
Geometry geometry(::Display* connection, Window window);

// The capture files in dir: how many, and the last one read back (null
// when there is none).
size_t capture_count(const std::string& dir);
Image* last_capture(const std::string& dir);

// Pauses the demo with `p` and waits until no more frames are captured: the
// window then shows the last captured frame, with the pause's mark in its
// corner.
bool pause_and_settle(::Display* connection, Window window, const std::string& dir);

// Whether every lit pixel of the pointer sprite lies in `frame` as drawn
// with its corner at (x, y).
bool sprite_drawn_at(const Image* frame, int x, int y);

// Pixels of the window (width x height from (0, 0)) that differ from the
// frame scaled by `scale` and placed at (x0, y0), black around it, each frame
// pixel cut to the window's channel masks; the pause's mark (the window is
// paused) is left out. -1 when the window cannot be read.
long window_differs_from_frame(::Display* connection, Window window, unsigned width, unsigned height,
                               const Image* frame, int scale, int x0 = 0, int y0 = 0);

}  // namespace e2e
