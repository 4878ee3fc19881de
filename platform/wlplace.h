// WLPLACE: where the frame goes in a Wayland window, in physical pixels.
//
// A Wayland window's size is logical; the output's scale (an integer
// through wl_surface.set_buffer_scale, or a fraction of 120ths through
// fractional-scale-v1 and a viewport) says how many physical pixels that
// is. The frame is drawn at the largest integer block of physical pixels
// that fits, centred on black, so its pixels stay whole at any scale.
// Knows nothing of Wayland itself: the backend and the tables of its tests
// share it.
#pragma once

#include <cstdint>

// The unit of fractional-scale-v1: a scale of 1.25 is 150.
constexpr int32_t WLPLACE_SCALE_UNIT = 120;

struct WlPlacement {
    int32_t buffer_width;    // the buffer, in physical pixels
    int32_t buffer_height;
    int32_t buffer_scale;    // for wl_surface.set_buffer_scale: 1 with a viewport
    bool viewport;           // the buffer reaches the window's size through a viewport
    int32_t block;           // each frame pixel a block x block square of physical pixels
    int32_t x;               // the frame's top left corner in the buffer
    int32_t y;
};

// The placement in a window of window_width x window_height logical pixels
// at `scale` 120ths (a fraction only with `fractional`: the compositor
// offers fractional-scale-v1 and a viewporter; else the integer part counts,
// at least 1). The block is 1 .. PIXCOPY_MAX_SCALE; a window smaller than
// the frame gets a buffer that holds it.
WlPlacement wlplace_layout(int32_t window_width, int32_t window_height, int32_t scale, bool fractional,
                           int32_t frame_width, int32_t frame_height);

// A position on the window (logical, as wl_pointer gives it) in frame
// pixels, rounded down: may fall outside the frame.
void wlplace_to_frame(const WlPlacement& placement, int32_t window_width, int32_t window_height, double x, double y,
                      int32_t* frame_x, int32_t* frame_y);
