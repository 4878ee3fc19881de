// SCROLL: the raster scene and home of the big scroll text. Glowing stars,
// the current word in large rainbow letters, the grey logo cut into four
// wobbling slices, the bouncing scroll text and the small group word.
#include <cstdlib>

#include "audio/sample.h"
#include "driver/scene.h"
#include "effects/sine.h"
#include "effects/starlit8.h"
#include "image/blit.h"
#include "vector/lfont.h"

namespace {

StarField* scroll_scene_stars = nullptr;   // a new field for every run

void scroll_scene_setup()
{
    img_fill(work_image, 0xFFFFFF);
    demo_set_look(static_cast<uint32_t>(random() & 8) * 0x010101u + 0x080808u, 1, 0);
    display_settings.background = 0x000000;
    display_settings.scroll = 1;
    display_settings.rasters = 0;
    demo_scroll_reset();
    demo_reset_rasters();
    scene_renew_stars(&scroll_scene_stars, 256, 40);
    demo_pick_word();
    current_title = "SCROLL";
}

// The current word across the full width, rows 112 ... 143, its letters a
// quarter of the colour circle apart.
void scroll_scene_word(int64_t n)
{
    if (!line_font16) return;
    const char* word = current_word ? current_word : DEMO_GROUP_WORD;
    const int32_t hue = static_cast<int32_t>(n % 1536);
    scene_place_wire_font((DEMO_WIDTH - 256) / 2, (DEMO_HEIGHT - 32) / 2, 4, 2);
    for (int32_t k = 0; k < 4; k++) {
        lfont_set_colour(line_font16, static_cast<uint32_t>(sample_get(rainbow_ramp, (hue + 384 * k) % 1536)));
        lfont_draw_char(line_font16, word[k]);
    }
}

// The slices' phases are the residues of 17 n and 11 n: n is reduced first,
// so that they stay in the table however long the demo runs.
void scroll_scene_logo(int64_t n)
{
    const int32_t turn = static_cast<int32_t>(n % 1024);
    int32_t i = (17 * turn) % 1024;
    int32_t j = (11 * turn) % 1024;
    for (int32_t x : {192, 128, 64, 0}) {
        img_blit_key(wobble_logo, work_image, x, 0, x + (SINE_TABLE[j] >> 10), (SINE_TABLE[i] >> 10) + 32, 64, 64);
        i = (i + 48) % 1024;
        j = (j + 32) % 1024;
    }
}

// In the colour the big word set last this frame.
void scroll_scene_corner_word()
{
    if (!line_font16) return;
    scene_place_wire_font(DEMO_WIDTH - 64, DEMO_HEIGHT - 16, 1, 1);
    for (int32_t k = 0; k < 4; k++) lfont_draw_char(line_font16, DEMO_GROUP_WORD[k]);
}

}  // namespace


Frames scene_scroll()
{
    scroll_scene_setup();
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        const int64_t n = scene_frame_count();
        display_settings.clear = 1;
        display_settings.background = 0x000000;
        if (display_settings.rasters) demo_draw_rasters();
        starlit8_step(scroll_scene_stars);
        starlit8_draw(scroll_scene_stars);
        scroll_scene_word(n);
        starlit8_glow_plus7(work_image);
        if (display_settings.scroll) {
            demo_scroll_wobble_low();
            demo_scroll_show();
            demo_scroll_advance();
        }
        scroll_scene_logo(n);
        demo_draw_title();
        demo_draw_pointer();
        demo_draw_fps();
        scroll_scene_corner_word();
    }
    current_title = "";
}
