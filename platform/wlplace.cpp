/*
 * Turns a window's logical size and the output's scale into a buffer size, an integer block per
 * frame pixel and a centred corner, and maps window positions back into frame pixels. Both
 * functions are pure arithmetic with no state of their own. The second needs the placement the
 * first made for the same window size, since with a viewport it derives the ratio from the two.
 */
#include "platform/wlplace.h"

#include <algorithm>
#include <cmath>

#include "platform/pixcopy.h"

WlPlacement wlplace_layout(int32_t window_width, int32_t window_height, int32_t scale, bool fractional,
                           int32_t frame_width, int32_t frame_height)
{
    WlPlacement p = {};
    window_width = std::max(window_width, 1);
    window_height = std::max(window_height, 1);
    frame_width = std::max(frame_width, 1);
    frame_height = std::max(frame_height, 1);
    if (fractional) {
        // fractional-scale-v1: the buffer is the window's size times the
        // scale, rounded half away from zero.
        const int32_t s = std::max(scale, 1);
        // The product is taken in 64 bits so a large window cannot overflow it. Adding half the
        // unit rounds: 258 logical pixels at 150 give 38700 + 60 over 120, so 323, where the exact
        // value is 322.5.
        p.buffer_width = static_cast<int32_t>((int64_t{window_width} * s + WLPLACE_SCALE_UNIT / 2) / WLPLACE_SCALE_UNIT);
        p.buffer_height =
            static_cast<int32_t>((int64_t{window_height} * s + WLPLACE_SCALE_UNIT / 2) / WLPLACE_SCALE_UNIT);
        p.buffer_width = std::max(p.buffer_width, 1);
        p.buffer_height = std::max(p.buffer_height, 1);
        p.buffer_scale = 1;
        p.viewport = true;
    } else {
        p.buffer_scale = std::max(scale / WLPLACE_SCALE_UNIT, 1);
        p.buffer_width = window_width * p.buffer_scale;
        p.buffer_height = window_height * p.buffer_scale;
    }
    // The tighter direction decides. It comes out 0 when the buffer is smaller than the frame, and
    // the clamp raises that to 1.
    const int32_t fit = std::min(p.buffer_width / frame_width, p.buffer_height / frame_height);
    p.block = std::clamp(fit, 1, PIXCOPY_MAX_SCALE);
    // A window shrunk below the frame: the buffer still holds it (whole
    // buffer-scale units), the compositor cuts it.
    auto hold = [&p](int32_t size, int32_t frame) {
        // Wayland wants a buffer whose sides are multiples of its scale, hence the rounding up. A
        // 50 pixel window at buffer scale 3 gives 150; a 256 pixel frame needs more, so the side
        // becomes 258.
        const int32_t need = frame * p.block;
        if (size >= need) return size;
        return (need + p.buffer_scale - 1) / p.buffer_scale * p.buffer_scale;
    };
    p.buffer_width = hold(p.buffer_width, frame_width);
    p.buffer_height = hold(p.buffer_height, frame_height);
    // Never negative, because the buffer was enlarged first to hold the frame.
    p.x = (p.buffer_width - frame_width * p.block) / 2;
    p.y = (p.buffer_height - frame_height * p.block) / 2;
    return p;
}

void wlplace_to_frame(const WlPlacement& placement, int32_t window_width, int32_t window_height, double x, double y,
                      int32_t* frame_x, int32_t* frame_y)
{
    // Physical pixels per logical one: the buffer scale, or as the viewport
    // spreads the buffer over the window.
    const double across = placement.viewport
                              ? static_cast<double>(placement.buffer_width) / std::max(window_width, 1)
                              : placement.buffer_scale;
    const double down = placement.viewport
                            ? static_cast<double>(placement.buffer_height) / std::max(window_height, 1)
                            : placement.buffer_scale;
    // Floor, not a plain cast, keeps positions just left of or above the frame outside it: -0.5
    // becomes -1, where truncation would give 0.
    const int32_t block = std::max(placement.block, 1);
    *frame_x = static_cast<int32_t>(std::floor((x * across - placement.x) / block));
    *frame_y = static_cast<int32_t>(std::floor((y * down - placement.y) / block));
}
