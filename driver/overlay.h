// OVERLAY: the state behind the overlays that driver/scene.h offers the
// scenes (title, frame-rate counter, group word, raster bars, pointer
// sprite, scroll text): the scroll text itself, its strip and the strip's
// wobble, and the title's visibility. The key commands and the tests look
// at it; scenes call the overlays through their face.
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

// True while the title shows: bit 9 of the global frame count.
bool demo_title_visible();
