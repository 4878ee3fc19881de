// XDPY: the program's only window on the X server and frame presentation.
//
// Opens the connection and one window titled "QUONVIEW" at the frames'
// size, keeps the window at the size of the frames it is given and copies each frame into it
// as a whole image, converted to the server's pixel layout where that is not
// the usual 24-bit one. With capture on, every presented frame is also
// written to frame-%05d.ppm.
//
// Beyond the plain window: an integer zoom (each frame pixel an N x N block,
// the window 256 N square), a window of any size, the last frame shown again
// where the window is uncovered, fullscreen through the window manager, frames
// through shared memory (MIT-SHM) where the server is local and offers it,
// and the close button of the title bar.
//
// Backends stand behind these functions (platform/xdpy_backend.h): the
// window's (the X server, or a Wayland compositor: see XdpyServer), and a
// headless one (after xdpy_use_headless)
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

// The largest zoom: --zoom takes 1 .. XDPY_MAX_ZOOM, and fullscreen scales
// no further.
constexpr int32_t XDPY_MAX_ZOOM = 8;

// A square of a picture for the window icon: `side` pixels from (x, y);
// black is transparent.
struct XdpyIconPart {
    const Image* picture;   // null: left out
    int32_t x;
    int32_t y;
    int32_t side;
};

// How the window went away under the demo: destroyed by another client (a
// given window's owner), or with the connection to the server.
enum class XdpyLoss { window_destroyed, connection_lost };

// Which display server shows the window. Automatic: Wayland when
// WAYLAND_DISPLAY names a compositor that answers, else X11; then
// QUON_DISPLAY_SERVER=wayland|x11 in the environment forces one.
enum class XdpyServer : int32_t { automatic = 0, x11, wayland };

// What the display must be, given at open.
struct XdpyConfig {
    int32_t width;            // the frames' size: the window is width x height at zoom 1
    int32_t height;
    int32_t zoom;             // 1 .. XDPY_MAX_ZOOM; values outside are clamped
    bool fullscreen;          // start in fullscreen
    bool capture;             // every presented frame to frame-%05d.ppm
    XdpyIconPart icon[2];     // the window icon's sizes, smallest first
    // A window of another client to draw into (a screen saver's) instead of
    // one of our own: see "A given window" below.
    bool into_given_window;
    unsigned long given_window;        // its id; 0: the default screen's root window
    // The window, ours or the given one, gone: told once, after the one line
    // that says so; nothing more is drawn, and the run ends through the
    // driver, never by an exit from inside Xlib. May be null.
    void (*window_lost)(XdpyLoss why);
    XdpyServer server = XdpyServer::automatic;   // the display server to use, unless forced
};

Display* xdpy_open(const XdpyConfig& config);
// The record xdpy_open made, or null when none is open.
Display* xdpy_current();
// Sizes the window for width x height frames at the zoom (width * zoom by
// height * zoom pixels).
void xdpy_resize(Display* display, int32_t width, int32_t height);
void xdpy_present(Display* display, const Image* image);
// The window shows `image` in place of the last presented frame, which it
// does not count as a new one (no capture): an overlay changed while the
// demo is paused.
void xdpy_show_again(Display* display, const Image* image);
void xdpy_close(Display** display);

// The module's usual record checks.
bool xdpy_is_display(const Display* display);
bool xdpy_same_display(const Display* a, const Display* b);
const char* xdpy_name(const Display* display);

// A given window (X only): the frame at the largest integer scale that fits
// (up to XDPY_MAX_ZOOM), centred on black, following the window's size; a
// window smaller than the frame shows it whole, every Nth pixel for the
// smallest whole N that fits. The window is drawn into and nothing else:
// its visual and depth are taken as they are (another visual than the
// display's own TrueColor ones, or an input-only window: one line and exit
// 1 at the open, as for a window that is not there), no property, size,
// cursor or background of it is changed, and only its structure and
// exposure events are selected: no keys, no buttons. When it is destroyed
// or the connection is lost, one line says so, the record stays, nothing
// more is drawn, and window_lost is told (as for the demo's own window).

// The display name that xdpy_open tries (DISPLAY or Xlib's default, or
// WAYLAND_DISPLAY's compositor), for the message shown when no server answers.
const char* xdpy_display_name();

// After a failed xdpy_open: one line naming what was tried and why it
// failed, without "quondemo: " or the newline.
const char* xdpy_open_failure();

// The display server a name means ("auto", "x11", "wayland"); false for
// another name.
bool xdpy_server_named(const char* name, XdpyServer* server);

// Frame capture to frame-%05d.ppm in the working directory, switched at
// open or here. A file that cannot be written stops the capture, with one
// line on standard error; the file is not left behind.
void xdpy_set_capture(Display* display, bool on);

using FrameSink = void (*)(const Image* frame, void* user);
// Switches the module to headless mode before xdpy_open: no connection, no
// window; every presentation hands the frame to sink (which may be null).
void xdpy_use_headless(FrameSink sink, void* user);
// Back to the window's backend, the default (a test that needs the server
// after headless runs in the same process).
void xdpy_use_window();

// The zoom, as xdpy_open set it (1 .. XDPY_MAX_ZOOM); changed at any time (the window
// follows at the next frame, about its centre, kept on the screen). Values
// outside are clamped; at the open, a zoom larger than the screen takes the
// largest that fits, with one line. A window given another size (by the
// window manager or by hand) keeps it: the frame is shown at the largest
// integer scale that fits, centred on black, as in fullscreen.
void xdpy_set_zoom(int32_t zoom);
int32_t xdpy_zoom();

// Fullscreen through the window manager (EWMH _NET_WM_STATE_FULLSCREEN):
// the frame at the largest integer scale that fits, centred on black.
// Without a window manager that supports it nothing changes, and one line
// on standard error says so, once.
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
