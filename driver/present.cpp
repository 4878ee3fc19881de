#include "driver/present.h"

#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/keys.h"
#include "driver/scene_menu.h"
#include "driver/window_marks.h"
#include "image/colour.h"
#include "image/imgfx.h"

namespace {

// What demo_present found for readying work_image, until it is done.
struct Readying {
    bool pending;
    uint8_t clear;
    uint8_t fade;
    uint32_t fade_amount;
    uint32_t background;
};

Readying readying = {};

}  // namespace

int32_t demo_overlay_state()
{
    const int32_t panels = (help_overlay_on ? 1 : 0) | (scene_menu_open ? 2 + 4 * scene_menu_text().marked : 0);
    return panels | (window_marks_state() << 16);   // the menu's bar stays below bit 16
}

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
    frame_road_show(shown, display_settings.music_paused ? FrameKind::held : FrameKind::counted);
    readying = {true, display_settings.clear, display_settings.fade, display_settings.fade_amount,
                display_settings.background};
}

void demo_ready_work_image()
{
    if (!readying.pending) return;
    readying.pending = false;
    if (readying.clear)
        img_fill(work_image, readying.background);
    else if (readying.fade) {
        if (readying.background == 0xFFFFFF)
            img_add_colour(work_image, readying.fade_amount);
        else
            img_sub_colour(work_image, readying.fade_amount);
    }
}

void demo_handle_keys(Keyboard* keys)
{
    if (!keys || !keys->text) return;
    // The window's close button ends the demo as Escape does.
    const bool closing = xdpy_close_requested();
    const Key key = closing ? Key::escape : keys->key;
    keys->text[0] = 0;
    keys->keycode = 0;
    keys->key = Key::none;
    if (!closing && scene_menu_take_key(key)) return;
    if (const KeyCommand* command = keys_find(key)) command->act();
}
