/*
 * Draws text, hexadecimal and decimal numbers by placing shared vector glyphs at a moving pen. The
 * line, text and number calls all end in lfont_draw_char, which loads the font's colour, scale,
 * angle and pen into the glyph, draws it and moves the pen. Colouring is mostly deferred: setting
 * a colour records it, and a glyph is repainted only when drawn with a different one. A glyph list
 * must be supplied before the font can be used.
 */
#include "vector/lfont.h"

#include <cstdlib>

#include "image/rgb.h"
#include "vector/obj2d.h"

Diagnostics lfont_diagnostics = {"LFONT Error.", false};

// The target is not part of this check: lfont_draw_char without one still moves the pen, while
// lfont_draw_text asks for it separately.
static bool lfont_usable(const LineFont* font)
{
    if (font && font->glyphs && font->pen && font->advance && font->scale) return true;
    diag_report(lfont_diagnostics);
    return false;
}

// Null stands for both a code outside the list and an empty entry, so callers handle the two
// alike.
static Obj2D* lfont_glyph(const LineFont* font, int32_t code)
{
    if (code < 0 || code >= font->glyphs->count) return nullptr;
    return static_cast<Obj2D*>(font->glyphs->items[code]);
}

LineFont* lfont_new()
{
    LineFont* font = static_cast<LineFont*>(std::calloc(1, sizeof(LineFont)));
    if (font) {
        font->pen = vec2d_new();
        font->advance = vec2d_new();
        font->scale = vec2d_new();
    }
    if (!font || !font->pen || !font->advance || !font->scale) {
        // The zeroed record lets one call release a partly built font, whichever vector could not
        // be made.
        lfont_free(&font);
        diag_report(lfont_diagnostics);
        return nullptr;
    }
    font->advance->x = font->advance->y = 16;
    font->scale->x = font->scale->y = 1;
    return font;
}

void lfont_free(LineFont** font)
{
    if (!font || !*font) return;
    vec2d_free(&(*font)->pen);
    vec2d_free(&(*font)->advance);
    vec2d_free(&(*font)->scale);
    obj2d_free_list(&(*font)->glyphs);
    std::free(*font);
    *font = nullptr;
}

// Scenes colour the font for each character they draw: the glyphs take the
// colour as they are drawn. The object text gives a glyph's segments their
// own colours, so the first colouring reaches every glyph; after it each
// glyph's colour field says what its points hold.
void lfont_set_colour(LineFont* font, uint32_t colour)
{
    if (!lfont_usable(font)) return;
    // Until one whole colouring is done, a glyph's colour field may not match its segments, and
    // the comparison in lfont_draw_char could wrongly skip a repaint. Glyphs with mixed colours
    // put in later need glyphs_even cleared.
    if (!font->glyphs_even)
        for (int32_t i = 0; i < font->glyphs->count; i++)
            if (Obj2D* glyph = lfont_glyph(font, i)) obj2d_set_colour(glyph, colour);
    font->glyphs_even = true;
    font->colour = colour;
    font->colour_pending = true;
}

void lfont_random_colours(LineFont* font)
{
    if (!lfont_usable(font)) return;
    for (int32_t i = 0; i < font->glyphs->count; i++)
        if (Obj2D* glyph = lfont_glyph(font, i))
            obj2d_set_colour(glyph, imgfx_light_rgb(static_cast<uint32_t>(rand())));
    font->glyphs_even = true;
    // Otherwise the next draw would paint the font's single colour over the random ones.
    font->colour_pending = false;
}

int32_t lfont_draw_char(LineFont* font, int32_t code)
{
    if (!lfont_usable(font)) return 0;
    font->character = code;
    Obj2D* glyph = lfont_glyph(font, code);
    // A character without a glyph takes no room: the pen stays put and the returned distance is 0.
    if (!glyph) return 0;
    if (font->colour_pending && glyph->colour != font->colour) obj2d_set_colour(glyph, font->colour);
    vec2d_copy(font->scale, glyph->scale);
    glyph->angle = font->angle;
    vec2d_copy(font->pen, glyph->position);
    if (font->target) obj2d_draw(glyph, font->target);
    // The advance is not rotated: turned glyphs still march along x.
    const int32_t step = font->scale->x * font->advance->x;
    font->pen->x += step;
    return step;
}

void lfont_draw_line(LineFont* font, const char* text)
{
    if (!lfont_usable(font)) return;
    if (!text) return diag_report(lfont_diagnostics);
    for (const char* p = text; *p && *p != '\n'; p++) lfont_draw_char(font, static_cast<unsigned char>(*p));
}

void lfont_draw_text(LineFont* font, const char* text)
{
    if (!lfont_usable(font)) return;
    if (!text || !font->target) return diag_report(lfont_diagnostics);
    // Newlines return to the x where the text began, not to the target's left edge.
    const int32_t x0 = font->pen->x;
    for (const char* p = text; *p; p++) {
        if (*p == '\n') {
            font->pen->x = x0;
            font->pen->y += font->scale->y * font->advance->y;
        } else {
            lfont_draw_char(font, static_cast<unsigned char>(*p));
        }
    }
}

static void lfont_draw_digit(LineFont* font, uint32_t digit)
{
    // Expects 0 to 15; 11 gives 'A' + 1 = 'B'.
    lfont_draw_char(font, static_cast<int32_t>(digit <= 9 ? '0' + digit : 'A' + digit - 10));
}

void lfont_draw_hex8(LineFont* font, uint32_t value)
{
    lfont_draw_digit(font, (value >> 4) & 0xF);
    lfont_draw_digit(font, value & 0xF);
}

void lfont_draw_hex16(LineFont* font, uint32_t value)
{
    // The high half goes first because the pen moves onward: 0xBEEF splits into 0xBE and 0xEF and
    // reads B, E, E, F.
    lfont_draw_hex8(font, (value >> 8) & 0xFF);
    lfont_draw_hex8(font, value & 0xFF);
}

void lfont_draw_hex32(LineFont* font, uint32_t value)
{
    lfont_draw_hex16(font, value >> 16);
    lfont_draw_hex16(font, value & 0xFFFF);
}

void lfont_draw_decimal(LineFont* font, uint32_t value)
{
    // The largest 32-bit value, 4294967295, has ten digits, so starting at 10^9 covers the full
    // range. Smaller values get leading zeros: 42 is drawn as 0000000042.
    uint32_t divisor = 1000000000;
    for (int32_t i = 0; i < 10; i++, divisor /= 10) lfont_draw_digit(font, value / divisor % 10);
}
