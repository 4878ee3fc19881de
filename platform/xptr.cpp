// The pointer's record; its events, and the window's cursor, are the
// display backend's.
#include <cstdlib>

#include "platform/xdpy_backend.h"
#include "platform/xptr.h"

// Allocates pointer records and passes polling, draining and querying to the display backend. No
// record is kept here: each xptr_new() gives a separate one, which its caller returns through
// xptr_free(). Null arguments are reported through xptr_diagnostics and the call then does no
// further work.
Diagnostics xptr_diagnostics = {"XPTR error", false};

namespace {

void xptr_error() { diag_report(xptr_diagnostics); }

}  // namespace

Pointer* xptr_new()
{
    if (!xdpy_is_open()) {
        xptr_error();
        return nullptr;
    }
    Pointer* pointer = static_cast<Pointer*>(std::calloc(1, sizeof(Pointer)));
    if (!pointer) {
        xptr_error();
        return nullptr;
    }
    xptr_hide_cursor();
    return pointer;
}

void xptr_hide_cursor() { xdpy_backend().hide_cursor(); }

void xptr_poll(Pointer* pointer)
{
    if (!pointer) {
        xptr_error();
        return;
    }
    xdpy_backend().poll_pointer(pointer);
    xptr_hide_cursor();
}

// The record is only checked for null; the backend is not given it, so position and buttons stay
// as they were.
void xptr_drain(Pointer* pointer)
{
    if (!pointer) {
        xptr_error();
        return;
    }
    xdpy_backend().drain_pointer();
}

void xptr_query(Pointer* pointer)
{
    if (!pointer) {
        xptr_error();
        return;
    }
    xdpy_backend().query_pointer(pointer);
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
    // Buttons count as well as position: two records at the same place, one with buttons 1 and the
    // other with buttons 3, are unequal.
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
