#include <cstdlib>
#include <deque>

#include "platform/xdpy.h"
#include "platform/xkbd.h"
#include "platform/xnames.h"

Diagnostics xkbd_diagnostics = {"XKBD error", false};

namespace {

Keyboard* xkbd_record;
std::deque<char> xkbd_fed;   // headless key presses, oldest first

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
    auto* connection = static_cast<XDisplay*>(xdpy_connection());
    if (connection && xdpy_window()) XSelectInput(connection, xdpy_window(), XDPY_EVENT_MASK);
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
    auto* connection = static_cast<XDisplay*>(xdpy_connection());
    if (!connection || !xdpy_window()) return;
    XEvent event;
    // Mapping changes reach every client unasked (xdotool and layout
    // switchers cause them); each is taken, or they pile up for the run.
    while (XCheckTypedEvent(connection, MappingNotify, &event)) XRefreshKeyboardMapping(&event.xmapping);
    // Releases are selected but never read; left queued, one would pile up
    // for every key pressed.
    while (XCheckWindowEvent(connection, xdpy_window(), KeyReleaseMask, &event)) {
    }
    if (!XCheckWindowEvent(connection, xdpy_window(), KeyPressMask, &event)) return;
    // Keys without text (Shift, cursor keys) leave the buffer as it was.
    KeySym keysym = NoSymbol;
    XLookupString(&event.xkey, keyboard->text, 8, &keysym, nullptr);
    keyboard->keysym = static_cast<uint32_t>(keysym);
    keyboard->keycode = static_cast<int32_t>(event.xkey.keycode);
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
