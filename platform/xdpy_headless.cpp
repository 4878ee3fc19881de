// The display without an X server: the record follows the frames' size and
// every presented frame goes to the sink. No zoom, no fullscreen, no events.
#include "platform/xdpy_backend.h"

namespace {

FrameSink headless_sink = nullptr;
void* headless_user = nullptr;

bool headless_open(Display*, const XdpyConfig&) { return true; }

void headless_resize(Display* record, int32_t width, int32_t height)
{
    record->depth = 24;
    record->width = width;
    record->height = height;
}

void headless_fit(Display* record, const Image* frame)
{
    if (frame->width != record->width || frame->height != record->height)
        headless_resize(record, frame->width, frame->height);
}

void headless_show(Display*, const Image* frame)
{
    if (headless_sink) headless_sink(frame, headless_user);
}

void headless_close() {}

}  // namespace

void xdpy_headless_set_sink(FrameSink sink, void* user)
{
    headless_sink = sink;
    headless_user = user;
}

const XdpyBackend XDPY_HEADLESS_BACKEND = {headless_open, headless_resize, headless_fit, headless_show, headless_close};
