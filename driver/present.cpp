#include "driver/present.h"

#include "driver/demo.h"
#include "driver/help_overlay.h"
#include "driver/keys.h"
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
        if (display_settings.demo_paused) xdpy_sleep(2000);
    }
}
