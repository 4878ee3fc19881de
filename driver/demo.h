// QUONDEMO: the demo driver's shared state and its spine.
//
// The driver owns every long-lived object as a program-wide variable, made
// once by demo_start() in a fixed order and never released. Every scene is
// one function with its own counted frame loop; the common end of a frame is
// demo_close_frame().
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "base/random.h"
#include "image/img.h"
#include "platform/fps.h"
#include "platform/xdpy.h"
#include "platform/xkbd.h"

constexpr int32_t DEMO_WIDTH = 256;
constexpr int32_t DEMO_HEIGHT = 256;

extern Diagnostics quondemo_diagnostics;   // "QUONDEMO Error."

// The switches shared by keys, scenes and post-processing.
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

// Control byte: bit 0 exit requested, bit 1 next scene requested.
constexpr uint8_t DEMO_EXIT_REQUESTED = 1;
constexpr uint8_t DEMO_NEXT_SCENE_REQUESTED = 2;
extern uint8_t demo_control;

extern const char* current_title;   // "" shows no title
extern const char* current_word;    // picked from DemoWords

constexpr int32_t DEMO_WORD_COUNT = 52;
extern const char* const DemoWords[DEMO_WORD_COUNT];

struct Sample;
struct SoundDevice;
struct Music;
struct Pointer;
struct PointerSprite;
struct Raster;
struct Font;
struct LineFont;
struct LogoFly;

// Long-lived objects, made by demo_start in this order.
extern Display* display;
extern Keyboard* keyboard;
extern Image* work_image;
extern Image* post_image_a;
extern Image* post_image_b;
extern SoundDevice* sound_device;
extern Pointer* pointer;
extern Sample* rainbow_ramp;
extern Image* ball_texture;     // the 256 x 128 colour picture
extern Image* wobble_logo;      // the 256 x 64 grey logo
extern Image* colour_strip;     // the 8 x 256 colour strip
extern Raster* raster_bars;
extern Font* small_font;
extern Font* title_font;
extern Font* scroll_font;
extern LineFont* line_font16;
extern LogoFly* logo_fly;
extern PointerSprite* pointer_sprite;
extern Music* music;
extern Random* demo_random;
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
void demo_pick_word();
// One pass through the schedule: the eight fixed scenes, then the four
// one-in-sixteen chances in their fixed order.
void demo_run_schedule_once();

// Every scene setup chooses its look: the fade amount and the fade and clear
// switches, with blur and glare off.
void demo_set_look(uint32_t fade_amount, uint8_t fade, uint8_t clear);

// Display pipeline and key commands. demo_show presents one picture as it
// is, with the help overlay over it while that is on.
void demo_present();
void demo_show(const Image* picture);
void demo_fade_out();
void demo_handle_keys(Keyboard* keyboard);
void demo_pause_loop();

// Music program. demo_make_music synthesises the instruments and creates
// `music` at start-up; NOTE_TABLE holds C1 .. B8 in hertz. The two steps run
// once per frame, right after demo_present.
constexpr int32_t NOTE_COUNT = 96;
extern const int32_t NOTE_TABLE[NOTE_COUNT];
void demo_make_music();
void demo_music_tick();
void demo_music_vary();

enum class Pacing { paced, unpaced };

// The common close of every frame: present, advance the music, read and obey
// one key; then, unless the next-scene key was seen, count the frame and (for
// paced scenes) sleep to the target rate. Returns true when the scene must
// end at once; that frame is neither counted nor paced.
bool demo_close_frame(Pacing pacing = Pacing::paced);

// The scheduled scenes.
void scene_stars_light_8();
void scene_sort();
void scene_finite_state();
void scene_scroll();
void scene_clouds();
void scene_music_mix_show();
void scene_aquarella();
void scene_height_field();
void scene_3d_balls();
