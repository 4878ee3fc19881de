// FINITE STATE: a landscape of earth, rock and bedrock drawn from sine
// curves, sprinkled with water, grass and tree seeds, left to the element
// automaton for 2500 frames while fire is fed in along the bottom edge, over
// a dark hue-cycling sky with twinkling stars and the logo.
#include <cstdlib>

#include "audio/sample.h"
#include "base/random.h"
#include "driver/scene.h"
#include "effects/partixel.h"
#include "effects/sineline.h"
#include "effects/starlit8.h"
#include "image/blit.h"
#include "image/imgfx.h"
#include "vector/logofly.h"

namespace {

// Kept from the first run to the end of the process.
Image* landscape_grid = nullptr;
Partixel* landscape_automaton = nullptr;
// Made anew on every run.
StarField* landscape_stars = nullptr;

constexpr uint32_t BEDROCK = 0xA0A0A0;       // no element: behaves as NONE
constexpr uint32_t DEEP_BEDROCK = 0x404040;  // likewise

// Seeds `colour` on every free pixel of column x that sits on earth.
void seed_column(Image* grid, int32_t x, uint32_t colour)
{
    for (int32_t y = 0; y < grid->height; y++)
        if (img_get_pixel(grid, x, y) == PARTIXEL_AIR && img_get_pixel(grid, x, y + 1) == PARTIXEL_EARTH)
            img_put_pixel(grid, x, y, colour);
}

struct Terms {
    int32_t first, second, third;
};

// Vertical amplitudes and steps of the three terms, a height of the area,
// a top row; then the phases run on a random distance and the points follow.
void shape_curve(SineLine* curve, Terms amplitudes, Terms steps, int32_t height, int32_t top)
{
    curve->amplitude1.y = amplitudes.first;
    curve->amplitude2.y = amplitudes.second;
    curve->amplitude3.y = amplitudes.third;
    curve->step1.y = steps.first;
    curve->step2.y = steps.second;
    curve->step3.y = steps.third;
    curve->size.x = DEMO_WIDTH;
    curve->size.y = height;
    curve->position.y = top;
    for (long n = random() % 256 + 1; n > 0; n--) sineline_advance(curve);
    sineline_compute(curve);
}

void draw_landscape(Image* grid)
{
    SineLine* curve = sineline_new();
    if (!curve) return;
    sineline_set_points(curve, 256);
    sineline_randomize(curve);
    shape_curve(curve, {64, 48, 32}, {4, 8, 10}, 224, 64);
    // An 18-pixel layer of earth on bedrock.
    curve->colour = PARTIXEL_EARTH;
    sineline_draw_filled(curve, grid, 1);
    curve->position.y = 82;
    curve->colour = BEDROCK;
    sineline_draw_filled(curve, grid, 1);

    sineline_randomize(curve);
    sineline_randomize(curve);
    shape_curve(curve, {48, 24, 16}, {15, 20, 25}, 64, 192);
    // Rock over deep bedrock, with air pockets hollowed out at the bottom.
    curve->colour = PARTIXEL_ROCK;
    sineline_draw_filled(curve, grid, 1);
    curve->position.y = 224;
    curve->colour = DEEP_BEDROCK;
    sineline_draw_filled(curve, grid, 1);
    curve->position.y = 240;
    curve->colour = PARTIXEL_AIR;
    sineline_draw_filled(curve, grid, 1);
    sineline_free(&curve);

    for (int32_t k = 0; k < 1024; k++) {
        const int32_t x = static_cast<int32_t>(random() % 256);
        const int32_t y = static_cast<int32_t>(random() % 256);
        if (img_get_pixel(grid, x, y) == PARTIXEL_AIR) img_put_pixel(grid, x, y, PARTIXEL_WATER);
    }
    for (int32_t k = 0; k < 11; k++) seed_column(grid, static_cast<int32_t>(random() % 256), PARTIXEL_GRASS);
    for (int32_t k = 0; k < 8; k++) seed_column(grid, static_cast<int32_t>(random() % 256), PARTIXEL_WOOD);
}

void finite_state_setup()
{
    if (!landscape_grid) {
        landscape_grid = img_new();
        img_resize(landscape_grid, DEMO_WIDTH, DEMO_HEIGHT);
    }
    if (!landscape_grid) return;
    img_fill(landscape_grid, 0);
    draw_landscape(landscape_grid);
    if (!landscape_automaton) landscape_automaton = partixel_new();
    partixel_attach(landscape_automaton, landscape_grid);

    demo_set_look(static_cast<uint32_t>(rand() & 63) * 0x010101u + 0x202020u, 0, 1);
    display_settings.rasters = 0;
    display_settings.background = 0x000000;
    const uint32_t fly_colour = imgfx_light_rgb(static_cast<uint32_t>(rand()));
    if (logo_fly) logo_fly->colour = fly_colour;

    scene_renew_stars(&landscape_stars, 256, 6);
    current_title = "FINITE STATE";
}

void finite_state_frame()
{
    // f and w have no lasting effect here.
    display_settings.fade = 0;
    display_settings.clear = 1;
    const int32_t hue = static_cast<int32_t>(scene_frame_count() % 1536);
    display_settings.background = imgfx_sub_rgb(static_cast<uint32_t>(sample_get(rainbow_ramp, hue)), 0xE0E0E0);
    starlit8_step(landscape_stars);
    starlit8_draw(landscape_stars);
    if (wobble_logo) img_blit_key(wobble_logo, work_image, 0, 0, 0, 8, wobble_logo->width, wobble_logo->height);
    // The grid is shown as it stands before this frame's step.
    img_blit_key(landscape_grid, work_image, 0, 0, 0, 0, landscape_grid->width, landscape_grid->height);
    for (int32_t k = 0; k < 16; k++) {
        const int32_t x = static_cast<int32_t>(random_next(demo_random) % static_cast<uint32_t>(landscape_grid->width));
        partixel_set_cell(landscape_automaton, x, landscape_grid->height - 1, PARTIXEL_FIRE);
    }
    partixel_step(landscape_automaton);
}

}  // namespace


Frames scene_finite_state()
{
    finite_state_setup();
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        if (landscape_grid && landscape_automaton) finite_state_frame();
        // No scroll text and no title overlay in this scene.
        demo_draw_fps();
    }
    current_title = "";
}
