// The browser build takes every platform unit; this one is the native
// build's, with libwayland.
#ifdef QUON_HAVE_WAYLAND
#include "platform/wlkeys.h"

#include <cstdlib>
#include <cstring>

#include <xkbcommon/xkbcommon.h>

struct WlKeys {
    xkb_context* context;
    xkb_keymap* keymap;
    xkb_state* state;
};

namespace {

// xkbcommon names keys by X's key codes: evdev's plus 8.
constexpr uint32_t EVDEV_TO_XKB = 8;

void take_keymap(WlKeys* keys, xkb_keymap* keymap)
{
    xkb_state* state = xkb_state_new(keymap);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    xkb_state_unref(keys->state);
    xkb_keymap_unref(keys->keymap);
    keys->keymap = keymap;
    keys->state = state;
}

// The few keys without text the program reads, by their symbol (the
// keypad's as the main ones); every other key by its text.
Key key_of(xkb_keysym_t symbol, char text)
{
    switch (symbol) {
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return Key::up;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return Key::down;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return Key::return_key;
    case XKB_KEY_F11: return Key::f11;
    default: return key_of_text(text);
    }
}

}  // namespace

WlKeys* wlkeys_new()
{
    WlKeys* keys = static_cast<WlKeys*>(std::calloc(1, sizeof(WlKeys)));
    if (!keys) return nullptr;
    keys->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!keys->context) {
        std::free(keys);
        return nullptr;
    }
    return keys;
}

void wlkeys_free(WlKeys** keys)
{
    if (!keys || !*keys) return;
    xkb_state_unref((*keys)->state);
    xkb_keymap_unref((*keys)->keymap);
    xkb_context_unref((*keys)->context);
    std::free(*keys);
    *keys = nullptr;
}

bool wlkeys_set_keymap(WlKeys* keys, const char* text)
{
    if (!keys || !text) return false;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(keys->context, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    take_keymap(keys, keymap);
    return keys->keymap == keymap;
}

bool wlkeys_set_layout(WlKeys* keys, const char* layout)
{
    if (!keys || !layout) return false;
    const xkb_rule_names names = {"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(keys->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    take_keymap(keys, keymap);
    return keys->keymap == keymap;
}

void wlkeys_set_modifiers(WlKeys* keys, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    if (keys && keys->state) xkb_state_update_mask(keys->state, depressed, latched, locked, 0, 0, group);
}

uint32_t wlkeys_modifier_mask(const WlKeys* keys, const char* name)
{
    if (!keys || !keys->keymap) return 0;
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keys->keymap, name);
    return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

WlKeyPress wlkeys_press(const WlKeys* keys, uint32_t evdev_code)
{
    WlKeyPress press = {};
    if (!keys || !keys->state) return press;
    const xkb_keycode_t code = evdev_code + EVDEV_TO_XKB;
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(keys->state, code);
    // The text as X's XLookupString gives it: Escape is 27, Return 13, and
    // Control makes the control characters.
    xkb_state_key_get_utf8(keys->state, code, press.text, sizeof press.text);
    press.key = key_of(symbol, press.text[0]);
    return press;
}

bool wlkeys_repeats(const WlKeys* keys, uint32_t evdev_code)
{
    return keys && keys->keymap && xkb_keymap_key_repeats(keys->keymap, evdev_code + EVDEV_TO_XKB);
}

#endif  // QUON_HAVE_WAYLAND
