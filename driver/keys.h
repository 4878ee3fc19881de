// KEYS: the one table of key commands.
//
// The key handling, the key list of --help and the help overlay are all
// made from KEY_COMMANDS, so they cannot disagree. A key is the first text
// byte the keyboard delivers; letters are lower case only.
#pragma once

#include <cstddef>
#include <cstdint>

struct KeyCommand {
    char key;            // the text byte that triggers it
    const char* name;    // how --help and the overlay write the key
    const char* does;    // one short line
    void (*act)();
    uint32_t keysym = 0;   // keys without text (F11): the X key symbol instead
};

extern const KeyCommand KEY_COMMANDS[];
extern const size_t KEY_COMMAND_COUNT;

// The command of a text byte, or of a key symbol for the keys without
// text, or null.
const KeyCommand* keys_find(char key, uint32_t keysym = 0);

// The longest name: --help and the overlay start the texts after it.
size_t keys_name_width();
