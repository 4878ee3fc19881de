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

// Every shade of the 511 capped light values, computed once per call.
struct Shades {
    uint32_t of[511];
    explicit Shades(uint32_t colour)
    {
        for (int32_t v = -255; v <= 255; v++) {
            const uint32_t grey = static_cast<uint32_t>(v < 0 ? -v : v) * 0x010101u;
            of[v + 255] = v >= 0 ? imgfx_add_rgb(colour, grey) : imgfx_sub_rgb(colour, grey);
        }
    }
    uint32_t operator()(int64_t v) const { return of[std::clamp<int64_t>(static_cast<int32_t>(v), -255, 255) + 255]; }
};

constexpr int32_t QUARTER = SINE_SIZE / 4, STEPS = SINE_SIZE / 2;
const int16_t* const SINE = SINE_TABLE.data();             // steps 0 .. 511: no wrap needed
const int16_t* const COSINE = SINE_TABLE.data() + QUARTER;

// The walk without the light range line: within one latitude row a later
// step overwrites an earlier one on the same pixel, so the row is walked
// backwards and only the first step to reach each pixel is shaded and
// written; rows outside the image are skipped.
void draw_rows_walk(const Ball3D* ball)
{
    Image* image = ball->image;
    const int32_t w = image->width, h_image = image->height;
    const int64_t r = ball->radius, lx = ball->light_x, ly = ball->light_y, lz = ball->light_z;
    const Shades shade(ball->colour);
    // Last row that wrote each column; kept between calls so a frame
    // allocates nothing once the widest image has been drawn.
    static std::vector<int32_t> row_of;
    row_of.assign(static_cast<size_t>(w), -1);
    for (int32_t i = 0; i < STEPS; i++) {
        const int64_t h = (r * COSINE[i]) >> 15;
        const int64_t py = ball->y + h;
        if (py < 0 || py >= h_image) continue;
        const int64_t rho = (r * SINE[i]) >> 15;
        const int64_t hl = h * ly;
        uint32_t* row = image->pixels + static_cast<size_t>(py) * static_cast<size_t>(w);
        for (int32_t j = STEPS - 1; j >= 0; j--) {
            const int64_t dx = (rho * COSINE[j]) >> 15;
            const int64_t px = ball->x + dx;
            if (px < 0 || px >= w || row_of[static_cast<size_t>(px)] == i) continue;
            row_of[static_cast<size_t>(px)] = i;
            const int64_t dz = (rho * SINE[j]) >> 15;
            row[px] = shade((dz * lz + hl + dx * lx) / 9);
        }
    }
}

// The same pixels for radii up to LISTED_RADIUS. A row's steps depend only
// on its ring radius rho, of which a ball has at most r + 1: the steps that
// win within a row of ring radius rho (the last to reach each column, at
// most 2 rho + 1 of them) are found once per rho and call, and every row of
// that rho writes just those.
constexpr int64_t LISTED_RADIUS = 256;

struct Step {
    int32_t dx, dz;
};

void draw_rows_listed(const Ball3D* ball)
{
    Image* image = ball->image;
    const int32_t w = image->width, h_image = image->height;
    const int64_t r = ball->radius, lx = ball->light_x, ly = ball->light_y, lz = ball->light_z;
    const Shades shade(ball->colour);
    // The winners of ring radius rho from offset rho * rho (the lists of the
    // smaller radii take sum(2 k + 1) = rho * rho); sized once for the
    // largest, so a frame allocates nothing.
    static std::vector<Step> winners(static_cast<size_t>((LISTED_RADIUS + 1) * (LISTED_RADIUS + 1)));
    // The columns a list has reached, by dx + rho: marked with the list's own stamp.
    static std::vector<uint32_t> seen(static_cast<size_t>(2 * LISTED_RADIUS + 1), 0);
    static uint32_t stamp = 0;
    int32_t listed[LISTED_RADIUS + 1];
    std::fill(std::begin(listed), std::end(listed), -1);
    for (int32_t i = 0; i < STEPS; i++) {
        const int64_t h = (r * COSINE[i]) >> 15;
        const int64_t py = ball->y + h;
        if (py < 0 || py >= h_image) continue;
        const int64_t rho = (r * SINE[i]) >> 15;   // 0 .. r: the sines of the half turn are not negative
        Step* steps = winners.data() + rho * rho;
        if (listed[rho] < 0) {
            // |dx| <= rho: the table's peak is below 2^15.
            if (++stamp == 0) {
                std::fill(seen.begin(), seen.end(), 0u);
                stamp = 1;
            }
            int32_t n = 0;
            for (int32_t j = STEPS - 1; j >= 0; j--) {
                const int64_t dx = (rho * COSINE[j]) >> 15;
                uint32_t& mark = seen[static_cast<size_t>(dx + rho)];
                if (mark == stamp) continue;
                mark = stamp;
                steps[n++] = {static_cast<int32_t>(dx), static_cast<int32_t>((rho * SINE[j]) >> 15)};
            }
            listed[rho] = n;
        }
        const int64_t hl = h * ly;
        uint32_t* row = image->pixels + static_cast<size_t>(py) * static_cast<size_t>(w);
        for (int32_t k = 0; k < listed[rho]; k++) {
            const int64_t dx = steps[k].dx;
            const int64_t px = ball->x + dx;
            if (px < 0 || px >= w) continue;
            row[px] = shade((steps[k].dz * lz + hl + dx * lx) / 9);
        }
    }
}

void draw_rows(const Ball3D* ball)
{
    if (ball->radius >= 0 && ball->radius <= LISTED_RADIUS) return draw_rows_listed(ball);
    draw_rows_walk(ball);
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
