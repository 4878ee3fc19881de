// XKBD: key presses in the demo's window as the program's own key codes.
//
// Polled once per frame; each poll takes at most one key press, and at
// most eight wait (a flood keeps its newest eight). Changes of the server's
// keyboard mapping are followed as they come. In headless runs
// the presses come from xkbd_feed() instead of the X server.
//
// Every display backend translates its own key events (X key symbols, the
// page's KeyboardEvent.key, Wayland's through xkbcommon) into a Key, so the
// driver never sees what the platform calls a key.
#pragma once

#include <cstdint>

#include "base/diag.h"

// The program's own key codes. A key that types text is its first byte
// (Escape 27, Return 13, space, digits, lower-case letters, '+', '-'); the
// keys without text that the program reads come above the bytes.
enum class Key : uint32_t {
    none = 0,
    return_key = 13,
    escape = 27,
    up = 0x100,
    down,
    f11,
};

constexpr Key key_of_text(char ch) { return static_cast<Key>(static_cast<unsigned char>(ch)); }

struct Keyboard {
    char* text;        // 9 zeroed bytes: the characters of the last press (at most 8)
    int32_t keycode;   // the platform's own code of the last press (X's key code)
    Key key;           // the last press as the program's key code; none for a key it does not read
};

extern Diagnostics xkbd_diagnostics;   // "XKBD error"

Keyboard* xkbd_new();                 // one record per program, the same on every call
void xkbd_poll(Keyboard* keyboard);
void xkbd_free(Keyboard** keyboard);

bool xkbd_is_keyboard(const Keyboard* keyboard);
bool xkbd_same_keyboard(const Keyboard* a, const Keyboard* b);
const char* xkbd_name(const Keyboard* keyboard);

// Headless runs: queues one key press carrying the character ch, or one key
// without text.
void xkbd_feed(char ch);
void xkbd_feed_key(Key key);
