// WLKEYS: the Wayland keyboard through xkbcommon, as the program's key codes.
//
// The compositor hands over its keymap (the user's layout) and the
// modifiers' state; a key is named by its evdev code, as wl_keyboard gives
// it. A press becomes the program's Key and the text it types under that
// layout, so that on a German layout the key that types z is Key 'z'.
// Whether a held key repeats is the keymap's word, as on an X server.
#pragma once

#include <cstdint>

#include "platform/xkbd.h"

struct WlKeys;

struct WlKeyPress {
    Key key;         // none for a key the program does not read
    char text[9];    // what the press types (at most 8 bytes), zero-filled
};

// A keymap-less record; null when xkbcommon has no context to give.
WlKeys* wlkeys_new();
void wlkeys_free(WlKeys** keys);

// The compositor's keymap (XKB text), or one made from a layout name ("us",
// "de") with the evdev rules; false when xkbcommon refuses it, and the old
// keymap stays.
bool wlkeys_set_keymap(WlKeys* keys, const char* text);
bool wlkeys_set_layout(WlKeys* keys, const char* layout);

// The modifiers' state as wl_keyboard.modifiers gives it.
void wlkeys_set_modifiers(WlKeys* keys, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);

// A modifier's mask in the keymap ("Shift", "Control", "Lock"), for the
// tests that set a state; 0 when the keymap has none.
uint32_t wlkeys_modifier_mask(const WlKeys* keys, const char* name);

// The press of the key with that evdev code, under the keymap and modifiers.
WlKeyPress wlkeys_press(const WlKeys* keys, uint32_t evdev_code);

// Whether holding the key repeats it.
bool wlkeys_repeats(const WlKeys* keys, uint32_t evdev_code);
