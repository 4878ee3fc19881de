// Placeholder scenes: each runs its frame count over a cleared work image
// with its title and pacing, until its own unit replaces it here.
#include "driver/demo.h"

static void demo_run_blank_scene(const char* title, int32_t frames, Pacing pacing)
{
    current_title = title;
    display_settings.blur = 0;
    display_settings.glare = 0;
    display_settings.clear = 1;
    display_settings.background = 0x000000;
    for (int32_t frame = 0; frame < frames; frame++) {
        fps_frame_start(frame_clock);
        if (demo_close_frame(pacing)) break;
    }
    current_title = "";
}

void scene_finite_state() { demo_run_blank_scene("FINITE STATE", 2500, Pacing::paced); }
void scene_clouds()
{
    demo_fade_out();
    demo_run_blank_scene("CLOUDS", 1250, Pacing::paced);
}
void scene_music_mix_show() { demo_run_blank_scene("MUSIC MIX SHOW", 1500, Pacing::paced); }
void scene_aquarella() { demo_run_blank_scene("FLOOD FILL\n AQUARELLA", 1250, Pacing::paced); }
void scene_height_field()
{
    demo_fade_out();
    demo_run_blank_scene("HEIGHT FIELD", 501, Pacing::paced);
}
void scene_3d_balls() { demo_run_blank_scene("3D BALLS", 750, Pacing::paced); }
