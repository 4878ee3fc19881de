#include <cstdlib>

#include "platform/xdpy.h"
#include "platform/xnames.h"
#include "platform/xptr.h"

Diagnostics xptr_diagnostics = {"XPTR error", false};

namespace {

constexpr long XPTR_DRAIN_MASK = 0x4C;     // button press, release and motion

Window xptr_blank_window = 0;   // the window that last received the blank cursor

void xptr_error() { diag_report(xptr_diagnostics); }

XDisplay* xptr_connection() { return static_cast<XDisplay*>(xdpy_connection()); }

// The connection to read the window's pointer events from, or null: a null
// record is refused; headless there are no events.
XDisplay* xptr_events_for(const Pointer* pointer)
{
    if (!pointer) {
        xptr_error();
        return nullptr;
    }
    XDisplay* connection = xptr_connection();
    return connection && xdpy_window() ? connection : nullptr;
}

}  // namespace

Pointer* xptr_new()
{
    if (!xdpy_is_headless() && (!xptr_connection() || !xdpy_window())) {
        xptr_error();
        return nullptr;
    }
    Pointer* pointer = static_cast<Pointer*>(std::calloc(1, sizeof(Pointer)));
    if (!pointer) {
        xptr_error();
        return nullptr;
    }
    if (xptr_connection()) XSelectInput(xptr_connection(), xdpy_window(), XDPY_EVENT_MASK);
    xptr_hide_cursor();
    return pointer;
}

void xptr_hide_cursor()
{
    XDisplay* connection = xptr_connection();
    const Window window = xdpy_window();
    if (!connection || !window || window == xptr_blank_window) return;
    xptr_blank_window = window;
    Pixmap blank = XCreatePixmap(connection, window, 1, 1, 1);
    XColor colour{};
    Cursor cursor = XCreatePixmapCursor(connection, blank, blank, &colour, &colour, 0, 0);
    XDefineCursor(connection, window, cursor);
    XFreePixmap(connection, blank);
}

void xptr_poll(Pointer* pointer)
{
    XDisplay* connection = xptr_events_for(pointer);
    if (!connection) return;
    XEvent event;
    if (XCheckWindowEvent(connection, xdpy_window(), PointerMotionMask, &event)) {
        pointer->x = event.xmotion.x;
        pointer->y = event.xmotion.y;
        xdpy_to_frame(&pointer->x, &pointer->y);
    }
    if (XCheckWindowEvent(connection, xdpy_window(), ButtonPressMask | ButtonReleaseMask, &event)) {
        static const unsigned masks[] = {Button1Mask, Button2Mask, Button3Mask};
        const unsigned button = event.xbutton.button;
        if (button >= 1 && button <= 3) {
            const uint32_t bit = 1u << (button - 1);
            // The state is the one just before the event: a press finds the
            // button up and sets its bit, a release finds it down and clears it.
            if (event.xbutton.state & masks[button - 1])
                pointer->buttons &= ~bit;
            else
                pointer->buttons |= bit;
        }
    }
    xptr_hide_cursor();
}

void xptr_drain(Pointer* pointer)
{
    XDisplay* connection = xptr_events_for(pointer);
    if (!connection) return;
    XEvent event;
    while (XCheckWindowEvent(connection, xdpy_window(), XPTR_DRAIN_MASK, &event)) {
    }
}

void xptr_query(Pointer* pointer)
{
    XDisplay* connection = xptr_events_for(pointer);
    if (!connection) return;
    Window root, child;
    int root_x, root_y, x, y;
    unsigned mask;
    if (XQueryPointer(connection, xdpy_window(), &root, &child, &root_x, &root_y, &x, &y, &mask)) {
        pointer->x = x;
        pointer->y = y;
        xdpy_to_frame(&pointer->x, &pointer->y);
        pointer->buttons = ((mask & Button1Mask) ? 1u : 0u) | ((mask & Button2Mask) ? 2u : 0u) |
                           ((mask & Button3Mask) ? 4u : 0u);
    }
    xptr_hide_cursor();
}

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
