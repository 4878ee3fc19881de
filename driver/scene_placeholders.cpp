// Placeholder scenes: each runs its frame count over a cleared work image
// with its title and pacing, until its own unit replaces it here.
#include "driver/demo.h"

[[maybe_unused]] static void demo_run_blank_scene(const char* title, int32_t frames, Pacing pacing)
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

