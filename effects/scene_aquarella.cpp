// FLOOD FILL AQUARELLA: a few thin rings on a plain canvas, then every
// region of the canvas colour flooded in turn by a dithered fill; with the
// rainbow variant the finished picture cycles its colours until the
// countdown runs out.
#include <cstdlib>

#include "driver/scene.h"
#include "effects/fill.h"
#include "image/blit.h"
#include "image/draw.h"

namespace {

FloodFill* aquarella_fill = nullptr;
Image* aquarella_canvas = nullptr;
Image* aquarella_index = nullptr;   // made by the first colour cycling of a run
uint32_t aquarella_ground = 0;      // the canvas colour the fill replaces
bool aquarella_rings_drawn = false;
bool aquarella_drift = false;
int32_t aquarella_shift = 0;
int32_t aquarella_countdown = 0;

// Light or dark with even odds: an odd draw picks light.
uint32_t light_or_dark()
{
    if (random() & 1) return imgfx_light_rgb(static_cast<uint32_t>(random()));
    return static_cast<uint32_t>(random()) & 0x7F7F7Fu;
}

void aquarella_setup()
{
    aquarella_fill = fill_new();
    aquarella_canvas = img_new();
    if (aquarella_canvas) img_resize(aquarella_canvas, DEMO_WIDTH, DEMO_HEIGHT);
    if (aquarella_fill) aquarella_fill->canvas = aquarella_canvas;
    aquarella_ground = light_or_dark();
    if (aquarella_canvas) img_fill(aquarella_canvas, aquarella_ground);
    aquarella_rings_drawn = false;
    aquarella_drift = (rand() & 1) != 0;
    int32_t step;
    if (aquarella_drift)
        step = static_cast<int32_t>(((static_cast<uint32_t>(random()) & 0x8000u) << 16) | 0x010101u);
    else
        step = static_cast<int32_t>(random() % 13) + 1;
    if (aquarella_fill) aquarella_fill->colour_step = step;

    demo_set_look(static_cast<uint32_t>(rand() & 63) * 0x010101u + 0x404040u, 0, 1);
    display_settings.background = light_or_dark();

    if (aquarella_index) img_destroy(&aquarella_index);
    aquarella_shift = static_cast<int32_t>(random() % 17) - 8;
    aquarella_countdown = 500;
    current_title = "FLOOD FILL\n AQUARELLA";
}

void aquarella_draw_rings()
{
    img_fill(aquarella_canvas, aquarella_ground);
    const int32_t n = rand() % 4 + 3;
    for (int32_t k = 0; k <= n; k++) {
        const int32_t x = rand() % DEMO_WIDTH;
        const int32_t y = rand() % DEMO_HEIGHT;
        const int32_t radius = rand() % 64 + 8;
        rand();   // drawn and not used
        const uint32_t colour = static_cast<uint32_t>(rand()) & 0x3F3F3Fu;
        img_circle(aquarella_canvas, x, y, radius, colour);
    }
    aquarella_rings_drawn = true;
}

// One generation, or a new seed once a region is done; false when no pixel
// of the canvas colour is left.
bool aquarella_fill_call()
{
    if (!aquarella_fill || !aquarella_canvas) return false;
    if (!aquarella_rings_drawn) aquarella_draw_rings();
    aquarella_fill->mode = 'a';
    const int32_t waiting =
        aquarella_drift ? fill_step_drift(aquarella_fill) : fill_step_rainbow(aquarella_fill);
    if (waiting != 0) return true;
    const int32_t start_x = rand() % DEMO_WIDTH;
    const int32_t start_y = rand() % DEMO_HEIGHT;
    int32_t x, y;
    if (!fill_find_seed(aquarella_canvas, aquarella_ground, start_x, start_y, &x, &y)) return false;
    fill_start(aquarella_fill, x, y, imgfx_light_rgb(static_cast<uint32_t>(rand())));
    return true;
}

void aquarella_cycle()
{
    if (!aquarella_index) aquarella_index = fill_rainbow_index(aquarella_canvas);
    fill_cycle_colours(aquarella_index, aquarella_canvas, aquarella_shift);
}

}  // namespace


Frames scene_aquarella()
{
    aquarella_setup();
    bool busy = true;
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        if (!busy) {
            if (--aquarella_countdown <= 0) break;
            if (!aquarella_drift) aquarella_cycle();
        }
        for (int32_t call = 0; call < 8; call++) {
            busy = aquarella_fill_call();
            if (!busy) break;
        }
        if (aquarella_canvas) img_copy(aquarella_canvas, work_image);
        demo_draw_fps();
        demo_draw_group_word();
        demo_draw_title();
    }
    if (aquarella_fill) fill_free(&aquarella_fill);
    if (aquarella_canvas) img_destroy(&aquarella_canvas);
    current_title = "";
}
