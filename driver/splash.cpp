// The start-up picture: a growing diamond of rainbow outlines whose hue step
// is drawn from random(), under discs shading from red towards yellow.
// Colours come from RAINBOW_TABLE (red first), not from the ramp.
#include <cstdlib>

#include "driver/demo.h"
#include "effects/rainbow.h"
#include "image/draw.h"
#include "image/imgfx.h"

void demo_splash(Image* work_image)
{
    const int32_t cx = DEMO_WIDTH / 2, cy = DEMO_HEIGHT / 2;
    const int32_t step = static_cast<int32_t>(random() % 12) + 1;
    for (int32_t i = 0; i < 256; i++) {
        const int32_t h = i * step;
        uint32_t q[4];
        for (int32_t k = 0; k < 4; k++) q[k] = RAINBOW_TABLE[static_cast<size_t>((h + 384 * k) % RAINBOW_SIZE)];
        imgfx_gradient_line(work_image, cx - i, cy, q[0], cx, cy - i, q[1]);
        imgfx_gradient_line(work_image, cx, cy - i, q[1], cx + i, cy, q[2]);
        imgfx_gradient_line(work_image, cx + i, cy, q[2], cx, cy + i, q[3]);
        imgfx_gradient_line(work_image, cx, cy + i, q[3], cx - i, cy, q[0]);
    }
    img_fill_circle(work_image, cx, cy, 64, RAINBOW_TABLE[0]);
    for (int32_t j = 1; j < 64; j++) img_fill_circle(work_image, cx, cy, 64 - j, RAINBOW_TABLE[static_cast<size_t>(4 * j)]);
}
