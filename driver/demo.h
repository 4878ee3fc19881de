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

// The run: start-up (headless for --render), then the schedule stepped
// until the run stops (or, for --render --passes N, after N passes);
// returns the exit status.
int demo_main(const DemoOptions& options);
// The run after the start-up: the schedule, round and round, or `passes`
// passes of it (none: until the run stops).
Frames demo_run(int32_t passes);
void demo_start(const DemoOptions& options);
// demo_start in its two halves: the window and the start-up picture on it;
// then the rest (the music's synthesis the longest part), which a host that
// must show the picture first (the page) runs after a turn.
void demo_start_window(const DemoOptions& options);
void demo_start_rest();
// The same start-up without an X server, for tests and benchmarks: every
// presented frame goes to `sink`, and frames are not paced.
void demo_start_headless(FrameSink sink, void* user, const DemoOptions& options = options_defaults());
// The start-up picture: a rainbow diamond and red-to-yellow discs in `target`.
void demo_splash(Image* target);
