// SCENE: the face of the driver that a scene sees, and all it sees of it.
//
// A scene is a coroutine (driver/frames.h) with its setup, its loop of
// frames and its end step. Each frame opens at the top of the loop and is
// closed by the driver's step when the loop comes round; the scene table
// (driver/schedule.h) says how many frames the loop has:
//
//     Frames scene_x()
//     {
//         setup();
//         const NextFrame next_frame = scene_frame();
//         while (co_await next_frame) {
//             ...draw into work_image, then the overlays the scene wants...
//         }
//         current_title = "";
//     }
//
// Beside the pair: the screen size, the look switches, the long-lived
// objects a scene draws with, and the overlays. What the driver keeps to
// itself (window, keyboard, pointer, post-processing, the frame clock, the
// music program, the schedule) is not here; a scene includes this header
// and the modules it draws with, and nothing else of the driver.
#pragma once

#include <cstdint>

#include "driver/frames.h"
#include "image/img.h"
#include "image/rgb.h"

struct Font;
struct LineFont;
struct LogoFly;
struct Music;
struct Random;
struct Sample;
struct SoundDevice;
struct StarField;

constexpr int32_t DEMO_WIDTH = 256;
constexpr int32_t DEMO_HEIGHT = 256;

// The group's word, on the logo fly and in the overlays.
inline constexpr char DEMO_GROUP_WORD[] = "QUON";

// ---------------------------------------------------------------------------
// The frame: scene_frame() at the top of the loop, scene_show() for a
// picture between loops (driver/frames.h).

// Frames counted since start-up: the demo's global clock, never reset.
int64_t scene_frame_count();

// ---------------------------------------------------------------------------
// The look: the switches shared by keys, scenes and post-processing. Every
// scene setup chooses its own.

struct DisplaySettings {
    uint8_t clear;          // fill the work image with the background after presenting
    uint8_t fade;           // otherwise fade it by fade_amount
    uint32_t fade_amount;
    uint32_t background;
    uint8_t blur;
    uint8_t glare;
    uint8_t scroll;         // scenes with the scroll text show it
    uint8_t rasters;        // scenes with raster bars show them
    uint8_t fps_overlay;    // the frame-rate counter
    uint8_t music_paused;
    uint8_t demo_paused;
};

extern DisplaySettings display_settings;

// The presentations of demo_fade_out.
constexpr int32_t DEMO_FADE_OUT_FRAMES = 32;

// The fade amount and the fade and clear switches, with blur and glare off.
void demo_set_look(uint32_t fade_amount, uint8_t fade, uint8_t clear);
// Darkens work_image and shows it, 32 times, back to back.
Frames demo_fade_out();

extern const char* current_title;   // "" shows no title
extern const char* current_word;    // the raster scene's word
void demo_pick_word();              // a new current_word, by random()

// ---------------------------------------------------------------------------
// What scenes draw with, made once at start-up and never released.

extern Image* work_image;       // every scene draws here
extern Sample* rainbow_ramp;    // 1536 saturated colours, green first
extern Image* ball_texture;     // the 256 x 128 colour picture
extern Image* wobble_logo;      // the 256 x 64 grey logo
extern Image* colour_strip;     // the 8 x 256 colour strip
extern Font* small_font;        // 8 x 8 cells
extern LineFont* line_font16;   // the shared 16 x 16 wire font
extern LogoFly* logo_fly;       // the group word bouncing on the bottom line
extern Music* music;            // its mix is the loop that plays
extern SoundDevice* sound_device;
extern Random* demo_random;     // the driver's own generator

// The wire font at a pen position and scale, upright, drawing into work_image.
void scene_place_wire_font(int32_t x, int32_t y, int32_t scale_x, int32_t scale_y);
// A new star field of `count` stars in work_image, in place of the last one.
void scene_renew_stars(StarField** stars, int32_t count, int32_t twinkle);

// ---------------------------------------------------------------------------
// Overlays, drawn into work_image after the scene's own drawing.

void demo_draw_title();        // current_title, in the upper half of every 1024 frames
void demo_draw_fps();          // the frame-rate counter, when switched on
void demo_draw_group_word();   // the hopping group word at the bottom right
void demo_draw_rasters();      // one step of the raster bars
void demo_reset_rasters();     // the raster bars back to their start-up speed
void demo_draw_pointer();      // the pointer sprite

// The scroll text: demo_scroll_reset in a setup, then per frame one of the
// two wobbles, the show and the advance.
void demo_scroll_reset();
void demo_scroll_wobble_wide();
void demo_scroll_wobble_low();
void demo_scroll_show();
void demo_scroll_advance();
