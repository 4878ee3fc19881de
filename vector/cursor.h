// CURSOR: a read position that walks around a text in steps and wraps at
// its end, either way. The scroller keeps one at its leftmost character.
#pragma once

#include <cstdint>

#include "base/diag.h"

struct Cursor {
    int32_t position;   // 0 <= position < length
    int32_t step;       // added by cursor_advance; may be negative
    int32_t length;
    const char* text;   // not owned
    int32_t saved;      // remembered by cursor_save
};

extern Diagnostics cursor_diagnostics;   // "CURSOR Error."

Cursor* cursor_new();   // over "QUON", step 1
void cursor_free(Cursor** cursor);
void cursor_init(Cursor* cursor, const char* text, int32_t length, int32_t step);
void cursor_advance(Cursor* cursor);
void cursor_save(Cursor* cursor);
void cursor_restore(Cursor* cursor);
