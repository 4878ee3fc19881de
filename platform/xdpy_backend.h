// The XDPY module's two backends behind its functions: the X server
// (xdpy_x11.cpp) and the headless one (xdpy_headless.cpp). The front
// (xdpy.cpp) keeps the record, the capture and the frame observer.
#pragma once

#include "image/img.h"
#include "platform/xdpy.h"

struct XdpyBackend {
    // Connection and window; false when there is none.
    bool (*open)(Display* record);
    // The window sized for width x height frames; the record follows.
    void (*resize)(Display* record, int32_t width, int32_t height);
    // Before the frame is captured: the window back at the frame's size.
    void (*fit)(Display* record, const Image* frame);
    // After: the frame shown.
    void (*show)(Display* record, const Image* frame);
    void (*close)();
};

extern const XdpyBackend XDPY_X11_BACKEND;
extern const XdpyBackend XDPY_HEADLESS_BACKEND;
extern const XdpyBackend XDPY_WEB_BACKEND;   // the browser build's canvas (xdpy_web.cpp)

// The headless backend's sink.
void xdpy_headless_set_sink(FrameSink sink, void* user);

// The module's refusal line.
void xdpy_error();
