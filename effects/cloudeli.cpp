// CLOUDELI: layered-ellipse clouds that drift in 16.16 fixed point and wrap
// around their image.
#include "effects/cloudeli.h"

#include <cstdlib>

#include "image/draw.h"

Diagnostics cloudeli_diagnostics = {"CLOUDELI error", false};

// The record starts zeroed, so it has no image and no layers, and drawing it does nothing until
// both are set.
Cloud* cloudeli_new()
{
    Cloud* cloud = static_cast<Cloud*>(std::calloc(1, sizeof(Cloud)));
    if (!cloud) diag_report(cloudeli_diagnostics);
    return cloud;
}

// A member by member copy: both clouds then point to the same image.
void cloudeli_copy(const Cloud* source, Cloud* destination)
{
    if (!source || !destination) {
        diag_report(cloudeli_diagnostics);
        return;
    }
    *destination = *source;
}

// A null source still yields a zeroed cloud; null comes back when the allocation fails.
Cloud* cloudeli_clone(const Cloud* source)
{
    Cloud* cloud = cloudeli_new();
    if (cloud) cloudeli_copy(source, cloud);
    return cloud;
}

// The caller's pointer is cleared, so a second call does nothing. The image is left alone.
void cloudeli_free(Cloud** cloud)
{
    if (!cloud || !*cloud) return;
    std::free(*cloud);
    *cloud = nullptr;
}

// random() never returns a negative value, so these remainders are >= 0.
static int32_t random_below(int32_t n) { return static_cast<int32_t>(random() % n); }

void cloudeli_random_position(Cloud* cloud)
{
    if (!cloud || !cloud->image || cloud->image->width <= 0 || cloud->image->height <= 0) return;
    cloud->x = random_below(cloud->image->width);
    cloud->y = random_below(cloud->image->height);
    // The fixed-point pair must match x and y, because moving recomputes them from it; otherwise
    // the first move would jump.
    cloud->fx = cloud->x * 65536;
    cloud->fy = cloud->y * 65536;
}

void cloudeli_random_size(Cloud* cloud)
{
    if (!cloud) return;
    // h is 8 to 15 and w is h to h + 15, so a cloud is at least as wide as it is tall.
    cloud->h = random_below(8) + 8;
    cloud->w = cloud->h + random_below(16);
}

void cloudeli_random_layers(Cloud* cloud)
{
    if (!cloud) return;
    cloud->layers = random_below(3) + 3;
}

void cloudeli_random_offset(Cloud* cloud)
{
    if (!cloud) return;
    cloud->layer_dx = random_below(5) - 2;
    cloud->layer_dy = random_below(5) - 2;
}

void cloudeli_random_colour(Cloud* cloud)
{
    if (!cloud) return;
    // Each channel lands in 0xC0 .. 0xFF without a carry. With at most 5 random layers the lowest
    // loses 4 x 0x20, leaving at least 0x40.
    cloud->colour = (static_cast<uint32_t>(random()) & 0x3F3F3Fu) + 0xC0C0C0u;
    cloud->colour_step = 0x202020u;
}

void cloudeli_random_velocity(Cloud* cloud)
{
    if (!cloud) return;
    // In pixels per move this is -2.5 to just under 2.5 across, and -1.5 to just under 1.5 down.
    cloud->vx = random_below(0x50000) - 0x28000;
    cloud->vy = random_below(0x30000) - 0x18000;
}

// The image must be set first, or the position is left unchanged. The order of the calls decides
// which random draws each property gets.
void cloudeli_randomize(Cloud* cloud)
{
    cloudeli_random_position(cloud);
    cloudeli_random_size(cloud);
    cloudeli_random_layers(cloud);
    cloudeli_random_offset(cloud);
    cloudeli_random_colour(cloud);
    cloudeli_random_velocity(cloud);
}

void cloudeli_draw_layers(Cloud* cloud)
{
    if (!cloud || !cloud->image || cloud->layers <= 0) return;
    const int32_t top = cloud->layers - 1;
    // Painted from the bottom up: layer 0 is the largest and darkest, and the top one is the
    // smallest and has the full colour.
    for (int32_t i = 0; i <= top; i++) {
        // Plain integer arithmetic on the colour word: with a step that
        // fits every channel no channel borrows from its neighbour.
        const uint32_t colour = cloud->colour - static_cast<uint32_t>(top - i) * cloud->colour_step;
        img_fill_ellipse(cloud->image, cloud->x + i - i * cloud->layer_dx, cloud->y - i * cloud->layer_dy,
                         cloud->w - i, cloud->h - i, colour);
    }
}

void cloudeli_move(Cloud* cloud)
{
    if (!cloud) return;
    // Fractions gather in fx and fy, so a velocity of 0x8000 shifts the cloud one pixel every
    // second move.
    cloud->fx += cloud->vx;
    cloud->fy += cloud->vy;
    cloud->x = cloud->fx >> 16;
    cloud->y = cloud->fy >> 16;
}

// Leaving past a margin of twice the radius, the cloud comes back just
// outside the opposite edge.
static void cloudeli_wrap_axis(int32_t* position, int32_t* fixed, int32_t radius, int32_t size)
{
    // For size 320 and radius 20 the span is 400: position -41 becomes 359, still within the far
    // limit of 360, so it does not bounce back. The sum must stay below 32768 for the product to
    // fit.
    const int32_t span = (size + 4 * radius) * 65536;
    if (*position + 2 * radius < 0) {
        *fixed += span;
        *position = *fixed >> 16;
    }
    if (*position - 2 * radius > size) {
        *fixed -= span;
        *position = *fixed >> 16;
    }
}

void cloudeli_wrap(Cloud* cloud)
{
    if (!cloud || !cloud->image) return;
    // Each axis wraps by itself with its own radius. Fixed and whole positions change together, so
    // the next move continues from the new place.
    cloudeli_wrap_axis(&cloud->x, &cloud->fx, cloud->w, cloud->image->width);
    cloudeli_wrap_axis(&cloud->y, &cloud->fy, cloud->h, cloud->image->height);
}
