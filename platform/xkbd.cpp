// The keyboard's record; its key presses come from the display's backend.
#include <cstdlib>

#include "platform/xdpy_backend.h"
#include "platform/xkbd.h"

Diagnostics xkbd_diagnostics = {"XKBD error", false};

namespace {

Keyboard* xkbd_record;

void xkbd_error() { diag_report(xkbd_diagnostics); }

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
    // A refusal, not the end of the program: a poll without a record takes nothing.
    if (!keyboard) {
        xkbd_error();
        return;
    }
    xdpy_backend().poll_key(keyboard);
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

void xkbd_feed(char ch) { xdpy_headless_feed_key(ch, key_of_text(ch)); }
void xkbd_feed_key(Key key) { xdpy_headless_feed_key(0, key); }
