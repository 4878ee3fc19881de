// STARS LIGHT 8: the opening scene. 1024 twinkling stars and the big group
// word in changing rainbow colours, run through the diagonal glow so that
// everything throws light along the diagonals. The only unpaced scene.
#include <cstdlib>

#include "audio/sample.h"
#include "driver/scene.h"
#include "effects/starlit8.h"
#include "vector/lfont.h"

namespace {

StarField* opening_stars = nullptr;   // a new field for every run

void stars_setup()
{
    demo_set_look(static_cast<uint32_t>(rand() & 15) * 0x010101u + 0x101010u, 0, 1);
    scene_renew_stars(&opening_stars, 1024, 20);
    demo_pick_word();
    current_title = "STARS LIGHT 8";
}

// The group word, each glyph 48 x 96, four new random colours every frame.
void stars_opening_word()
{
    if (!line_font16) return;
    scene_place_wire_font((DEMO_WIDTH - 192) / 2, (DEMO_HEIGHT - 96) / 2, 3, 6);
    for (int32_t k = 0; k < 4; k++) {
        lfont_set_colour(line_font16, static_cast<uint32_t>(sample_get(rainbow_ramp, static_cast<int32_t>(random() % 1536))));
        lfont_draw_char(line_font16, DEMO_GROUP_WORD[k]);
    }
}

}  // namespace


Frames scene_stars_light_8()
{
    stars_setup();
    co_await demo_fade_out();
    const NextFrame next_frame = scene_frame(Pacing::unpaced);
    while (co_await next_frame) {
        display_settings.clear = 1;
        display_settings.background = 0x000000;
        starlit8_step(opening_stars);
        starlit8_draw(opening_stars);
        stars_opening_word();
        starlit8_glow_x7(work_image);
        demo_draw_title();
    }
    current_title = "";
}
