// The Wayland keyboard's translation: evdev key code, modifiers and layout
// into the program's key code and the text it types.
#include <gtest/gtest.h>

#ifdef QUON_HAVE_WAYLAND
#include <linux/input-event-codes.h>

#include <string>

#include "platform/wlkeys.h"

namespace {

// One row of the table below: a key press under a given layout and modifier state, and the key and
// text expected from it.
struct KeyCase {
    const char* layout;
    const char* modifiers;   // "", "Shift", "Control", "Lock" (locked), "Mod2" (Num Lock, locked)
    uint32_t code;           // evdev
    // For keys that type something this is mostly built from the text's first byte, so Shift with
    // KEY_A expects the key of 'A', not of 'a'. Enter and Escape have named keys although they
    // type a byte.
    Key key;
    const char* text;
};

// The KEY_ names follow US key positions, so under "de" KEY_RIGHTBRACE types + and KEY_SLASH types
// -.
const KeyCase KEYS[] = {
    {"us", "", KEY_Z, key_of_text('z'), "z"},
    {"us", "", KEY_Y, key_of_text('y'), "y"},
    // The German layout swaps them: the key that types z is z.
    {"de", "", KEY_Y, key_of_text('z'), "z"},
    {"de", "", KEY_Z, key_of_text('y'), "y"},
    {"us", "", KEY_ESC, Key::escape, "\x1b"},
    {"us", "", KEY_SPACE, key_of_text(' '), " "},
    {"us", "", KEY_ENTER, Key::return_key, "\r"},
    {"us", "", KEY_KPENTER, Key::return_key, "\r"},
    {"us", "", KEY_UP, Key::up, ""},
    {"us", "", KEY_DOWN, Key::down, ""},
    {"us", "", KEY_KP8, Key::up, ""},   // the keypad's arrows without Num Lock
    {"us", "Mod2", KEY_KP8, key_of_text('8'), "8"},
    {"us", "", KEY_F11, Key::f11, ""},
    {"de", "", KEY_F11, Key::f11, ""},
    {"us", "Shift", KEY_EQUAL, key_of_text('+'), "+"},
    {"us", "", KEY_EQUAL, key_of_text('='), "="},
    {"de", "", KEY_RIGHTBRACE, key_of_text('+'), "+"},
    {"us", "", KEY_KPPLUS, key_of_text('+'), "+"},
    {"us", "", KEY_MINUS, key_of_text('-'), "-"},
    {"de", "", KEY_SLASH, key_of_text('-'), "-"},
    {"us", "Shift", KEY_A, key_of_text('A'), "A"},
    {"us", "Lock", KEY_A, key_of_text('A'), "A"},
    {"us", "Control", KEY_C, key_of_text('\x03'), "\x03"},
    {"us", "", KEY_LEFTSHIFT, Key::none, ""},
    {"de", "", KEY_SEMICOLON, key_of_text('\xc3'), "\xc3\xb6"},   // ö: its first byte, as under X
};

TEST(WlKeys, CodeModifiersAndLayoutToKeyAndText)
{
    WlKeys* keys = wlkeys_new();
    ASSERT_NE(keys, nullptr);
    for (const KeyCase& c : KEYS) {
        // One object serves all rows, so each row sets its layout first; the mask lookup and the
        // press below depend on it.
        ASSERT_TRUE(wlkeys_set_layout(keys, c.layout)) << c.layout;
        const std::string modifiers = c.modifiers;
        const uint32_t mask = modifiers.empty() ? 0 : wlkeys_modifier_mask(keys, c.modifiers);
        // A modifier name that yields no mask stops the test here, since the row would otherwise
        // run as if nothing were held.
        ASSERT_TRUE(modifiers.empty() || mask) << c.modifiers;
        const bool locks = modifiers == "Lock" || modifiers == "Mod2";
        // Lock and Mod2 are passed as locked, Shift and Control as held down. The zeros also clear
        // whatever the row before had set.
        wlkeys_set_modifiers(keys, locks ? 0 : mask, 0, locks ? mask : 0, 0);
        const WlKeyPress press = wlkeys_press(keys, c.code);
        const std::string what = std::string(c.layout) + " " + c.modifiers + " code " + std::to_string(c.code);
        EXPECT_EQ(press.key, c.key) << what;
        // STREQ tells a null pointer from "", so a key that types nothing must still give an empty
        // string.
        EXPECT_STREQ(press.text, c.text) << what;
    }
    wlkeys_free(&keys);
    // Freeing takes the pointer's address and must leave it null.
    EXPECT_EQ(keys, nullptr);
}

TEST(WlKeys, RepeatFollowsTheKeymap)
{
    WlKeys* keys = wlkeys_new();
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(wlkeys_set_layout(keys, "us"));
    EXPECT_TRUE(wlkeys_repeats(keys, KEY_EQUAL));
    EXPECT_TRUE(wlkeys_repeats(keys, KEY_SPACE));
    // A modifier held down must not repeat, unlike the character keys above.
    EXPECT_FALSE(wlkeys_repeats(keys, KEY_LEFTSHIFT));
    wlkeys_free(&keys);
}

TEST(WlKeys, RefusedKeymapKeepsTheOldOne)
{
    WlKeys* keys = wlkeys_new();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(wlkeys_press(keys, KEY_Z).key, Key::none);   // no keymap yet: nothing
    ASSERT_TRUE(wlkeys_set_layout(keys, "de"));
    EXPECT_FALSE(wlkeys_set_keymap(keys, "xkb_keymap { not a keymap"));
    // KEY_Y tells the outcomes apart: z means the German keymap is still in use, y would mean a US
    // one, and Key::none that none was left.
    EXPECT_EQ(wlkeys_press(keys, KEY_Y).key, key_of_text('z'));
    wlkeys_free(&keys);
}

}  // namespace

#else
TEST(WlKeys, NotBuiltIn) { GTEST_SKIP() << "built without the Wayland display (libwayland, xkbcommon, libdecor)"; }
#endif
