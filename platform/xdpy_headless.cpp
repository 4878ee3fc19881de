// The display without an X server: the record follows the frames' size and
// every presented frame goes to the sink. A plain window as far as anyone
// asks: zoom 1, never fullscreen, no window manager to ask for a close, no
// connection. Key presses are the ones fed; the pointer never moves; nothing
// sleeps, so a scene runs as fast as it draws.
#include <deque>

#include "platform/xdpy_backend.h"
#include "platform/xkbd.h"

namespace {

FrameSink headless_sink = nullptr;
void* headless_user = nullptr;
struct FedKey {
    char text;
    Key key;
};
std::deque<FedKey> headless_keys;   // fed key presses, oldest first

bool headless_open(Display*, const XdpyConfig&) { return true; }

void headless_show(Display*, const Image* frame)
{
    if (headless_sink) headless_sink(frame, headless_user);
}

void headless_close() {}

void headless_set_zoom(int32_t) {}
int32_t headless_zoom() { return 1; }
void headless_set_fullscreen(bool) {}
bool headless_fullscreen() { return false; }
void headless_to_frame(int32_t*, int32_t*) {}
bool headless_no() { return false; }
void* headless_connection() { return nullptr; }
unsigned long headless_window() { return 0; }
const char* headless_display_name() { return ""; }

void headless_poll_key(Keyboard* keyboard)
{
    if (headless_keys.empty()) return;
    const FedKey fed = headless_keys.front();
    headless_keys.pop_front();
    if (fed.text) {
        keyboard->text[0] = fed.text;
        keyboard->text[1] = 0;
    }
    keyboard->keycode = static_cast<int32_t>(fed.key);
    keyboard->key = fed.key;
}

void headless_pointer(Pointer*) {}
void headless_nothing() {}
void headless_sleep(int32_t) {}

}  // namespace

void xdpy_headless_set_sink(FrameSink sink, void* user)
{
    headless_sink = sink;
    headless_user = user;
}

void xdpy_headless_feed_key(char text, Key key) { headless_keys.push_back({text, key}); }

const XdpyBackend XDPY_HEADLESS_BACKEND = {
    headless_open,       xdpy_record_resize,     xdpy_record_fit,        headless_show,    headless_close,
    headless_set_zoom,   headless_zoom,       headless_set_fullscreen, headless_fullscreen,
    headless_to_frame,   headless_no,         headless_no,         headless_connection, headless_window,
    headless_display_name,
    headless_poll_key,   headless_pointer,    headless_nothing,    headless_nothing, headless_pointer,
    headless_sleep,
};
