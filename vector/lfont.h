// LFONT: text drawn with vector glyphs.
//
// Glyph n of the list draws character code n; a glyph is an Obj2D and is
// drawn scaled and rotated like any object, its origin at the pen. The glyph
// objects are shared state: drawing a character writes the font's scale,
// angle and pen into that glyph and leaves them there, and the font's colour
// too: a colour set for the font reaches each glyph when it is next drawn.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "base/list.h"
#include "image/img.h"
#include "vector/vec2d.h"

struct LineFont {
    Vec2D* pen;         // owned; origin of the next glyph
    Vec2D* advance;     // owned; cell size before scaling, (16, 16) when new
    int32_t character;  // code of the glyph drawn next
    Vec2D* scale;       // owned; (1, 1) when new
    int32_t angle;      // 1024ths of a turn
    List* glyphs;       // Obj2D*, entry n draws code n; entries may be null
    Image* target;      // not owned
    uint32_t colour;    // the last lfont_set_colour, while colour_pending
    bool colour_pending;   // glyphs drawn take colour (off after lfont_random_colours)
    bool glyphs_even;   // every glyph's points are in its own colour, after one whole colouring
};

extern Diagnostics lfont_diagnostics;   // "LFONT Error."

LineFont* lfont_new();
// Releases the vectors, every glyph object, the glyph list and the record.
void lfont_free(LineFont** font);
void lfont_set_colour(LineFont* font, uint32_t colour);
// Each glyph its own light colour from rand().
void lfont_random_colours(LineFont* font);
// Draws one glyph at the pen; returns how far the pen moved.
int32_t lfont_draw_char(LineFont* font, int32_t code);
void lfont_draw_line(LineFont* font, const char* text);   // up to a newline
void lfont_draw_text(LineFont* font, const char* text);   // newlines start a new line
void lfont_draw_hex8(LineFont* font, uint32_t value);
void lfont_draw_hex16(LineFont* font, uint32_t value);
void lfont_draw_hex32(LineFont* font, uint32_t value);
void lfont_draw_decimal(LineFont* font, uint32_t value);  // ten digits
