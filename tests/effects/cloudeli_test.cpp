/*
 * Checks the clouds' motion, wrapping, layered drawing, random setup and copying. A cloud keeps
 * its position twice, as whole pixels and as 16.16 fixed point, and the tests check that the two
 * move together. Drawing stacks ellipses that shrink and brighten from the outermost layer to the
 * top one, so expected colours and centres follow from the layer number. The cloud borrows its
 * image: each test frees the clouds and then destroys the image itself.
 */
#include "effects/cloudeli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "support/diag_capture.h"

namespace {

// The caller owns the result. The drawing tests rely on the new pixels being 0, which serves as
// the colour of empty sky.
Image* sky(int32_t width, int32_t height)
{
    Image* image = img_new();
    img_resize(image, width, height);
    return image;
}

// A cloud at pixel (x, y) with its fixed-point position to match.
Cloud* cloud_at(Image* image, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Cloud* cloud = cloudeli_new();
    cloud->image = image;
    cloud->x = x;
    cloud->y = y;
    cloud->fx = x * 65536;
    cloud->fy = y * 65536;
    cloud->w = w;
    cloud->h = h;
    return cloud;
}

}  // namespace

// A cloud wraps once it is more than twice its radius past an edge, and then moves by the image
// size plus both margins: 100 + 2 * 20 = 140 across and 60 + 2 * 10 = 80 down. The cases sit on
// each limit and one pixel beyond it.
TEST(Cloudeli, WrapsPastTwiceTheRadiusOnly)
{
    // W = 100, H = 60, w = 10, h = 5: the margins are 20 and 10 pixels.
    struct Case {
        int32_t x, y;
        int32_t want_x, want_y;
    } cases[] = {
        {-21, 0, -21 + 140, 0},   // x + 2w = -1: back at the right, just outside
        {-20, 0, -20, 0},         // x + 2w = 0 stays
        {120, 0, 120, 0},         // x - 2w = W stays (strictly greater)
        {121, 0, 121 - 140, 0},   // x - 2w = W + 1 comes back at the left
        {0, -11, 0, -11 + 80},    // y + 2h = -1
        {0, -10, 0, -10},
        {0, 70, 0, 70},
        {0, 71, 0, 71 - 80},
        {-21, 71, 119, -9},       // both axes at once
    };
    Image* image = sky(100, 60);
    for (const Case& c : cases) {
        Cloud* cloud = cloud_at(image, c.x, c.y, 10, 5);
        // Half a pixel is added to fx only, so x is still its rounded-down value, also below zero:
        // -21 + 0.5 = -20.5 rounds down to -21. Wrapping must shift fx by whole pixels and keep
        // this half.
        cloud->fx += 0x8000;   // the fraction rides along
        cloudeli_wrap(cloud);
        EXPECT_EQ(cloud->x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(cloud->y, c.want_y) << c.x << "," << c.y;
        EXPECT_EQ(cloud->fx, c.want_x * 65536 + 0x8000) << c.x << "," << c.y;
        EXPECT_EQ(cloud->fy, c.want_y * 65536) << c.x << "," << c.y;
        cloudeli_free(&cloud);
    }
    // No image: nothing moves.
    Cloud* loose = cloud_at(nullptr, -500, -500, 1, 1);
    // The cloud is far outside any margin, but without an image there is no width or height to
    // wrap by.
    cloudeli_wrap(loose);
    EXPECT_EQ(loose->x, -500);
    cloudeli_free(&loose);
    img_destroy(&image);
}

TEST(Cloudeli, MovesInFixedPointWithArithmeticShifts)
{
    Image* image = sky(64, 64);
    Cloud* cloud = cloud_at(image, 10, 10, 4, 4);
    cloud->vx = -0x28000;   // 2.5 pixels left per frame
    cloud->vy = 0x18000;
    std::vector<int32_t> xs, ys;
    for (int k = 0; k < 4; k++) {
        cloudeli_move(cloud);
        xs.push_back(cloud->x);
        ys.push_back(cloud->y);
    }
    // fx runs 7.5, 5, 2.5, 0, and x is each value rounded down. The uneven steps show that the
    // fraction is carried from frame to frame and not dropped.
    EXPECT_EQ(xs, (std::vector<int32_t>{7, 5, 2, 0}));   // steps of 3, 2, 3, 2
    EXPECT_EQ(ys, (std::vector<int32_t>{11, 13, 14, 16}));
    for (int k = 0; k < 2; k++) cloudeli_move(cloud);
    EXPECT_EQ(cloud->x, -5);   // fx = -4.5: the shift rounds down
    // Six steps of 2.5 pixels take 15 from the starting 10, so the position adds up without
    // rounding loss.
    EXPECT_EQ(cloud->fx, 10 * 65536 - 6 * 0x28000);
    cloudeli_free(&cloud);
    img_destroy(&image);
}

TEST(Cloudeli, FiveWhiteLayersRunFromGreyToWhite)
{
    Image* image = sky(64, 64);
    Cloud* cloud = cloud_at(image, 32, 32, 12, 10);
    cloud->layers = 5;
    cloud->colour = 0xFFFFFF;
    cloud->colour_step = 0x202020;
    cloud->layer_dx = 1;   // x + i - i * 1: all layers share the centre
    cloudeli_draw_layers(cloud);
    // The set holds each colour in the image once, so the comparison also proves that no blended
    // or stray colour appears. The 0 in it is the empty sky.
    std::set<uint32_t> colours(image->pixels, image->pixels + img_pixel_count(image));
    EXPECT_EQ(colours, (std::set<uint32_t>{0, 0x7F7F7F, 0x9F9F9F, 0xBFBFBF, 0xDFDFDF, 0xFFFFFF}));
    // Along the middle row: the outermost pixel of each layer.
    for (int32_t i = 0; i < 5; i++) {
        // Layer i has radius 12 - i and is darker by one step for each layer above it: layer 0 is
        // 0xFF - 4 * 0x20 = 0x7F per channel, layer 4 is full white. Later layers cover the middle
        // of earlier ones, so each stays visible only at its rim.
        const uint32_t want = 0xFFFFFF - static_cast<uint32_t>(4 - i) * 0x202020;
        EXPECT_EQ(img_get_pixel(image, 32 - 12 + i, 32), want) << "layer " << i;
        EXPECT_EQ(img_get_pixel(image, 32 + 12 - i, 32), want) << "layer " << i;
    }
    EXPECT_EQ(img_get_pixel(image, 32 - 13, 32), 0u);
    cloudeli_free(&cloud);
    img_destroy(&image);
}

TEST(Cloudeli, LayersShiftByTheirOffset)
{
    // Two layers of radius 3 and 2: the top one's centre is at
    // (x + 1 - dx, y - dy).
    struct Case {
        int32_t dx, dy;
        int32_t top_x, top_y;
    } cases[] = {{0, 0, 11, 10}, {1, 0, 10, 10}, {2, 0, 9, 10}, {-2, 0, 13, 10}, {1, 2, 10, 8}, {1, -1, 10, 11}};
    for (const Case& c : cases) {
        Image* image = sky(24, 24);
        Cloud* cloud = cloud_at(image, 10, 10, 3, 3);
        cloud->layers = 2;
        cloud->colour = 0x404040;
        cloud->colour_step = 0x101010;
        cloud->layer_dx = c.dx;
        cloud->layer_dy = c.dy;
        cloudeli_draw_layers(cloud);
        // The starting values lie outside the 24 x 24 image, so the first match replaces them all.
        // Only the top layer has the full colour, so the box found is that layer's alone.
        int32_t min_x = 99, max_x = -1, min_y = 99, max_y = -1;
        for (int32_t y = 0; y < 24; y++)
            for (int32_t x = 0; x < 24; x++)
                if (img_get_pixel(image, x, y) == 0x404040) {
                    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
                }
        EXPECT_EQ((min_x + max_x) / 2, c.top_x) << c.dx << "," << c.dy;
        EXPECT_EQ((min_y + max_y) / 2, c.top_y) << c.dx << "," << c.dy;
        EXPECT_EQ(max_x - min_x, 4) << "top layer radius 2";
        // The lower layer's leftmost pixel (7, 10) has the darker 0x303030. An offset of 2 moves
        // the top layer to x 7 .. 11 and covers that pixel, so the case is exempt.
        EXPECT_EQ(img_get_pixel(image, 10 - 3, 10) == 0x303030 || c.dx >= 2, true) << c.dx;
        cloudeli_free(&cloud);
        img_destroy(&image);
    }
}

TEST(Cloudeli, NegativeRadiiDrawAsTheirSizeAndNoLayersDrawNothing)
{
    Image* image = sky(16, 16);
    Cloud* cloud = cloud_at(image, 8, 8, 1, 1);
    cloud->colour = 0xFFFFFF;
    cloud->colour_step = 0x202020;
    cloudeli_draw_layers(cloud);   // layers 0
    EXPECT_TRUE(std::all_of(image->pixels, image->pixels + 256, [](uint32_t p) { return p == 0; }));
    // Three layers of radius 1, 0, -1: the last is a radius-1 ellipse again.
    cloud->layers = 3;
    cloud->layer_dx = 1;
    cloudeli_draw_layers(cloud);
    // The three pixels are the full width of a radius-1 ellipse. All are white only if the last
    // layer, with radius -1, is drawn at size 1 over the two darker ones.
    EXPECT_EQ(img_get_pixel(image, 8, 8), 0xFFFFFFu);
    EXPECT_EQ(img_get_pixel(image, 7, 8), 0xFFFFFFu);
    EXPECT_EQ(img_get_pixel(image, 9, 8), 0xFFFFFFu);
    cloud->image = nullptr;
    cloudeli_draw_layers(cloud);   // no image: ignored
    cloudeli_free(&cloud);
    img_destroy(&image);
}

TEST(Cloudeli, RandomDrawsStayInTheirRanges)
{
    Image* image = sky(40, 30);
    Cloud* cloud = cloudeli_new();
    // The fixed seed makes the 2000 draws the same on each run, so the exact range ends expected
    // below are reached every time or not at all.
    srandom(1234);
    cloudeli_random_position(cloud);   // no image yet: nothing changes
    EXPECT_EQ(cloud->x, 0);
    EXPECT_EQ(cloud->fx, 0);
    cloud->image = image;
    std::set<int32_t> x, y, h, wide, layers, dx, dy, vx_sign;
    int32_t vx_min = 0, vx_max = 0, vy_min = 0, vy_max = 0;
    for (int k = 0; k < 2000; k++) {
        cloudeli_randomize(cloud);
        // The width is checked as its excess over the height, because it is drawn relative to it:
        // 0 to 15 more.
        x.insert(cloud->x), y.insert(cloud->y), h.insert(cloud->h), wide.insert(cloud->w - cloud->h);
        layers.insert(cloud->layers), dx.insert(cloud->layer_dx), dy.insert(cloud->layer_dy);
        EXPECT_EQ(cloud->fx, cloud->x << 16);
        EXPECT_EQ(cloud->fy, cloud->y << 16);
        // Each channel is at least 0xC0, so even the darkest of five layers, 4 * 0x20 lower, stays
        // at 0x40 and cannot borrow from the next channel.
        EXPECT_EQ(cloud->colour & 0xC0C0C0, 0xC0C0C0u);
        EXPECT_EQ(cloud->colour_step, 0x202020u);
        vx_min = std::min(vx_min, cloud->vx), vx_max = std::max(vx_max, cloud->vx);
        vy_min = std::min(vy_min, cloud->vy), vy_max = std::max(vy_max, cloud->vy);
    }
    // A set is sorted, so its first and last elements are the smallest and largest value drawn;
    // gaps between them go unnoticed.
    auto range = [](const std::set<int32_t>& s) { return std::pair{*s.begin(), *s.rbegin()}; };
    EXPECT_EQ(range(x), std::pair(0, 39));
    EXPECT_EQ(range(y), std::pair(0, 29));
    EXPECT_EQ(range(h), std::pair(8, 15));
    EXPECT_EQ(range(wide), std::pair(0, 15));
    EXPECT_EQ(range(layers), std::pair(3, 5));
    EXPECT_EQ(range(dx), std::pair(-2, 2));
    EXPECT_EQ(range(dy), std::pair(-2, 2));
    EXPECT_GE(vx_min, -0x28000);
    EXPECT_LT(vx_max, 0x28000);
    // The speed must not only stay within 2.5 pixels per frame but also come near that limit,
    // beyond 2 pixels both ways.
    EXPECT_LT(vx_min, -0x20000);
    EXPECT_GT(vx_max, 0x20000);
    EXPECT_GE(vy_min, -0x18000);
    EXPECT_LT(vy_max, 0x18000);
    cloudeli_free(&cloud);
    img_destroy(&image);
}

TEST(Cloudeli, CopyCloneAndNulls)
{
    Image* image = sky(8, 8);
    Cloud* a = cloud_at(image, 3, 4, 5, 6);
    a->vx = 7, a->colour = 0xABCDEF, a->layers = 4, a->unused_17 = 9;
    Cloud* b = cloudeli_clone(a);
    ASSERT_NE(b, nullptr);
    // Comparing raw bytes covers every field, the unused ones too. Both clouds now hold the same
    // image pointer, which is destroyed once at the end.
    EXPECT_EQ(std::memcmp(a, b, sizeof(Cloud)), 0);
    {
        DiagCapture capture(cloudeli_diagnostics);
        cloudeli_copy(nullptr, b);
        cloudeli_copy(a, nullptr);
        EXPECT_EQ(capture.output(), "CLOUDELI error\nCLOUDELI error\n");
    }
    // The refused copies must leave the target as it was.
    EXPECT_EQ(b->x, 3);
    // Every operation ignores a null cloud.
    cloudeli_randomize(nullptr);
    cloudeli_move(nullptr);
    cloudeli_wrap(nullptr);
    cloudeli_draw_layers(nullptr);
    cloudeli_free(&b);
    EXPECT_EQ(b, nullptr);
    // b is null by now, so this second free must do nothing.
    cloudeli_free(&b);
    cloudeli_free(&a);
    img_destroy(&image);
}
