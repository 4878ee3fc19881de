// The display in the browser: the page's canvas, a whole backend.
//
// The canvas holds the frame at its own size; the page shows it at the
// largest whole scale that fits its window (or the screen, in fullscreen),
// pixelated and centred on black, and follows resizes itself. The page
// calls the driver's step from its own clock and gives itself its turns
// between steps, so nothing here waits. Keys and the pointer are the page's
// keydown and pointer events (web/page.js), queued there and taken here as
// the X backend takes the window's events.
#include <emscripten.h>

#include <cstdlib>

#include "platform/xdpy_backend.h"
#include "platform/xkbd.h"
#include "platform/xptr.h"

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
EM_JS(void, page_set_fullscreen, (int on), { Module.quonSetFullscreen(on); });
// The oldest key press the page queued, as the program's key code (web/page.js
// translates KeyboardEvent.key), or 0.
EM_JS(int, page_take_key, (), { return Module.quonTakeKey(); });
// The pointer over the canvas in frame pixels and its buttons; false
// before it has moved over the page.
EM_JS(int, page_pointer, (int* x, int* y, int* buttons), {
    const p = Module.quonPointer;
    if (!p.seen) return 0;
    HEAP32[x >> 2] = p.x;
    HEAP32[y >> 2] = p.y;
    HEAP32[buttons >> 2] = p.buttons;
    return 1;
});

// The page picks the scale and the browser the fullscreen: of the
// configuration only the frames' size (at the first frame) matters here.
bool web_open(Display*, const XdpyConfig&)
{
    canvas.open = page_canvas_open() != 0;
    return canvas.open;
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
}

void web_close()
{
    canvas.open = false;
    std::free(canvas.rgba);
    canvas.rgba = nullptr;
    canvas.rgba_count = 0;
}

// The page scales by itself: a zoom asked for has nothing to change, and
// the answer is the scale it shows.
void web_set_zoom(int32_t) {}
int32_t web_zoom() { return canvas.open ? page_scale() : 1; }
// A browser grants fullscreen only inside a click or key handler: the page
// asks at once where it can (a double click; F11 is the browser's own).
void web_set_fullscreen(bool on)
{
    if (canvas.open) page_set_fullscreen(on ? 1 : 0);
}
bool web_fullscreen() { return canvas.open && page_fullscreen(); }
// The page's pointer events come in frame pixels already.
void web_to_frame(int32_t*, int32_t*) {}
bool web_no() { return false; }
void* web_connection() { return nullptr; }
unsigned long web_window() { return canvas.open ? 1 : 0; }
const char* web_display_name() { return "the page's canvas"; }

void web_poll_key(Keyboard* keyboard)
{
    const int key = page_take_key();
    if (key <= 0) return;
    if (key < 256) {
        keyboard->text[0] = static_cast<char>(key);
        keyboard->text[1] = 0;
    }
    keyboard->key = static_cast<Key>(key);
    keyboard->keycode = key;
}

// The page keeps only the latest position and buttons, so nothing piles up.
void web_poll_pointer(Pointer* pointer)
{
    int x = 0, y = 0, buttons = 0;
    if (!page_pointer(&x, &y, &buttons)) return;
    pointer->x = x;
    pointer->y = y;
    pointer->buttons = static_cast<uint32_t>(buttons);
}

void web_nothing() {}   // no queue to drain; the page's style sheet hides the cursor
// The page waits between steps; nothing in the program sleeps.
void web_no_sleep(int32_t) {}

}  // namespace

const XdpyBackend XDPY_WINDOW_BACKEND = {
    web_open,        xdpy_record_resize,       xdpy_record_fit,          web_show,         web_close,
    web_set_zoom,    web_zoom,         web_set_fullscreen, web_fullscreen,
    web_to_frame,    web_no,           web_no,           web_connection,   web_window,
    web_display_name,
    web_poll_key,    web_poll_pointer, web_nothing,      web_nothing,      web_poll_pointer,
    web_no_sleep,
};
