// The driver's overlays: the drawings laid over a scene before the frame is
// presented — the blinking title, the frame-rate counter, the hopping group
// word, the raster bars, the pointer sprite and the long scroll text with its
// wobble. Each draws into the work image; the scenes choose which they call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/img.h"

struct Scroller;

// The scroll text: control bytes below 32 are picture cells of the scroll
// font. Its length is stored beside it.
extern const char SCROLL_TEXT[];
extern const size_t SCROLL_TEXT_LENGTH;

extern Scroller* scroller;     // made by the first demo_scroll_reset
extern Image* scroll_strip;    // 512 x 32; its y is the screen row it is shown at

// Phase, speed and amplitude of the scroll strip's two sine wobbles.
struct ScrollWobble {
    int32_t phase_a, speed_a, amplitude_a;
    int32_t phase_b, speed_b, amplitude_b;
};
extern ScrollWobble scroll_wobble;

void demo_draw_title();
void demo_draw_fps();
void demo_draw_group_word();
void demo_draw_rasters();
void demo_draw_pointer();
// Set by demo_draw_pointer; a frame that ends without it drains the pointer's
// events itself, so that scenes without the sprite do not let them pile up.
extern bool demo_pointer_read;

void demo_scroll_reset();
void demo_scroll_wobble_wide();
void demo_scroll_wobble_low();
void demo_scroll_show();
void demo_scroll_advance();

// True while the title shows: bit 9 of the global frame count.
bool demo_title_visible();
