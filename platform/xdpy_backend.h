// The display module's backends: the X server (xdpy_x11.cpp), or the
// page's canvas in the browser build (xdpy_web.cpp), a Wayland compositor
// where the build has libwayland (xdpy_wayland.cpp), and the headless one
// (xdpy_headless.cpp). The front (xdpy.cpp) keeps the record
// and the capture, and hands everything else to the
// backend chosen; the keyboard (xkbd.cpp) and the pointer (xptr.cpp) take
// their events from it. A backend is whole: every entry is filled, so no
// code outside the choice asks which backend runs.
//
// A backend is one unit that defines one of these tables. The build picks
// the unit of XDPY_WINDOW_BACKEND (CMakeLists.txt takes xdpy_x11.cpp,
// web/web.cmake xdpy_web.cpp); the front runs it unless xdpy_use_headless
// chooses the headless one. A third backend would need a chooser of its
// own in the front, as the headless one has.
#pragma once

#include "image/img.h"
#include "platform/xdpy.h"
#include "platform/xkbd.h"

struct Keyboard;
struct Pointer;

struct XdpyBackend {
    // The window: its connection and window (false when there is none);
    // sized for width x height frames, the record following; before a frame
    // is captured, the window back at the frame's size; after, the frame
    // shown. Open as the configuration says.
    bool (*open)(Display* record, const XdpyConfig& config);
    void (*resize)(Display* record, int32_t width, int32_t height);
    void (*fit)(Display* record, const Image* frame);
    void (*show)(Display* record, const Image* frame);
    void (*close)();

    // The switches and queries of xdpy.h, as that backend answers them.
    void (*set_zoom)(int32_t zoom);
    int32_t (*zoom)();
    void (*set_fullscreen)(bool on);
    bool (*fullscreen)();
    void (*to_frame)(int32_t* x, int32_t* y);
    bool (*close_requested)();
    bool (*uses_shm)();
    void* (*connection)();
    unsigned long (*window)();
    const char* (*display_name)();

    // The keyboard: the oldest waiting key press into the record, as the
    // program's key code (its text only when the key has one); nothing when
    // none waits.
    void (*poll_key)(Keyboard* keyboard);
    // The pointer: the oldest motion (in frame pixels) and the oldest button
    // event into the record; the rest of its events thrown away; the window's
    // own cursor hidden; the pointer asked for directly.
    void (*poll_pointer)(Pointer* pointer);
    void (*drain_pointer)();
    void (*hide_cursor)();
    void (*query_pointer)(Pointer* pointer);

    // The frame clock's sleep (and any other wait of the frame loop).
    void (*sleep)(int32_t microseconds);
};

// The backend of the platform's window (X11, or the browser's canvas); the default.
extern const XdpyBackend XDPY_WINDOW_BACKEND;
extern const XdpyBackend XDPY_HEADLESS_BACKEND;
// The Wayland compositor's (xdpy_wayland.cpp), in a build with libwayland:
// xdpy_open chooses it or the window backend (platform/xdpy.h, XdpyServer).
extern const XdpyBackend XDPY_WAYLAND_BACKEND;

// The headless backend's sink and its key presses.
void xdpy_headless_set_sink(FrameSink sink, void* user);
void xdpy_headless_feed_key(char text, Key key);

// The backend running now, for the keyboard and the pointer, and whether
// its window is open.
const XdpyBackend& xdpy_backend();
bool xdpy_is_open();

// The module's refusal line.
void xdpy_error();

// resize and fit for a backend without a window of its own to size: the
// record follows the frames' size, nothing else.
void xdpy_record_resize(Display* record, int32_t width, int32_t height);
void xdpy_record_fit(Display* record, const Image* frame);
