// QUONDEMO: the driver's spine: start-up, its own long-lived objects, and
// the schedule of scenes.
//
// demo_start makes every long-lived object once, in a fixed order, and none
// is ever released. The objects and switches that scenes draw with are
// declared in their face, driver/scene.h; the ones here are the driver's
// own. The schedule reaches each scene through its entry point alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/diag.h"
#include "base/random.h"
#include "driver/scene.h"
#include "image/img.h"
#include "platform/fps.h"
#include "platform/xdpy.h"
#include "platform/xkbd.h"

extern Diagnostics quondemo_diagnostics;   // "QUONDEMO Error."

// Control byte: bit 0 exit requested, bit 1 next scene requested.
constexpr uint8_t DEMO_EXIT_REQUESTED = 1;
constexpr uint8_t DEMO_NEXT_SCENE_REQUESTED = 2;
extern uint8_t demo_control;

constexpr int32_t DEMO_WORD_COUNT = 52;
extern const char* const DemoWords[DEMO_WORD_COUNT];

struct Pointer;
struct PointerSprite;
struct Raster;

// The driver's own long-lived objects (with those of driver/scene.h, made by
// demo_start in the order of its steps).
extern Display* display;
extern Keyboard* keyboard;
extern Image* post_image_a;
extern Image* post_image_b;
extern Pointer* pointer;
extern Raster* raster_bars;
extern Font* title_font;
extern Font* scroll_font;
extern PointerSprite* pointer_sprite;
extern FrameClock* frame_clock;

// Set before demo_start to write every presented frame to frame-%05d.ppm.
extern bool demo_capture_frames;
// Tests: run every one of the four chance scenes in each pass.
extern bool demo_force_random_scenes;

[[noreturn]] void demo_main();
void demo_start();
// The same start-up without an X server, for tests and benchmarks: every
// presented frame goes to `sink`, and frames are not paced.
void demo_start_headless(FrameSink sink, void* user);
// The start-up picture: a rainbow diamond and red-to-yellow discs in work_image.
void demo_splash();
// One pass through the schedule: the eight fixed scenes, then the four
// one-in-sixteen chances in their fixed order.
void demo_run_schedule_once();

// The scheduled scenes, each defined in its own unit beside the modules it
// is built on (driver/, effects/, audio/).
void scene_stars_light_8();
void scene_sort();
void scene_finite_state();
void scene_scroll();
void scene_clouds();
void scene_music_mix_show();
void scene_aquarella();
void scene_height_field();
void scene_3d_balls();

// The scheduled scenes by name, each once, in schedule order: for runs that
// take every scene in turn (the browser page's scene check, the benchmarks).
struct DemoScene {
    const char* name;
    void (*run)();
};
constexpr size_t DEMO_SCENE_COUNT = 9;
extern const DemoScene DEMO_SCENES[DEMO_SCENE_COUNT];
