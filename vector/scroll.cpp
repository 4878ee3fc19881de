/*
 * Moves a line of text sideways by whole pixels and draws the part that fits the strip. The place
 * in the text is split in two: the cursor holds the leftmost character and the offset the pixels
 * of it already gone. scroll_step carries whole cells from the offset into the cursor; drawing
 * starts that many pixels left of the strip and walks the same cursor onwards, then puts it back.
 * A new scroller has no font or target, so scroll_set_text must come before stepping or drawing.
 */
#include "vector/scroll.h"

#include <cstdlib>
#include <cstring>

Diagnostics scroll_diagnostics = {"SCROLL error", false};

static const char SCROLL_DEFAULT_TEXT[] = "A scroll's default text. ";

// The cell width must be positive because both stepping and drawing divide by it.
static bool scroll_usable(const Scroller* scroller)
{
    if (scroller && scroller->text && scroller->cursor && scroller->cursor->text && scroller->font &&
        scroller->target && scroller->font->cell_width > 0)
        return true;
    diag_report(scroll_diagnostics);
    return false;
}

static int32_t text_length(const char* text)
{
    const size_t n = std::strlen(text);
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

Scroller* scroll_new()
{
    Scroller* scroller = static_cast<Scroller*>(std::calloc(1, sizeof(Scroller)));
    if (scroller) scroller->cursor = cursor_new();
    if (!scroller || !scroller->cursor) {
        scroll_free(&scroller);
        diag_report(scroll_diagnostics);
        return nullptr;
    }
    scroller->speed = 1;
    scroller->text = SCROLL_DEFAULT_TEXT;
    cursor_init(scroller->cursor, SCROLL_DEFAULT_TEXT, text_length(SCROLL_DEFAULT_TEXT), 1);
    return scroller;
}

void scroll_free(Scroller** scroller)
{
    if (!scroller || !*scroller) return;
    cursor_free(&(*scroller)->cursor);
    std::free(*scroller);
    *scroller = nullptr;
}

void scroll_set_text(Scroller* scroller, const char* text, Font* font, Image* target)
{
    if (!scroller || !text || !font || !target) return diag_report(scroll_diagnostics);
    // The new cursor is made before the old one is freed, so a failed allocation leaves the
    // scroller as it was.
    Cursor* cursor = cursor_new();
    if (!cursor) return diag_report(scroll_diagnostics);
    cursor_init(cursor, text, text_length(text), 1);
    cursor_free(&scroller->cursor);
    scroller->cursor = cursor;
    scroller->text = text;
    scroller->font = font;
    scroller->target = target;
    scroller->x = 0;
    scroller->y = 0;
    scroller->width = target->width;
    scroller->height = font->cell_height;
}

void scroll_step(Scroller* scroller)
{
    if (!scroll_usable(scroller)) return;
    const int32_t w = scroller->font->cell_width;
    const int32_t offset = scroller->offset + scroller->speed;
    // With cells 8 wide, offset 6 and speed 5 give 11: one character on, offset 3. Offset 2 and
    // speed -5 give -3: one character back, offset 5.
    if (offset >= w) {
        scroller->cursor->step = offset / w;
        cursor_advance(scroller->cursor);
        scroller->offset = offset % w;
    } else if (offset < 0) {
        // Truncating division: a step back ending on a cell boundary leaves
        // the offset at w, the same picture as 0 one character further back.
        scroller->cursor->step = offset / w - 1;
        cursor_advance(scroller->cursor);
        scroller->offset = w + offset % w;
    } else {
        scroller->offset = offset;
    }
}

static void scroll_draw_cells(Scroller* scroller, uint8_t mode)
{
    if (!scroll_usable(scroller)) return;
    Font* font = scroller->font;
    Cursor* cursor = scroller->cursor;
    const uint8_t mode_before = font->mode;
    font->pen_x = scroller->x - scroller->offset;
    font->pen_y = scroller->y;
    font->target = scroller->target;
    font->mode = mode;
    // Two extra cells cover the partly visible ones at both edges.
    const int32_t n = scroller->width / font->cell_width + 2;
    // The walk moves the scroller's own cursor, so it is saved first; otherwise each draw would
    // also scroll the text. The step is set to 1 because scroll_step may have left another value
    // there.
    cursor_save(cursor);
    cursor->step = 1;
    for (int32_t i = 0; i < n; i++) {
        // The cast makes bytes from 128 up negative whether or not plain char is signed: 0xE4
        // becomes -28.
        font->character = static_cast<signed char>(cursor->text[cursor->position]);
        font_draw_char(font);
        cursor_advance(cursor);
    }
    cursor_restore(cursor);
    font->mode = mode_before;
}

void scroll_draw(Scroller* scroller) { scroll_draw_cells(scroller, FONT_MODE_KEYED); }

void scroll_draw_opaque(Scroller* scroller) { scroll_draw_cells(scroller, FONT_MODE_COPY); }
