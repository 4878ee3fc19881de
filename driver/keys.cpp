/*
 * Binds keys to small actions and looks them up. keys_find turns a text byte or a key symbol into
 * a row of KEY_COMMANDS, whose act takes no arguments and works on state shared with the rest of
 * the driver: display_settings, demo_control, frame_clock and scroller. The last two may still be
 * null when a key arrives, so the actions that use them test first.
 */
#include "driver/keys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/demo.h"
#include "driver/frame_road.h"
#include "driver/help_overlay.h"
#include "driver/overlay.h"
#include "driver/present.h"
#include "vector/scroll.h"

namespace {

constexpr uint32_t KEYS_F11 = 0xFFC8;   // XK_F11

// Flips the lowest bit only, so a flag that starts as 0 or 1 stays one of the two.
void toggle(uint8_t& flag) { flag ^= 1; }

void key_exit()
{
    demo_fade_out();
    demo_stop();
}

void key_next_scene() { demo_control |= DEMO_NEXT_SCENE_REQUESTED; }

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

// The flag is flipped before the call, so demo_pause_loop starts with the new state.
void key_pause_demo()
{
    toggle(display_settings.demo_paused);
    demo_pause_loop();
}

}  // namespace

// Each `does` fits one line of the help overlay beside the widest name.
const KeyCommand KEY_COMMANDS[] = {
    {27, "Escape", "fade out and quit", key_exit},
    {' ', "space", "next scene", key_next_scene},
    {'+', "+", "scroll text faster", key_scroll_faster},
    {'-', "-", "scroll text slower", key_scroll_slower},
    {'0', "0", "pause / resume music", [] { toggle(display_settings.music_paused); }},
    {'1', "1", "scroll text on / off", [] { toggle(display_settings.scroll); }},
    {'4', "4", "raster bars on / off", [] { toggle(display_settings.rasters); }},
    {'5', "5", "frame rate -1 (min 1)", key_rate_down},
    {'6', "6", "frame rate +1 (max 100)", key_rate_up},
    {'8', "8", "fps counter on / off", [] { toggle(display_settings.fps_overlay); }},
    {'b', "b", "blur on / off", [] { toggle(display_settings.blur); }},
    {'g', "g", "glare on / off", [] { toggle(display_settings.glare); }},
    {'f', "f", "fade trails on / off", [] { toggle(display_settings.fade); }},
    {'w', "w", "clear frames on / off", [] { toggle(display_settings.clear); }},
    {'q', "q", "background colour cycle", key_background},
    {'p', "p", "pause / resume the demo", key_pause_demo},
    {'h', "h", "this help on / off", help_overlay_toggle},
    {'z', "z", "zoom 1, 2, 3, 4, then 1", [] { xdpy_set_zoom(xdpy_zoom() >= 4 ? 1 : xdpy_zoom() + 1); }},
    {0, "F11", "fullscreen on / off", xdpy_toggle_fullscreen, KEYS_F11},
    {'s', "s", "screenshot (PNG)", frame_road_screenshot},
};

const size_t KEY_COMMAND_COUNT = sizeof KEY_COMMANDS / sizeof KEY_COMMANDS[0];

const KeyCommand* keys_find(char key, uint32_t keysym)
{
    // A row with a key symbol is matched by that alone, the others by their byte: (0, 0xFFC8)
    // finds F11, while ('b', 0) can't. The test of key keeps a press without text from matching a
    // row by its zero byte. The first match wins.
    for (const KeyCommand& command : KEY_COMMANDS)
        if (command.keysym ? command.keysym == keysym : key && command.key == key) return &command;
    return nullptr;
}

size_t keys_name_width()
{
    size_t width = 0;
    for (const KeyCommand& command : KEY_COMMANDS) width = std::max(width, std::strlen(command.name));
    return width;
}
