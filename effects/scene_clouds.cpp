// CLOUDS: 32 three-puff clouds drifting together on one wind over a sky-blue
// or black sky, under the raster bars and the wide-wobbling scroll text.
#include <cstdlib>

#include "base/list.h"
#include "driver/scene.h"
#include "effects/cloudeli.h"

namespace {

constexpr int32_t CLOUD_COUNT = 32;

List* sky_clouds = nullptr;   // made on the first run, re-randomised on every run

void clouds_setup()
{
    demo_set_look(static_cast<uint32_t>(rand() & 8) * 0x010101u + 0x0F0F0Fu, 1, 1);
    display_settings.rasters = 1;
    display_settings.scroll = 1;
    display_settings.background = (random() & 1) ? 0x000000u : 0x00CCFFu;
    demo_scroll_reset();

    if (!sky_clouds) {
        sky_clouds = list_new();
        for (int32_t k = 0; sky_clouds && k < CLOUD_COUNT; k++) {
            Cloud* cloud = cloudeli_new();
            if (!cloud) break;
            cloud->image = work_image;
            cloudeli_randomize(cloud);
            list_push(sky_clouds, cloud);
        }
    }
    // One wind for the run: the template's velocity, layers and layer shift
    // go to every cloud; its position stays 0 as it has no image yet.
    Cloud* wind = cloudeli_new();
    cloudeli_randomize(wind);
    if (wind) wind->image = work_image;
    for (int32_t k = 0; sky_clouds && wind && k < sky_clouds->count; k++) {
        Cloud* cloud = static_cast<Cloud*>(list_get(sky_clouds, k));
        cloudeli_copy(wind, cloud);
        cloudeli_random_position(cloud);
        cloudeli_random_size(cloud);
        cloudeli_random_colour(cloud);
    }
    cloudeli_free(&wind);
    current_title = "CLOUDS";
}

// A small puff either side of the main one, each a full layer stack. The
// radii are halved and doubled in place, so odd ones lose a pixel for good.
void clouds_draw_puffs(Cloud* cloud)
{
    cloud->colour = 0xFFFFFF;
    cloud->colour_step = 0x202020;
    cloud->x -= cloud->w;
    cloud->y += cloud->h / 2;
    cloud->w /= 2;
    cloud->h /= 2;
    cloudeli_draw_layers(cloud);
    cloud->w *= 2;
    cloud->h *= 2;
    cloud->x += cloud->w;
    cloud->y -= cloud->h / 2;
    cloudeli_draw_layers(cloud);
    cloud->x += cloud->w;
    cloud->y += cloud->h / 2;
    cloud->w /= 2;
    cloud->h /= 2;
    cloudeli_draw_layers(cloud);
    cloud->w *= 2;
    cloud->h *= 2;
}

}  // namespace


Frames scene_clouds()
{
    clouds_setup();
    co_await demo_fade_out();
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        if (display_settings.rasters) demo_draw_rasters();
        const int32_t count = sky_clouds ? sky_clouds->count : 0;
        for (int32_t k = 0; k < count; k++) {
            Cloud* cloud = static_cast<Cloud*>(list_get(sky_clouds, k));
            cloudeli_move(cloud);
            cloudeli_wrap(cloud);
        }
        for (int32_t k = 0; k < count; k++) clouds_draw_puffs(static_cast<Cloud*>(list_get(sky_clouds, k)));
        if (display_settings.scroll) {
            demo_scroll_wobble_wide();
            demo_scroll_show();
            demo_scroll_advance();
        }
        demo_draw_title();
        demo_draw_pointer();
        demo_draw_fps();
        demo_draw_group_word();
    }
}
