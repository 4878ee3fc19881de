// The display pipeline and the key commands: every frame of every scene ends
// in demo_present, the music step and demo_handle_keys.
#include <unistd.h>

#include "driver/demo.h"
#include "driver/help_overlay.h"
#include "driver/keys.h"
#include "driver/overlay.h"
#include "image/colour.h"
#include "image/imgfx.h"
#include "platform/xptr.h"

void demo_present()
{
    // Glare and blur work on copies; the work image itself is never fed back.
    // Where a stage is off, the picture goes on as it is rather than through
    // the chain's plain copy: nothing but this function reads the post
    // images, so what is shown is the same.
    const Image* shown = work_image;
    if (display_settings.glare && display_settings.blur) {
        // Both stages in one pass over rows kept in cache; the same words.
        imgfx_glow_blur(shown, post_image_b, 3);
        shown = post_image_b;
    } else if (display_settings.glare) {
        imgfx_glow(shown, post_image_a, 3);
        shown = post_image_a;
    } else if (display_settings.blur) {
        imgfx_blur(shown, post_image_b);
        shown = post_image_b;
    }
    demo_show(shown);

    if (display_settings.clear)
        img_fill(work_image, display_settings.background);
    else if (display_settings.fade) {
        if (display_settings.background == 0xFFFFFF)
            img_add_colour(work_image, display_settings.fade_amount);
        else
            img_sub_colour(work_image, display_settings.fade_amount);
    }
}

// The help overlay goes on the presented picture only.
void demo_show(const Image* picture) { xdpy_present(display, help_overlay_apply(picture)); }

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
        demo_show(work_image);
    }
}

void demo_handle_keys(Keyboard* keys)
{
    if (!keys || !keys->text) return;
    // The window's close button ends the demo as Escape does.
    const char ch = xdpy_close_requested() ? 27 : keys->text[0];
    const uint32_t keysym = keys->keysym;
    keys->text[0] = 0;
    keys->keycode = 0;
    keys->keysym = 0;
    if (const KeyCommand* command = keys_find(ch, keysym)) command->act();
}

void demo_pause_loop()
{
    // Nothing is drawn, played or paced while paused; a short sleep between
    // polls keeps the loop from burning a whole core.
    while (display_settings.demo_paused) {
        xptr_drain(pointer);
        xkbd_poll(keyboard);
        demo_handle_keys(keyboard);
        if (display_settings.demo_paused) usleep(2000);
    }
}

bool demo_close_frame(Pacing pacing)
{
    demo_present();
    demo_music_tick();
    demo_music_vary();
    xkbd_poll(keyboard);
    if (!demo_pointer_read) xptr_drain(pointer);
    demo_pointer_read = false;
    demo_handle_keys(keyboard);
    if (demo_control & DEMO_NEXT_SCENE_REQUESTED) {
        demo_control &= static_cast<uint8_t>(~DEMO_NEXT_SCENE_REQUESTED);
        return true;
    }
    fps_frame_end(frame_clock);
    if (pacing == Pacing::paced) fps_pace(frame_clock);
    return false;
}
