// XDPY: the program's only window on the X server and frame presentation.
//
// Opens the connection and one 256 x 256 window titled "QUONVIEW", keeps the
// window at the size of the frames it is given and copies each frame into it
// as a whole image, converted to the server's pixel layout where that is not
// the usual 24-bit one. With capture on, every presented frame is also
// written to frame-%05d.ppm.
//
// Beyond the plain window: an integer zoom (each frame pixel an N x N block,
// the window 256 N square), fullscreen through the window manager, frames
// through shared memory (MIT-SHM) where the server is local and offers it,
// and the close button of the title bar.
//
// Backends stand behind these functions (platform/xdpy_backend.h): the
// window's (the X server), and a headless one (after xdpy_use_headless)
// that needs no server: the display record exists, every presented frame
// goes to a sink, key presses come from xkbd_feed and nothing sleeps, so
// scenes run at full speed under tests and benchmarks. Its queries answer
// as for a plain, unzoomed window without a window manager.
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
// Sizes the window for width x height frames at the zoom (width * zoom by
// height * zoom pixels).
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

// Frame capture to frame-%05d.ppm in the working directory. A file that
// cannot be written stops the capture, with one line on standard error;
// the file is not left behind.
void xdpy_set_capture(Display* display, bool on);

using FrameSink = void (*)(const Image* frame, void* user);
// Switches the module to headless mode before xdpy_open: no connection, no
// window; every presentation hands the frame to sink (which may be null).
void xdpy_use_headless(FrameSink sink, void* user);
// Back to the window's backend, the default (a test that needs the server
// after headless runs in the same process).
void xdpy_use_window();

// Every presented frame, in either mode, is also shown to the observer (the
// recorder's tap); a null observer removes it.
void xdpy_set_frame_observer(FrameSink observer, void* user);

// Zoom 1 .. 8, 1 at start; set before xdpy_open or at any time (the window
// follows at the next frame). Values outside are clamped.
void xdpy_set_zoom(int32_t zoom);
int32_t xdpy_zoom();

// Fullscreen through the window manager (EWMH _NET_WM_STATE_FULLSCREEN):
// the frame at the largest integer scale that fits, centred on black.
// Before xdpy_open it sets the start state. Without a window manager that
// supports it nothing changes, and one line on standard error says so, once.
void xdpy_set_fullscreen(bool on);
void xdpy_toggle_fullscreen();
bool xdpy_fullscreen();

// A window position (as the pointer's events give it) in frame pixels:
// divided by the scale, less the black border; may fall outside the frame.
void xdpy_to_frame(int32_t* x, int32_t* y);

// Whether the window manager asked the window to close (its close button);
// stays true once seen.
bool xdpy_close_requested();

// Whether frames go through shared memory (false headless, when the server
// or the connection does not allow it, or with QUON_NO_SHM=1 in the
// environment at open).
bool xdpy_uses_shm();

// The connection and window as opaque handles (null / 0 when headless or
// not open), for tests and benchmarks that watch the window.
void* xdpy_connection();
unsigned long xdpy_window();

// Waits that long: the frame clock's sleep. Headless it returns at once.
void xdpy_sleep(int32_t microseconds);
