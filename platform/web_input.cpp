// The keyboard and the pointer in the browser: the page's keydown and mouse
// events over the canvas, queued by the page (web/page.js) and taken here
// as the X units take the window's events. Headless runs take fed keys, as
// natively.
#include <emscripten.h>

#include <cstdlib>
#include <deque>

#include "platform/xdpy.h"
#include "platform/xkbd.h"
#include "platform/xptr.h"

Diagnostics xkbd_diagnostics = {"XKBD error", false};
Diagnostics xptr_diagnostics = {"XPTR error", false};

namespace {

Keyboard* xkbd_record;
std::deque<char> xkbd_fed;   // headless key presses, oldest first

void xkbd_error() { diag_report(xkbd_diagnostics); }
void xptr_error() { diag_report(xptr_diagnostics); }

// The oldest key press the page queued: its character (1 ... 255), or a
// key symbol above 255 for a key without text; 0 when none is queued.
EM_JS(int, page_take_key, (), { return Module.quonTakeKey(); });

// The pointer over the canvas in frame pixels and its buttons (bit 0 the
// first); false before the pointer has moved over it.
EM_JS(int, page_pointer, (int* x, int* y, int* buttons), {
    const p = Module.quonPointer;
    if (!p.seen) return 0;
    HEAP32[x >> 2] = p.x;
    HEAP32[y >> 2] = p.y;
    HEAP32[buttons >> 2] = p.buttons;
    return 1;
});

}  // namespace

Keyboard* xkbd_new()
{
    if (!xkbd_record) {
        Keyboard* keyboard = static_cast<Keyboard*>(std::calloc(1, sizeof(Keyboard)));
        char* text = static_cast<char*>(std::calloc(9, 1));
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
    if (!keyboard) {
        xkbd_error();
        std::exit(0);
    }
    if (xdpy_is_headless()) {
        if (xkbd_fed.empty()) return;
        keyboard->text[0] = xkbd_fed.front();
        keyboard->text[1] = 0;
        keyboard->keycode = static_cast<unsigned char>(xkbd_fed.front());
        xkbd_fed.pop_front();
        return;
    }
    const int key = page_take_key();
    if (key == 0) return;
    if (key < 256) {
        keyboard->text[0] = static_cast<char>(key);
        keyboard->text[1] = 0;
        keyboard->keysym = static_cast<uint32_t>(key);
    } else {
        keyboard->keysym = static_cast<uint32_t>(key);   // text left as it was, as for Shift natively
    }
    keyboard->keycode = key;
}

void xkbd_free(Keyboard** keyboard)
{
    if (!keyboard || !*keyboard) {
        xkbd_error();
        return;
    }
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

void xkbd_feed(char ch) { xkbd_fed.push_back(ch); }

Pointer* xptr_new()
{
    Pointer* pointer = static_cast<Pointer*>(std::calloc(1, sizeof(Pointer)));
    if (!pointer) xptr_error();
    return pointer;
}

// The page keeps only the latest position, so nothing ever piles up.
void xptr_poll(Pointer* pointer)
{
    if (!pointer) {
        xptr_error();
        return;
    }
    if (xdpy_is_headless()) return;
    int x = 0, y = 0, buttons = 0;
    if (!page_pointer(&x, &y, &buttons)) return;
    pointer->x = x;
    pointer->y = y;
    pointer->buttons = static_cast<uint32_t>(buttons);
}

void xptr_drain(Pointer* pointer)
{
    if (!pointer) xptr_error();
}

// The page hides the cursor over the canvas (its style sheet).
void xptr_hide_cursor() {}

void xptr_query(Pointer* pointer) { xptr_poll(pointer); }

void xptr_copy(const Pointer* source, Pointer* destination)
{
    if (!source || !destination) {
        xptr_error();
        return;
    }
    *destination = *source;
}

bool xptr_equal(const Pointer* a, const Pointer* b)
{
    if (!a || !b) {
        xptr_error();
        return false;
    }
    return a->x == b->x && a->y == b->y && a->buttons == b->buttons;
}

void xptr_free(Pointer** pointer)
{
    if (!pointer || !*pointer) {
        xptr_error();
        return;
    }
    std::free(*pointer);
    *pointer = nullptr;
}

const char* xptr_name(const Pointer* pointer)
{
    if (!pointer) xptr_error();
    return "";
}
