// The keyboard's record; its key presses come from the display's backend.
#include <cstdlib>
#include <cstring>

#include "platform/xdpy_backend.h"
#include "platform/xkbd.h"

// Keeps one keyboard record for the whole program and passes each poll to the display backend,
// which is handed that record. The first xkbd_new() allocates it zeroed and later calls return the
// same pointer, until xkbd_free() lets go of it and the next call starts afresh. Null arguments
// are reported through xkbd_diagnostics.
Diagnostics xkbd_diagnostics = {"XKBD error", false};

namespace {

Keyboard* xkbd_record;

void xkbd_error() { diag_report(xkbd_diagnostics); }

// At most this many key presses wait: a flood (thousands from a script, a
// held key's repeats piling up behind slow frames) is not still being
// obeyed long after. The newest are kept, so the key pressed last (Escape)
// is obeyed soon.
constexpr size_t WAITING_MAX = 8;

struct Press {
    char text[9];   // empty for a key without text
    int32_t keycode;
    Key key;
};

Press waiting[WAITING_MAX];
size_t waiting_first = 0, waiting_count = 0;

void keep(const Press& press)
{
    if (waiting_count == WAITING_MAX) {
        waiting_first = (waiting_first + 1) % WAITING_MAX;
        waiting_count--;
    }
    waiting[(waiting_first + waiting_count) % WAITING_MAX] = press;
    waiting_count++;
}

// Every press the backend holds, into the waiting few.
void take_waiting()
{
    char text[9];
    Keyboard scratch = {text, 0, Key::none};
    // Bounded, should a backend never run dry.
    for (int n = 0; n < 4096; n++) {
        std::memset(text, 0, sizeof text);
        scratch.keycode = 0;
        scratch.key = Key::none;
        xdpy_backend().poll_key(&scratch);
        if (scratch.keycode == 0 && scratch.key == Key::none && !text[0]) return;
        Press press = {};
        std::memcpy(press.text, text, sizeof press.text);
        press.keycode = scratch.keycode;
        press.key = scratch.key;
        keep(press);
    }
}

}  // namespace

Keyboard* xkbd_new()
{
    if (!xkbd_record) {
        Keyboard* keyboard = static_cast<Keyboard*>(std::calloc(1, sizeof(Keyboard)));
        char* text = static_cast<char*>(std::calloc(9, 1));
        // One check serves both allocations: free() accepts null, so whichever succeeded is
        // released, and xkbd_record stays null so that a later call can try again.
        if (!keyboard || !text) {
            std::free(keyboard);
            std::free(text);
            xkbd_error();
            return nullptr;
        }
        keyboard->text = text;
        xkbd_record = keyboard;
    }
    return xkbd_record;
}

void xkbd_poll(Keyboard* keyboard)
{
    // A refusal, not the end of the program: a poll without a record takes nothing.
    if (!keyboard) {
        xkbd_error();
        return;
    }
    take_waiting();
    if (waiting_count == 0) return;
    const Press& press = waiting[waiting_first];
    waiting_first = (waiting_first + 1) % WAITING_MAX;
    waiting_count--;
    // A key without text leaves the text of the press before.
    if (press.text[0]) std::memcpy(keyboard->text, press.text, sizeof press.text);
    keyboard->keycode = press.keycode;
    keyboard->key = press.key;
}

void xkbd_free(Keyboard** keyboard)
{
    if (!keyboard || !*keyboard) {
        xkbd_error();
        return;
    }
    // Forgotten before the memory goes; otherwise the next xkbd_new() would hand out a freed
    // record.
    if (*keyboard == xkbd_record) xkbd_record = nullptr;
    std::free((*keyboard)->text);
    std::free(*keyboard);
    *keyboard = nullptr;
}

bool xkbd_is_keyboard(const Keyboard* keyboard)
{
    if (keyboard) return true;
    xkbd_error();
    return false;
}

bool xkbd_same_keyboard(const Keyboard* a, const Keyboard* b)
{
    return xkbd_is_keyboard(a) && xkbd_is_keyboard(b) && a == b;
}

const char* xkbd_name(const Keyboard* keyboard)
{
    xkbd_is_keyboard(keyboard);
    return "";
}

void xkbd_feed(char ch) { xdpy_headless_feed_key(ch, key_of_text(ch)); }
void xkbd_feed_key(Key key) { xdpy_headless_feed_key(0, key); }
