// MUSIC MIX SHOW: the four-second music loop as a waveform with the play
// position marked, and added over it a zoomed view of the 256 elements from
// the play position on with bars at the loop's loudest and quietest points.
// The mixer rewrites the loop in place, so the picture follows the sound.
#include "audio/scene_music_mix_show.h"

#include <cstdlib>

#include "audio/music.h"
#include "audio/sam.h"
#include "audio/samdraw.h"
#include "audio/xsnd.h"
#include "driver/scene.h"
#include "image/imgfx.h"
#include "vector/logofly.h"

Image* loop_view = nullptr;
Image* window_view = nullptr;
SamDraw* loop_draw = nullptr;
SamDraw* window_draw = nullptr;
SampleFile* loop_source = nullptr;
SampleFile* window_source = nullptr;

namespace {

Sample* mix() { return music ? music->mix : nullptr; }

void mixshow_prepare_view(Image*& view, SamDraw*& draw, SampleFile*& source)
{
    if (!view) {
        view = img_new();
        img_resize(view, DEMO_WIDTH, DEMO_HEIGHT);
        draw = samdraw_new();
        source = sam_new();
        if (!draw || !source) return;
        draw->image = view;
        if (mix()) sam_attach(source, mix());
        draw->source = source;
    }
    if (!draw || !source) return;
    draw->background = static_cast<uint32_t>(rand()) & 0x3F3F3Fu;
    draw->wave_colour = imgfx_light_rgb(static_cast<uint32_t>(rand()));
    draw->marker_colour = imgfx_light_rgb(static_cast<uint32_t>(rand()));
    draw->first = 0;
    draw->last = mix() ? mix()->count : 0;
}

void mixshow_prepare_views()
{
    mixshow_prepare_view(loop_view, loop_draw, loop_source);
    mixshow_prepare_view(window_view, window_draw, window_source);
}

void mixshow_setup()
{
    img_fill(work_image, 0);
    demo_set_look(static_cast<uint32_t>(rand() & 0x3F) * 0x010101u + 0x202020u, 0, 0);
    display_settings.rasters = 0;
    display_settings.background = 0;
    if (logo_fly) {
        logo_fly->colour = imgfx_light_rgb(static_cast<uint32_t>(rand()));
        logo_fly->x = DEMO_WIDTH - 64;
        logo_fly->y = DEMO_HEIGHT - 16;
    }
    mixshow_prepare_views();
    current_title = "MUSIC MIX SHOW";
}

// Where the device is in the loop; 0 without a device.
int32_t play_position() { return sound_device ? sound_device->position : 0; }

// The frame's copy of the mix normalised to 32000, so that the pictures
// always use the full height; its storage is kept from frame to frame.
// Both views draw from it: nothing changes the mix between them.
Sample* normalised_mix = nullptr;

Sample* mixshow_normalise()
{
    if (!mix()) return nullptr;
    if (!normalised_mix) normalised_mix = sample_new();
    if (!normalised_mix) return nullptr;
    sample_normalized_copy(mix(), normalised_mix, 32000);
    return normalised_mix->count == mix()->count ? normalised_mix : nullptr;
}

// Draws one view from the normalised copy. Between frames the view's
// source points at the live mix again.
template <class Draw>
void mixshow_draw_from(SampleFile* source, Sample* normalised, Draw draw)
{
    sam_attach(source, normalised);
    draw();
    sam_attach(source, mix());
}

// The whole loop, with a marker at the play position.
void mixshow_draw_loop(Sample* normalised)
{
    if (!loop_draw || !loop_source) return;
    mixshow_draw_from(loop_source, normalised, [] {
        samdraw_wave(loop_draw);
        loop_source->position = play_position();
        samdraw_marker(loop_draw);
    });
}

// The 256 elements from the play position on, with bars at the loop's
// loudest and quietest elements.
void mixshow_draw_window(Sample* normalised)
{
    if (!window_draw || !window_source) return;
    mixshow_draw_from(window_source, normalised, [] {
        window_draw->first = play_position();
        window_draw->last = play_position() + 255;
        samdraw_wave(window_draw);
        samdraw_peaks(window_draw);
    });
}

}  // namespace


Frames scene_music_mix_show()
{
    mixshow_setup();
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        display_settings.fade = 0;
        display_settings.clear = 0;
        display_settings.background = 0;
        if (Sample* normalised = mixshow_normalise()) {
            mixshow_draw_loop(normalised);
            mixshow_draw_window(normalised);
        }
        img_copy(loop_view, work_image);
        imgfx_blit_add(window_view, work_image, 0, 0, 0, 0, DEMO_WIDTH, DEMO_HEIGHT);
        demo_draw_title();
        demo_draw_pointer();
        demo_draw_fps();
        logofly_draw(logo_fly);
        logofly_step(logo_fly);
    }
    current_title = "";
}
