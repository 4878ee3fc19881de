// XDPY: the program's only window on the X server and frame presentation.
//
// Opens the connection and one 256 x 256 window titled "QUONVIEW", keeps the
// window at the size of the frames it is given and copies each frame into it
// as a whole 32-bit image. With capture on, every presented frame is also
// written to frame-%05d.ppm.
//
// Headless runs: after xdpy_use_headless() no X server is needed; the
// display record exists and every presented frame goes to the given sink, so
// scenes can run at full speed under tests and benchmarks.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

struct Display {
    int32_t width;    // current window width
    int32_t height;   // current window height
    int32_t depth;    // root depth of the first screen, refreshed on every resize
};

extern Diagnostics xdpy_diagnostics;   // "XDPY error"

Display* xdpy_open();
void xdpy_resize(Display* display, int32_t width, int32_t height);
void xdpy_present(Display* display, const Image* image);
void xdpy_close(Display** display);

// The module's usual record checks.
bool xdpy_is_display(const Display* display);
bool xdpy_same_display(const Display* a, const Display* b);
const char* xdpy_name(const Display* display);

// The display name that xdpy_open tries (DISPLAY or Xlib's default), for the
// message shown when no server answers.
const char* xdpy_display_name();

// Frame capture to frame-%05d.ppm in the working directory.
void xdpy_set_capture(Display* display, bool on);

using FrameSink = void (*)(const Image* frame, void* user);
// Switches the module to headless mode before xdpy_open: no connection, no
// window; every presentation hands the frame to sink (which may be null).
void xdpy_use_headless(FrameSink sink, void* user);
bool xdpy_is_headless();

// Every presented frame, in either mode, is also shown to the observer (the
// recorder's tap); a null observer removes it.
void xdpy_set_frame_observer(FrameSink observer, void* user);

// For the keyboard and pointer modules: the connection and window as opaque
// handles (null / 0 when headless or not open).
void* xdpy_connection();
unsigned long xdpy_window();
