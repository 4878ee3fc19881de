#include "driver/scene.h"

#include "driver/demo.h"
#include "driver/music_program.h"
#include "driver/present.h"
#include "effects/starlit8.h"
#include "image/colour.h"
#include "platform/xptr.h"
#include "vector/lfont.h"

void scene_frame_begin() { fps_frame_start(frame_clock); }

bool scene_frame_end(Pacing pacing)
{
    demo_present();
    // Scenes without the pointer sprite never read the pointer's events:
    // every frame takes what is left, so that they do not pile up. Before
    // the music, whose block may wait for the sound device: what the pointer
    // does meanwhile is the next frame's.
    xptr_drain(pointer);
    demo_music_tick();
    demo_music_vary();
    xkbd_poll(keyboard);
    demo_handle_keys(keyboard);
    if (demo_control & DEMO_NEXT_SCENE_REQUESTED) {
        demo_control &= static_cast<uint8_t>(~DEMO_NEXT_SCENE_REQUESTED);
        return true;
    }
    fps_frame_end(frame_clock);
    if (pacing == Pacing::paced) fps_pace(frame_clock);
    return false;
}

int64_t scene_frame_count() { return frame_clock ? frame_clock->frame_count : 0; }

void scene_present_work_image() { demo_show(work_image); }

void demo_set_look(uint32_t fade_amount, uint8_t fade, uint8_t clear)
{
    display_settings.fade_amount = fade_amount;
    display_settings.blur = 0;
    display_settings.glare = 0;
    display_settings.fade = fade;
    display_settings.clear = clear;
}

void demo_fade_out()
{
    for (int i = 0; i < 32; i++) {
        img_sub_colour(work_image, 0x808080);
        scene_present_work_image();
    }
}

void scene_place_wire_font(int32_t x, int32_t y, int32_t scale_x, int32_t scale_y)
{
    if (!line_font16) return;
    line_font16->angle = 0;
    line_font16->scale->x = scale_x;
    line_font16->scale->y = scale_y;
    line_font16->pen->x = x;
    line_font16->pen->y = y;
    line_font16->target = work_image;
}

void scene_renew_stars(StarField** stars, int32_t count, int32_t twinkle)
{
    if (*stars) starlit8_free(stars);
    *stars = starlit8_new();
    if (*stars) (*stars)->image = work_image;
    starlit8_set_count(*stars, count);
    starlit8_set_twinkle(*stars, twinkle);
}
