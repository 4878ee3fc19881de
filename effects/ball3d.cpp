// BALL3D: the lit sphere walk. See ball3d.h.
#include "effects/ball3d.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effects/sine.h"
#include "image/imgfx.h"

Diagnostics ball3d_diagnostics = {"BALL3D error", false};

Ball3D* ball3d_new()
{
    Ball3D* ball = static_cast<Ball3D*>(std::calloc(1, sizeof(Ball3D)));
    if (!ball) return nullptr;
    ball->x = static_cast<int32_t>(random() % 256);
    ball->y = static_cast<int32_t>(random() % 256);
    ball->z = static_cast<int32_t>(random() % 256);
    ball->width = ball->height = ball->depth = 256;
    ball->radius = static_cast<int32_t>(random() % 256);
    ball->colour = static_cast<uint32_t>(random());
    ball->seed = static_cast<int32_t>(random());
    return ball;
}

namespace {

// The walk without the light range line: within one latitude row a later
// step overwrites an earlier one on the same pixel, so the row is walked
// backwards and only the first step to reach each pixel is shaded and
// written; rows outside the image are skipped. The shades of the 511
// capped light values are computed once per call.
void draw_rows(const Ball3D* ball)
{
    Image* image = ball->image;
    const int32_t w = image->width, h_image = image->height;
    const int64_t r = ball->radius, lx = ball->light_x, ly = ball->light_y, lz = ball->light_z;
    constexpr int32_t quarter = SINE_SIZE / 4, steps = SINE_SIZE / 2;
    uint32_t shade[511];
    for (int32_t v = -255; v <= 255; v++) {
        const uint32_t grey = static_cast<uint32_t>(v < 0 ? -v : v) * 0x010101u;
        shade[v + 255] = v >= 0 ? imgfx_add_rgb(ball->colour, grey) : imgfx_sub_rgb(ball->colour, grey);
    }
    // Last row that wrote each column; kept between calls so a frame
    // allocates nothing once the widest image has been drawn.
    static std::vector<int32_t> row_of;
    row_of.assign(static_cast<size_t>(w), -1);
    const int16_t* sine = SINE_TABLE.data();                    // steps 0 .. 511: no wrap needed
    const int16_t* cosine = SINE_TABLE.data() + quarter;
    for (int32_t i = 0; i < steps; i++) {
        const int64_t h = (r * cosine[i]) >> 15;
        const int64_t py = ball->y + h;
        if (py < 0 || py >= h_image) continue;
        const int64_t rho = (r * sine[i]) >> 15;
        const int64_t hl = h * ly;
        uint32_t* row = image->pixels + static_cast<size_t>(py) * static_cast<size_t>(w);
        for (int32_t j = steps - 1; j >= 0; j--) {
            const int64_t dx = (rho * cosine[j]) >> 15;
            const int64_t px = ball->x + dx;
            if (px < 0 || px >= w || row_of[static_cast<size_t>(px)] == i) continue;
            row_of[static_cast<size_t>(px)] = i;
            const int64_t dz = (rho * sine[j]) >> 15;
            const int64_t v = (dz * lz + hl + dx * lx) / 9;
            row[px] = shade[std::clamp<int64_t>(static_cast<int32_t>(v), -255, 255) + 255];
        }
    }
}

}  // namespace

void ball3d_draw(Ball3D* ball)
{
    if (!ball || !img_usable(ball->image)) return diag_report(ball3d_diagnostics);
    if (!ball3d_diagnostics.enabled) return draw_rows(ball);
    Image* image = ball->image;
    const int32_t w = image->width, h_image = image->height;
    // 64-bit products: a radius or light vector set by hand must not overflow.
    const int64_t r = ball->radius, lx = ball->light_x, ly = ball->light_y, lz = ball->light_z;
    const uint32_t base = ball->colour;
    constexpr int32_t quarter = SINE_SIZE / 4;
    int32_t low = 0, high = 0, last = 0;
    bool first = true;
    for (int32_t i = 0; i < SINE_SIZE / 2; i++) {
        const int64_t rho = (r * SINE_TABLE[i & SINE_MASK]) >> 15;
        const int64_t h = (r * SINE_TABLE[(i + quarter) & SINE_MASK]) >> 15;
        const int64_t py = ball->y + h;
        const bool row_inside = py >= 0 && py < h_image;
        uint32_t* row = row_inside ? image->pixels + static_cast<size_t>(py) * static_cast<size_t>(w) : nullptr;
        for (int32_t j = 0; j < SINE_SIZE / 2; j++) {
            const int64_t dx = (rho * SINE_TABLE[(j + quarter) & SINE_MASK]) >> 15;
            const int64_t dz = (rho * SINE_TABLE[j & SINE_MASK]) >> 15;
            const int32_t v = static_cast<int32_t>((dz * lz + h * ly + dx * lx) / 9);
            if (first || v < low) low = v;
            if (first || v > high) high = v;
            first = false;
            last = v;
            const int64_t px = ball->x + dx;
            if (!row || px < 0 || px >= w) continue;
            // Past 255 every channel saturates anyway; the cap keeps the grey in its bytes.
            const uint32_t grey = static_cast<uint32_t>(v >= 0 ? (v > 255 ? 255 : v) : (v < -255 ? 255 : -v));
            row[px] = v >= 0 ? imgfx_add_rgb(base, grey * 0x010101u) : imgfx_sub_rgb(base, grey * 0x010101u);
        }
    }
    // The scene's balls always end on a darkened top point, so this line is
    // kept behind the switch to keep a normal run quiet.
    if ((last < 0 || last > 255) && ball3d_diagnostics.enabled) std::printf("min=%d max=%d", low, high);
}

void ball3d_free(Ball3D** ball)
{
    if (!ball || !*ball) return diag_report(ball3d_diagnostics);
    std::free(*ball);
    *ball = nullptr;
}
