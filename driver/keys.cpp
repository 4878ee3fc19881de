#include "driver/keys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/scene_menu.h"
#include "driver/help_overlay.h"
#include "driver/moment.h"
#include "driver/overlay.h"
#include "driver/requests.h"
#include "driver/window_marks.h"
#include "vector/scroll.h"

namespace {

// Flips the lowest bit only, so a flag that starts as 0 or 1 stays one of the two.
void toggle(uint8_t& flag) { flag ^= 1; }

void key_exit() { request_fade_out(); }

void key_next_scene() { request_next_scene(); }

// The scroll-speed keys do nothing until the first scroll text exists.
void key_scroll_faster()
{
    if (scroller) scroller->speed = std::min(scroller->speed + 1, 16);
}

// Below 0 the speed changes sign instead of stopping, down to -16. From 5, five presses reach 0
// and the sixth gives -1.
void key_scroll_slower()
{
    if (scroller) scroller->speed = std::max(scroller->speed - 1, -16);
}

// The floor of 1 keeps the target from reaching zero or going negative, however often the key is
// pressed.
void key_rate_down()
{
    if (frame_clock) frame_clock->target_rate = std::max(frame_clock->target_rate - 1, 1);
}

void key_rate_up()
{
    if (frame_clock) frame_clock->target_rate = std::min(frame_clock->target_rate + 1, 100);
}

// Black, then white, then a random colour from libc, then black again.
void key_background()
{
    uint32_t& background = display_settings.background;
    if (background == 0x000000)
        background = 0xFFFFFF;
    else if (background == 0xFFFFFF)
        background = static_cast<uint32_t>(random()) & 0xFFFFFF;
    else
        background = 0x000000;
}

// The volume is --gain's level, in its range; the mark says where it is.
void change_volume(int32_t step_db)
{
    xsnd_set_gain(std::clamp(xsnd_gain() + step_db, XSND_GAIN_MIN_DB, XSND_GAIN_MAX_DB));
    window_marks_volume(xsnd_gain(), xsnd_muted());
}

void key_mute()
{
    xsnd_set_muted(!xsnd_muted());
    window_marks_volume(xsnd_gain(), xsnd_muted());
}

// The step holds the frame's close at its key while paused.
void key_pause_demo() { toggle(display_settings.demo_paused); }

}  // namespace

// Each `does` fits one line of the help overlay beside the widest name.
const KeyCommand KEY_COMMANDS[] = {
    {Key::escape, "Escape", "fade out and quit", key_exit},
    {key_of_text(' '), "space", "next scene", key_next_scene},
    {key_of_text('+'), "+", "scroll text faster", key_scroll_faster},
    {key_of_text('-'), "-", "scroll text slower", key_scroll_slower},
    {key_of_text('0'), "0", "pause / resume music", [] { toggle(display_settings.music_paused); }},
    {key_of_text('1'), "1", "scroll text on / off", [] { toggle(display_settings.scroll); }},
    {key_of_text('4'), "4", "raster bars on / off", [] { toggle(display_settings.rasters); }},
    {key_of_text('5'), "5", "frame rate -1 (min 1)", key_rate_down},
    {key_of_text('6'), "6", "frame rate +1 (max 100)", key_rate_up},
    {key_of_text('8'), "8", "hex fps count on / off", [] { toggle(display_settings.fps_overlay); }},
    {key_of_text('b'), "b", "blur on / off", [] { toggle(display_settings.blur); }},
    {key_of_text('g'), "g", "glare on / off", [] { toggle(display_settings.glare); }},
    {key_of_text('f'), "f", "fade trails on / off", [] { toggle(display_settings.fade); }},
    {key_of_text('w'), "w", "clear frames on / off", [] { toggle(display_settings.clear); }},
    {key_of_text('q'), "q", "background colour cycle", key_background},
    {key_of_text('p'), "p", "pause / resume the demo", key_pause_demo},
    {key_of_text('h'), "h", "this help on / off", help_overlay_toggle},
    {key_of_text('m'), "m", "scene menu on / off", scene_menu_toggle},
#ifdef __EMSCRIPTEN__
    // The page picks the scale itself, and fullscreen is a gesture's: the
    // page's double click (or tap), a row without a key, only read; or the
    // browser's own F11, which the page never passes on.
    {Key::none, "click", "twice: fullscreen", nullptr},
    {Key::f11, "F11", "browser's fullscreen", [] {}},
#else
    {key_of_text('z'), "z", "zoom 1, 2, 3, 4, then 1", [] { xdpy_set_zoom(xdpy_zoom() >= 4 ? 1 : xdpy_zoom() + 1); }},
    {Key::f11, "F11", "fullscreen on / off", xdpy_toggle_fullscreen},
#endif
    {key_of_text('s'), "s", "screenshot (PNG)", frame_road_screenshot},
    {key_of_text('c'), "c", "save last 30 s (MP4)", moment_save},
    {key_of_text('r'), "r", "record MP4 on / off", moment_toggle_record},
    {key_of_text('['), "[", "volume -1 dB (min -30)", [] { change_volume(-1); }},
    {key_of_text(']'), "]", "volume +1 dB (max +30)", [] { change_volume(1); }},
    {key_of_text('u'), "u", "mute / unmute the sound", key_mute},
};

const size_t KEY_COMMAND_COUNT = sizeof KEY_COMMANDS / sizeof KEY_COMMANDS[0];

const KeyCommand* keys_find(Key key)
{
    if (key == Key::none) return nullptr;
    for (const KeyCommand& command : KEY_COMMANDS)
        if (command.key == key) return &command;
    return nullptr;
}

size_t keys_name_width()
{
    size_t width = 0;
    for (const KeyCommand& command : KEY_COMMANDS) width = std::max(width, std::strlen(command.name));
    return width;
}
