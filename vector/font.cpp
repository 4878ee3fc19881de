/*
 * Draws characters, lines, wrapped text and fixed-width numbers by copying cells from a glyph
 * sheet to a target image. The public drawing calls check the font once, then set the character
 * code and let font_put copy the cell and move the pen. The pen persists between calls, so
 * successive calls continue where the last one ended.
 */
#include "vector/font.h"

#include <cstdlib>

#include "image/blit.h"

Diagnostics font_diagnostics = {"FONT Error.", false};

// A sheet width above zero is part of the check because font_put divides by it.
static bool font_usable(const Font* font)
{
    if (font && font->sheet && font->sheet->pixels && font->sheet->width > 0 && font->target &&
        font->target->pixels)
        return true;
    diag_report(font_diagnostics);
    return false;
}

Font* font_new()
{
    // Zeroed memory leaves the mode at FONT_MODE_COPY and the sheet and target null, so drawing is
    // refused until both are set.
    Font* font = static_cast<Font*>(std::calloc(1, sizeof(Font)));
    if (!font) {
        diag_report(font_diagnostics);
        return nullptr;
    }
    font->cell_width = 6;
    font->cell_height = 6;
    return font;
}

void font_free(Font** font)
{
    if (!font || !*font) return;
    img_destroy(&(*font)->sheet);
    std::free(*font);
    *font = nullptr;
}

// Draws without checking; callers have checked the font.
static void font_put(Font* font)
{
    if (font->character < 0) return;
    // 64 bits: the code is a free field and the product must not overflow.
    const int64_t along = static_cast<int64_t>(font->character) * font->cell_width;
    // The cells are treated as one long strip folded at the sheet's width. With 8 x 8 cells on a
    // 128-wide sheet, code 33 lies 264 along: sx = 8, sy = 2 * 8 = 16.
    const int64_t sheet_width = font->sheet->width;
    const int64_t sx = along % sheet_width;
    const int64_t sy = along / sheet_width * font->cell_height;
    if (sy >= INT32_MIN && sy <= INT32_MAX) {   // beyond that the cell is far off any sheet
        const auto blit = font->mode == FONT_MODE_KEYED ? img_blit_key : img_blit;
        blit(font->sheet, font->target, static_cast<int32_t>(sx), static_cast<int32_t>(sy), font->pen_x,
             font->pen_y, font->cell_width, font->cell_height);
    }
    font->pen_x += font->cell_width;
}

void font_draw_char(Font* font)
{
    if (font_usable(font)) font_put(font);
}

void font_draw_text(Font* font, const char* text)
{
    if (!font_usable(font)) return;
    if (!text) return diag_report(font_diagnostics);
    const int32_t x0 = font->pen_x;
    for (const char* p = text; *p && font->pen_y <= font->target->height; p++) {
        if (*p == '\n' || font->pen_x > font->target->width) {
            // The byte is used up by the line break.
            font->pen_y += font->cell_height;
            font->pen_x = x0;
        } else {
            // Bytes from 0x80 up become negative codes here, so they draw nothing and leave the
            // pen in place.
            font->character = static_cast<signed char>(*p);
            font_put(font);
        }
    }
}

void font_draw_line(Font* font, const char* text)
{
    if (!font_usable(font)) return;
    if (!text) return diag_report(font_diagnostics);
    for (const char* p = text; *p && *p != '\n'; p++) {
        // Unlike font_draw_text, bytes from 0x80 up select cells 128 to 255.
        font->character = static_cast<unsigned char>(*p);
        font_put(font);
        if (font->pen_x > font->target->width) break;
    }
}

void font_draw_number(Font* font, uint32_t value, int32_t digits)
{
    if (!font_usable(font)) return;
    if (digits < 0) digits = 0;
    const int32_t x0 = font->pen_x;
    // Digits come out lowest first, so the pen starts at the last place and works left. For 42 in
    // 3 digits from x = 0 with 6-wide cells, it draws 2 at 12, 4 at 6 and 0 at 0, and ends at 18.
    font->pen_x = x0 + (digits - 1) * font->cell_width;
    for (int32_t i = 0; i < digits; i++) {
        font->character = static_cast<int32_t>('0' + value % 10);
        font_put(font);
        // font_put has just moved one cell right, so two cells back makes one cell left overall.
        font->pen_x -= 2 * font->cell_width;
        value /= 10;
    }
    font->pen_x = x0 + digits * font->cell_width;
}
