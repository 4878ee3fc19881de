#include "driver/scene.h"

#include "driver/demo.h"
#include "driver/present.h"
#include "effects/starlit8.h"
#include "image/colour.h"
#include "platform/xptr.h"
#include "vector/lfont.h"

int64_t scene_frame_count() { return frame_clock ? frame_clock->frame_count : 0; }

void demo_set_look(uint32_t fade_amount, uint8_t fade, uint8_t clear)
{
    display_settings.fade_amount = fade_amount;
    display_settings.blur = 0;
    display_settings.glare = 0;
    display_settings.fade = fade;
    display_settings.clear = clear;
}

Frames demo_fade_out()
{
    demo_ready_work_image();   // Escape fades what the frame close left
    for (int32_t i = 0; i < DEMO_FADE_OUT_FRAMES; i++) {
        img_sub_colour(work_image, 0x808080);
        co_await scene_show(work_image);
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
