// The display in the browser: the page's canvas.
//
// The canvas holds the frame at its own size; the page shows it at the
// largest whole scale that fits its window (or the screen, in fullscreen),
// pixelated and centred on black, and follows resizes itself. After every
// frame the page gets its turn, so that the scenes' own loops, unpaced ones
// and fade-outs included, never hold the page.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "platform/web.h"
#include "platform/xdpy_backend.h"

namespace {

struct Canvas {
    bool open = false;
    uint32_t* rgba = nullptr;   // the frame in the canvas's byte order (R, G, B, A)
    size_t rgba_count = 0;
};

Canvas canvas;

EM_JS(int, page_canvas_open, (), { return Module.quonCanvasOpen(); });

EM_JS(void, page_canvas_draw, (const void* rgba, int width, int height), {
    Module.quonCanvasDraw(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});

EM_JS(int, page_scale, (), { return Module.quonCanvasScale(); });
EM_JS(int, page_fullscreen, (), { return document.fullscreenElement ? 1 : 0; });
EM_JS(void, page_toggle_fullscreen, (), { Module.quonToggleFullscreen(); });

bool web_open(Display*)
{
    canvas.open = page_canvas_open() != 0;
    return canvas.open;
}

void web_resize(Display* record, int32_t width, int32_t height)
{
    record->depth = 24;
    record->width = width;
    record->height = height;
}

void web_fit(Display* record, const Image* frame)
{
    if (frame->width != record->width || frame->height != record->height)
        web_resize(record, frame->width, frame->height);
}

// 0x00RRGGBB words to the canvas's bytes R, G, B, 255.
void web_show(Display*, const Image* frame)
{
    const size_t count = static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height);
    if (count > canvas.rgba_count) {
        uint32_t* grown = static_cast<uint32_t*>(std::realloc(canvas.rgba, count * sizeof(uint32_t)));
        if (!grown) {
            xdpy_error();
            return;
        }
        canvas.rgba = grown;
        canvas.rgba_count = count;
    }
    const uint32_t* from = frame->pixels;
    uint32_t* to = canvas.rgba;
    for (size_t i = 0; i < count; i++) {
        const uint32_t p = from[i];
        to[i] = 0xFF000000u | (p & 0x00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
    page_canvas_draw(canvas.rgba, frame->width, frame->height);
    web_yield();
}

void web_close()
{
    canvas.open = false;
    std::free(canvas.rgba);
    canvas.rgba = nullptr;
    canvas.rgba_count = 0;
}

}  // namespace

const XdpyBackend XDPY_WEB_BACKEND = {web_open, web_resize, web_fit, web_show, web_close};

// The display's queries, answered for the page. The page scales and goes
// fullscreen by itself (a double click, the browser's F11): a zoom asked
// for has nothing to change, and fullscreen can only be asked from a click.
void* xdpy_connection() { return nullptr; }
unsigned long xdpy_window() { return canvas.open && !xdpy_is_headless() ? 1 : 0; }
const char* xdpy_display_name() { return "the page's canvas"; }
void xdpy_set_zoom(int32_t) {}
int32_t xdpy_zoom() { return canvas.open && !xdpy_is_headless() ? page_scale() : 1; }
void xdpy_set_fullscreen(bool) {}
void xdpy_toggle_fullscreen()
{
    if (canvas.open && !xdpy_is_headless()) page_toggle_fullscreen();
}
bool xdpy_fullscreen() { return canvas.open && !xdpy_is_headless() && page_fullscreen(); }
// The page's pointer events come in frame pixels already.
void xdpy_to_frame(int32_t*, int32_t*) {}
bool xdpy_close_requested() { return false; }
bool xdpy_uses_shm() { return false; }
