#include "driver/demo.h"

#include <cstdio>
#include <cstdlib>

#include "assets/assets.h"
#include "audio/sample.h"
#include "audio/xsnd.h"
#include "driver/frame_road.h"
#include "driver/moment.h"
#include "driver/music_program.h"
#include "driver/options.h"
#include "driver/requests.h"
#include "driver/schedule.h"
#include "driver/step.h"
#include "effects/rainbow.h"
#include "effects/raster.h"
#include "image/blit.h"
#include "image/colour.h"
#include "image/imgfx.h"
#include "image/pnm.h"
#include "platform/mouse.h"
#include "platform/xptr.h"
#include "vector/font.h"
#include "vector/lfont.h"
#include "vector/logofly.h"
#include "vector/obj2d.h"

Diagnostics quondemo_diagnostics = {"QUONDEMO Error.", false};

DisplaySettings display_settings = {
    /*clear*/ 1, /*fade*/ 1, /*fade_amount*/ 0x010101, /*background*/ 0x000000,
    /*blur*/ 0, /*glare*/ 0, /*scroll*/ 1, /*rasters*/ 1, /*fps_overlay*/ 0,
    /*music_paused*/ 0, /*demo_paused*/ 0,
};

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

// The pointer arrow, decoded with the window for its icon, drawn by the sprite.
static Image* pointer_picture = nullptr;

// 3. Seeds of libc's generators; 4. the start-up picture; 5. the start-up
// logo, inverted, added over the centre.
static void draw_start_picture(Image* target)
{
    srand(17713);
    srandom(17713);
    demo_splash(target);
    if (Image* logo = img_from_pnm(asset_splash_logo.data, asset_splash_logo.size)) {
        imgfx_invert(logo);
        imgfx_blit_add(logo, target, 0, 0, (DEMO_WIDTH - logo->width) / 2, (DEMO_HEIGHT - logo->height) / 2,
                       logo->width, logo->height);
        img_destroy(&logo);
    }
}

// The start-up picture at 16 x 16 for the window icon: each pixel the mean
// of its 16 x 16 block.
constexpr int32_t SMALL_ICON = 16;

static Image* small_icon_of(const Image* picture)
{
    Image* icon = img_new();
    if (!icon || !picture) return icon;
    img_resize(icon, SMALL_ICON, SMALL_ICON);
    const int32_t block = picture->width / SMALL_ICON;
    for (int32_t y = 0; y < SMALL_ICON; y++)
        for (int32_t x = 0; x < SMALL_ICON; x++) {
            uint32_t sum[3] = {};
            for (int32_t v = 0; v < block; v++)
                for (int32_t u = 0; u < block; u++) {
                    const uint32_t p = img_get_pixel(picture, x * block + u, y * block + v);
                    sum[0] += p >> 16 & 0xFF;
                    sum[1] += p >> 8 & 0xFF;
                    sum[2] += p & 0xFF;
                }
            const uint32_t n = static_cast<uint32_t>(block * block);
            img_put_pixel(icon, x, y, (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n);
        }
    return icon;
}

static Image* demo_new_screen_image()
{
    Image* image = img_new();
    img_resize(image, DEMO_WIDTH, DEMO_HEIGHT);
    return image;
}

// The one choice of where the music goes. A render's is silence that takes
// every block at once; otherwise the device --sound names (auto: /dev/dsp,
// then ALSA), and where none plays, silence that takes the blocks at a
// device's pace, so the demo keeps the time it has with a sound card. Every
// wait of the sound goes through the display's backend.
static SoundDevice* demo_open_sound(const DemoOptions& options)
{
    // The clock of a device that is not there sleeps as the display does.
    xsnd_set_clock(nullptr, xdpy_sleep);
    if (options.render) return xsnd_open_silent(SilentPace::at_once);
    if (options.sound == SoundWay::held) return xsnd_open_silent(SilentPace::none);
    // A screen saver is silent unless asked: the daemon starts it unasked.
    if (options_in_given_window(options) && !options.sound_given) return xsnd_open_silent(SilentPace::device);
    const bool oss = options.sound == SoundWay::oss || options.sound == SoundWay::automatic;
    const bool alsa = options.sound == SoundWay::alsa || options.sound == SoundWay::automatic;
    SoundDevice* device = oss || alsa ? xsnd_open_device(oss, alsa, options.alsa_device) : nullptr;
    if (xsnd_has_output(device)) return device;
    if (device) xsnd_close(&device);
    return xsnd_open_silent(SilentPace::device);
}

void demo_pick_word() { current_word = DemoWords[random() % DEMO_WORD_COUNT]; }

void demo_start(const DemoOptions& options)
{
    demo_start_window(options);
    demo_start_rest();
}

void demo_start_window(const DemoOptions& options)
{
    // 1. Window, keyboard, sound device, pointer. Without a window there is
    // nothing to show, so that is the one failure the driver does not ride out.
    // The window icon is the start-up picture (at 16) and the first letter
    // of the colour picture's logo (at 64), decoded once for the icon, the
    // sprite and the scenes.
    // The work image and the start-up picture in it (2 to 5) come first, so
    // that the icon is cut from it; nothing before the window draws a number.
    pointer_picture = img_from_pnm(asset_pointer.data, asset_pointer.size);
    ball_texture = img_from_pnm(asset_ball_texture.data, asset_ball_texture.size);
    work_image = demo_new_screen_image();
    draw_start_picture(work_image);
    Image* small_icon = small_icon_of(work_image);
    const XdpyConfig window = {DEMO_WIDTH,
                               DEMO_HEIGHT,
                               options.zoom,
                               options.fullscreen,
                               options.capture,
                               {{small_icon, 0, 0, SMALL_ICON}, {ball_texture, 6, 32, 64}},
                               options_in_given_window(options),
                               options.window_id,
                               frame_road_display_lost,
                               options.display_server};
    display = xdpy_open(window);
    img_destroy(&small_icon);
    if (!display) {
        std::fprintf(stderr, "quondemo: %s\n", xdpy_open_failure());
        std::exit(1);
    }
    keyboard = xkbd_new();
    sound_device = demo_open_sound(options);
    pointer = xptr_new();
    xdpy_resize(display, DEMO_WIDTH, DEMO_HEIGHT);

    // 6. Present the start-up picture once; it stays up during the rest of
    // the start-up.
    frame_road_show(work_image, FrameKind::back_to_back);
}

void demo_start_rest()
{
    // 7. Post-processing images.
    post_image_a = demo_new_screen_image();
    post_image_b = demo_new_screen_image();

    // 8. Re-seed rand().
    srand(273880913);

    // 9. The rainbow ramp.
    rainbow_ramp = rainbow_new();
    // 10. The 256 x 128 colour picture (decoded with the window) and the
    // wobble logo.
    wobble_logo = img_from_pnm(asset_wobble_logo.data, asset_wobble_logo.size);
    // 11. The raster bars: the whole ramp, rolling down two rows a frame.
    raster_bars = raster_new();
    if (raster_bars) {
        raster_set_count(raster_bars, RAINBOW_SIZE);
        for (int32_t i = 0; i < raster_bars->count; i++)
            raster_bars->colours[i] = static_cast<uint32_t>(sample_get(rainbow_ramp, i));
        raster_bars->image = work_image;
        raster_bars->speed = -0x20000;
    }
    // 12. The bitmap fonts. The scroll font's letters get blue outlines: the
    // edge map of the inverted sheet, keyed back over it.
    auto make_font = [](const Asset& asset, int32_t cell) {
        Font* font = font_new();
        if (!font) return font;
        font->cell_width = font->cell_height = cell;
        font->sheet = img_from_pnm(asset.data, asset.size);
        font->target = work_image;
        return font;
    };
    small_font = make_font(asset_small_font, 8);
    if (small_font) img_replace_colour(small_font->sheet, 0xFFFFFF, 0x20FF40);
    title_font = make_font(asset_title_font, 16);
    scroll_font = make_font(asset_scroll_font, 32);
    if (scroll_font && scroll_font->sheet) {
        Image* sheet = scroll_font->sheet;
        img_invert(sheet);
        Image* edges = imgfx_edges(sheet);
        img_replace_colour(edges, 0xFFFFFF, 0x0080F0);
        img_blit_key(edges, sheet, 0, 0, 0, 0, sheet->width, sheet->height);
        img_destroy(&edges);
    }
    // 13. The colour strip, then the 16 x 16 wire font.
    colour_strip = img_from_pnm(asset_colour_strip.data, asset_colour_strip.size);
    line_font16 = lfont_new();
    if (line_font16) {
        line_font16->glyphs = obj2d_parse_text(reinterpret_cast<const char*>(asset_wire_font.data));
        line_font16->advance->x = line_font16->advance->y = 16;
        line_font16->target = work_image;
    }

    // 14. Background black.
    display_settings.background = 0x000000;

    // 15. The group word bouncing on the bottom line, in a light colour.
    logo_fly = logofly_new();
    const uint32_t fly_colour = imgfx_light_rgb(static_cast<uint32_t>(rand()));
    if (logo_fly) {
        logo_fly->text = DEMO_GROUP_WORD;
        logo_fly->font = line_font16;
        logo_fly->colour = fly_colour;
        logo_fly->target = work_image;
        logo_fly->x = 0;
        logo_fly->y = DEMO_HEIGHT - 16;
    }

    // 16. The word of the raster scene.
    demo_pick_word();

    // 17. The pointer sprite in place of the hidden X cursor.
    pointer_sprite = mouse_new();
    if (pointer_sprite) {
        pointer_sprite->source = pointer;
        pointer_sprite->target = work_image;
        pointer_sprite->sprite = pointer_picture;
    }
    // 18. The music synthesis, the longest job, while the start-up picture
    // is up.
    demo_make_music();

    // 19. The driver's own generator and the frame clock.
    demo_random = random_new();
    if (demo_random) demo_random->state_a = DEMO_RANDOM_SEED;
    frame_clock = fps_new();
    if (frame_clock) frame_clock->target_rate = 50;
    frames_state.clock = frame_clock;
}

void demo_start_headless(FrameSink sink, void* user, const DemoOptions& options)
{
    xdpy_use_headless(sink, user);
    demo_start(options);
}

Frames demo_run(int32_t passes)
{
    if (passes)
        for (int32_t pass = 0; pass < passes && !run_stopping(); pass++) co_await schedule_run_pass();
    else
        while (!run_stopping()) co_await schedule_run_next();
}

int demo_main(const DemoOptions& options)
{
    if (options.render)
        demo_start_headless(nullptr, nullptr, options);
    else
        demo_start(options);
    // The live demo keeps its last seconds for the keys that save them.
    if (!options.render) moment_start(moment_seconds_wanted());
    step_run(demo_run(options.passes));
    moment_finish();
    return frame_road_finish();
}
