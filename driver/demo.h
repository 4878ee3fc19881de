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
#include "driver/options.h"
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

// The end of the run, asked by Escape (the close button too) or by the
// frame road (a render's last frame, or its file failing). From then on
// every frame close reports it, so each scene runs its end step (nothing is
// presented any more), the schedule returns, and demo_main finishes the
// recording and returns the exit status.
void demo_stop();
bool demo_stopping();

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

// Tests: run every one of the four chance scenes in each pass.
extern bool demo_force_random_scenes;

// The run: start-up (headless for --render), then the schedule until the
// run stops (or, for --render --passes N, after N passes); returns the exit
// status.
int demo_main(const DemoOptions& options);
void demo_start(const DemoOptions& options);
// The same start-up without an X server, for tests and benchmarks: every
// presented frame goes to `sink`, and frames are not paced.
void demo_start_headless(FrameSink sink, void* user, const DemoOptions& options = options_defaults());
// The start-up picture: a rainbow diamond and red-to-yellow discs in work_image.
void demo_splash();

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

// The frames each of them presents when it runs its course, its fades
// included (the aquarella's most), each defined beside its scene's loop.
extern const int32_t scene_stars_light_8_frames, scene_sort_frames, scene_finite_state_frames, scene_scroll_frames,
    scene_clouds_frames, scene_music_mix_show_frames, scene_aquarella_frames, scene_height_field_frames,
    scene_3d_balls_frames;
