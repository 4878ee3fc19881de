// KEYS: the one table of key commands.
//
// The key handling, the key list of --help and the help overlay are all
// made from KEY_COMMANDS, so they cannot disagree. A key is the program's
// own key code (platform/xkbd.h): the text byte of a key that types one,
// letters lower case only, or a code of its own (F11).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/xkbd.h"

struct KeyCommand {
    Key key;             // the key that triggers it
    const char* name;    // how --help and the overlay write the key
    const char* does;    // one short line
    void (*act)();
};

extern const KeyCommand KEY_COMMANDS[];
extern const size_t KEY_COMMAND_COUNT;

// The command of a key, or null.
const KeyCommand* keys_find(Key key);

// The longest name: --help and the overlay start the texts after it.
size_t keys_name_width();
