#include "driver/demo.h"
#include "audio/xsnd.h"
#include "assets/assets.h"
#include "effects/rainbow.h"
#include "image/imgfx.h"
#include "image/pnm.h"

#include <cstdio>
#include <cstdlib>

Diagnostics quondemo_diagnostics = {"QUONDEMO Error.", false};

DisplaySettings display_settings = {
    /*clear*/ 1, /*fade*/ 1, /*fade_amount*/ 0x010101, /*background*/ 0x000000,
    /*blur*/ 0, /*glare*/ 0, /*scroll*/ 1, /*rasters*/ 1, /*fps_overlay*/ 0,
    /*music_paused*/ 0, /*demo_paused*/ 0,
};

uint8_t demo_control = 0;
const char* current_title = "";
const char* current_word = nullptr;

const char* const DemoWords[DEMO_WORD_COUNT] = {
    "QUON", "*VR*", "KILO", "MEGA", "GIGA", "TERA", "TECH", "BYTE", "TELE", "DEMO", "EXPO",
    "CODE", "CELL", "PASS", "SOFT", "FREE", "LOVE", "KISS", "FLOW", "HEAD", "BEAT", "BLUE",
    "LIME", "GOOD", "BEST", "GODS", "BOSS", "STAR", "MOON", "DISC", "SHIP", "RAYS", "KAOS",
    "BOOM", "COOL", "ISLE", "PORT", "SNOW", "TREE", "ROCK", "GOLD", "GLOW", "BALL", "ONLY",
    "AUTO", "FAME", "SOLO", "2016", "COPY", "GAME", "HOUR", "YEAR",
};

Display* display = nullptr;
Keyboard* keyboard = nullptr;
Image* work_image = nullptr;
Image* post_image_a = nullptr;
Image* post_image_b = nullptr;
SoundDevice* sound_device = nullptr;
Pointer* pointer = nullptr;
Sample* rainbow_ramp = nullptr;
Image* ball_texture = nullptr;
Image* wobble_logo = nullptr;
Image* colour_strip = nullptr;
Raster* raster_bars = nullptr;
Font* small_font = nullptr;
Font* title_font = nullptr;
Font* scroll_font = nullptr;
LineFont* line_font16 = nullptr;
LogoFly* logo_fly = nullptr;
PointerSprite* pointer_sprite = nullptr;
Music* music = nullptr;
Random* demo_random = nullptr;
FrameClock* frame_clock = nullptr;
bool demo_capture_frames = false;

static Image* demo_new_screen_image()
{
    Image* image = img_new();
    img_resize(image, DEMO_WIDTH, DEMO_HEIGHT);
    return image;
}

void demo_pick_word() { current_word = DemoWords[random() % DEMO_WORD_COUNT]; }

void demo_start()
{
    // 1. Window, keyboard, sound device, pointer. Without a window there is
    // nothing to show, so that is the one failure the driver does not ride out.
    display = xdpy_open();
    if (!display) {
        std::fprintf(stderr, "quondemo: cannot open the X display \"%s\"; is an X server running and DISPLAY set?\n",
                     xdpy_display_name());
        std::exit(1);
    }
    if (demo_capture_frames) xdpy_set_capture(display, true);
    keyboard = xkbd_new();
    sound_device = xsnd_open();
    // Placeholder: the pointer (xptr_new) arrives with the pointer module.
    xdpy_resize(display, DEMO_WIDTH, DEMO_HEIGHT);

    // 2. The work image.
    work_image = demo_new_screen_image();

    // 3. Seeds of libc's generators.
    srand(17713);
    srandom(17713);

    // 4. The start-up picture.
    demo_splash();
    // 5. The start-up logo, inverted, added over the centre.
    if (Image* logo = img_from_pnm(asset_splash_logo.data, asset_splash_logo.size)) {
        imgfx_invert(logo);
        imgfx_blit_add(logo, work_image, 0, 0, (DEMO_WIDTH - logo->width) / 2, (DEMO_HEIGHT - logo->height) / 2,
                       logo->width, logo->height);
        img_destroy(&logo);
    }

    // 6. Present the start-up picture once; it stays up during the rest of
    // the start-up.
    xdpy_present(display, work_image);

    // 7. Post-processing images.
    post_image_a = demo_new_screen_image();
    post_image_b = demo_new_screen_image();

    // 8. Re-seed rand().
    srand(273880913);

    // 9. The rainbow ramp.
    rainbow_ramp = rainbow_new();
    // 10. Placeholder: the 256 x 128 colour picture and the wobble logo.
    // 11. Placeholder: the raster bars.
    // 12. Placeholder: small_font, title_font, then scroll_font.
    // 13. Placeholder: the colour strip, then line_font16.

    // 14. Background black.
    display_settings.background = 0x000000;

    // 15. Placeholder: the logo fly.

    // 16.
    demo_pick_word();

    // 17. Placeholder: the pointer sprite.
    // 18. The music synthesis, the longest job, while the start-up picture
    // is up.
    demo_make_music();

    // 19. The driver's own generator and the frame clock.
    demo_random = random_new();
    if (demo_random) demo_random->state_a = 0x6789ABCDu;
    frame_clock = fps_new();
    if (frame_clock) frame_clock->target_rate = 50;
}

void demo_run_schedule_once()
{
    scene_stars_light_8();
    scene_sort();
    scene_finite_state();
    scene_sort();
    scene_scroll();
    scene_sort();
    scene_clouds();
    scene_sort();
    // Four independent chances, each drawn after the previous scene ended.
    if ((random() & 15) == 0) scene_music_mix_show();
    if ((random() & 15) == 0) scene_aquarella();
    if ((random() & 15) == 0) scene_height_field();
    if ((random() & 15) == 0) scene_3d_balls();
}

void demo_main()
{
    demo_start();
    for (;;) demo_run_schedule_once();
}
