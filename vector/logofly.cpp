/*
 * Draws a short text whose letters ride a travelling sine wave. Stepping moves the wave's phase,
 * and drawing reads the phase without changing it, so a frame needs both calls. The line font does
 * the drawing, and its angle, scale, pen and colour are overwritten.
 */
#include "vector/logofly.h"

#include <cstdlib>

#include "effects/sine.h"

Diagnostics logofly_diagnostics = {"LOGOFLY error", false};

LogoFly* logofly_new()
{
    LogoFly* fly = static_cast<LogoFly*>(std::calloc(1, sizeof(LogoFly)));
    if (!fly) {
        diag_report(logofly_diagnostics);
        return nullptr;
    }
    // Set here and not in logofly_reset, so a reset leaves the sizes, position and font alone.
    fly->size_x = fly->size_y = fly->size_z = 256;
    logofly_reset(fly);
    return fly;
}

void logofly_free(LogoFly** fly)
{
    if (!fly) return;
    std::free(*fly);
    *fly = nullptr;
}

void logofly_reset(LogoFly* fly)
{
    if (!fly) return diag_report(logofly_diagnostics);
    fly->phase = 0;
    // Three draws in this order.
    fly->speed = static_cast<int32_t>(random() % 24 + 8);
    // The ranges are 8 to 31 for speed, 1 to 8 for letter_step and 16 to 115 for amplitude.
    fly->letter_step = static_cast<int32_t>(random() % 8 + 1);
    fly->amplitude = static_cast<int32_t>(random() % 100 + 16);
    fly->colour = 0xFFFFFF;
    fly->text = "QUON";
}

void logofly_step(LogoFly* fly)
{
    if (!fly) return diag_report(logofly_diagnostics);
    // The mask wraps at 512: phase 500 with speed 20 becomes 520 & 511 = 8.
    fly->phase = (fly->phase + fly->speed) & (SINE_MASK >> 1);
}

void logofly_draw(LogoFly* fly)
{
    if (!fly || !fly->font || !fly->target || !fly->text || !fly->font->pen || !fly->font->scale)
        return diag_report(logofly_diagnostics);
    LineFont* font = fly->font;
    font->angle = 0;
    font->scale->x = font->scale->y = 1;
    font->pen->x = fly->x;
    int32_t index = fly->phase;
    for (int32_t i = 0; i < LOGOFLY_MAX_LETTERS && fly->text[i]; i++) {
        lfont_set_colour(font, fly->colour);
        // The mask only matters for a phase set by hand: the step keeps it in 0..511.
        font->pen->y = fly->y - ((fly->amplitude * SINE_TABLE[index & SINE_MASK]) >> 15);
        lfont_draw_char(font, static_cast<unsigned char>(fly->text[i]));
        // Each letter reads the table letter_step entries further on, which bends the row into a
        // wave; lfont_draw_char has already moved the pen along x.
        index = (index + fly->letter_step) & (SINE_MASK >> 1);
    }
}
