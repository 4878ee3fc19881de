// SCROLL: an endless line of bitmap-font characters moved pixel by pixel.
//
// A cursor marks the leftmost visible character and the offset says how many
// of its pixels have already gone out to the left. Every byte is a glyph
// cell; no byte has any other meaning. The text wraps around.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"
#include "vector/cursor.h"
#include "vector/font.h"

struct Scroller {
    int32_t x;          // where the strip's left edge goes in the target
    int32_t y;
    int32_t width;      // visible width: the target's when the text is set
    int32_t height;     // the font's cell height
    int32_t speed;      // pixels per scroll_step; negative moves right
    int32_t offset;     // pixels of the leftmost character gone out, 0 .. cell width
    const char* text;   // not owned
    Cursor* cursor;     // owned; at the leftmost visible character
    Font* font;         // not owned
    Image* target;      // not owned
};

extern Diagnostics scroll_diagnostics;   // "SCROLL error"

Scroller* scroll_new();
void scroll_free(Scroller** scroller);
void scroll_set_text(Scroller* scroller, const char* text, Font* font, Image* target);
void scroll_step(Scroller* scroller);
void scroll_draw(Scroller* scroller);          // keyed cells
void scroll_draw_opaque(Scroller* scroller);   // whole cells
