// XKBD: key presses in the demo's window as characters for the key commands.
//
// Polled once per frame; each poll takes at most one key press. Changes of
// the server's keyboard mapping are followed as they come. In headless runs
// the presses come from xkbd_feed() instead of the X server.
#pragma once

#include <cstdint>

#include "base/diag.h"

struct Keyboard {
    char* text;        // 9 zeroed bytes: the characters of the last press (at most 8)
    int32_t keycode;   // X key code of the last press
    uint32_t keysym;   // its X key symbol (XK_F11 ...), also for keys without text
};

extern Diagnostics xkbd_diagnostics;   // "XKBD error"

Keyboard* xkbd_new();                 // one record per program, the same on every call
void xkbd_poll(Keyboard* keyboard);
void xkbd_free(Keyboard** keyboard);

bool xkbd_is_keyboard(const Keyboard* keyboard);
bool xkbd_same_keyboard(const Keyboard* a, const Keyboard* b);
const char* xkbd_name(const Keyboard* keyboard);

// Headless runs: queues one key press carrying the character ch.
void xkbd_feed(char ch);
