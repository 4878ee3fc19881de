// XPTR: the X pointer over the demo's window.
//
// Follows the pointer's position and buttons from the window's events and
// hides the X cursor, so that the pointer sprite drawn into the frame takes
// its place. In headless runs there are no events; the record keeps what it
// holds.
#pragma once

#include <cstdint>

#include "base/diag.h"

struct Pointer {
    int32_t x;          // last known position in frame pixels (the window's, unzoomed)
    int32_t y;
    uint32_t buttons;   // bit 0: button 1 down, bit 1: button 2, bit 2: button 3
};

extern Diagnostics xptr_diagnostics;   // "XPTR error"

Pointer* xptr_new();                   // needs the display to be open
void xptr_poll(Pointer* pointer);      // at most one motion and one button event
void xptr_drain(Pointer* pointer);     // discards the window's queued pointer events
void xptr_hide_cursor();               // an invisible cursor, once per window
void xptr_query(Pointer* pointer);     // asks the server directly (not used by the demo)

void xptr_copy(const Pointer* source, Pointer* destination);
bool xptr_equal(const Pointer* a, const Pointer* b);
void xptr_free(Pointer** pointer);
const char* xptr_name(const Pointer* pointer);
