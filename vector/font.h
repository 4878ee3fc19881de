// FONT: text drawn from a glyph sheet cut into equal cells.
//
// Cell n holds the picture for code n; cells run left to right, then row by
// row. Drawing a character copies its cell to the pen and moves the pen one
// cell right. Vertical text, enlarged characters, hexadecimal numbers and
// turned sheets are left out: nothing here needs them.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

constexpr uint8_t FONT_MODE_COPY = 0;    // whole cells
constexpr uint8_t FONT_MODE_KEYED = 1;   // black sheet pixels are skipped

struct Font {
    int32_t pen_x;          // top-left corner of the next cell in the target
    int32_t pen_y;
    int32_t cell_width;     // 6 x 6 when new
    int32_t cell_height;
    int32_t character;      // code of the cell drawn next
    Image* sheet;           // owned; its width is a whole number of cells
    Image* target;          // not owned
    uint8_t mode;           // FONT_MODE_COPY or FONT_MODE_KEYED
};

extern Diagnostics font_diagnostics;   // "FONT Error."

Font* font_new();
void font_free(Font** font);   // the sheet goes with it
// Draws cell `character` at the pen; a negative code draws nothing.
void font_draw_char(Font* font);
// Newlines and the right edge start a new line at the first pen x.
void font_draw_text(Font* font, const char* text);
// Up to a newline; stops once the pen passes the right edge.
void font_draw_line(Font* font, const char* text);
// The `digits` lowest decimal digits with leading zeros.
void font_draw_number(Font* font, uint32_t value, int32_t digits);
