#include "effects/starlit8.h"

#include <gtest/gtest.h>

#include "image/blit.h"
#include "image/colour.h"
#include "image/image_support.h"

#include <cstdlib>
#include <string>
#include <vector>
#include "base/wide_support.h"

namespace {

Image* black(int32_t w, int32_t h)
{
    Image* image = img_new();
    img_resize(image, w, h);
    return image;
}

// One star with the given state, at (x, y).
StarField* one_star(int32_t brightness, int32_t speed)
{
    StarField* field = starlit8_new();
    starlit8_set_count(field, 1);
    sample_set(field->brightness, 0, brightness);
    sample_set(field->speed, 0, speed);
    return field;
}

}  // namespace

TEST(Starlit8, NewFieldSeedsItsStarsInRange)
{
    srandom(99);
    StarField* field = starlit8_new();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->count, 256);
    EXPECT_EQ(field->positions->count, 512);
    for (int32_t i = 0; i < 256; i++) {
        EXPECT_EQ(sample_get(field->positions, 2 * i) & 0xFFFF, 0);
        EXPECT_LT(sample_get(field->positions, 2 * i) >> 16, 256);
        EXPECT_LE(sample_get(field->brightness, i), 0xFF0000);
        EXPECT_EQ(sample_get(field->upper, i), 0xFF0000);
        const int32_t speed = std::abs(sample_get(field->speed, i));
        EXPECT_GE(speed, 0x10000);
        EXPECT_LT(speed, 0x50000);
    }
    starlit8_set_twinkle(field, 1);
    for (int32_t i = 0; i < 256; i++) {
        const int32_t speed = std::abs(sample_get(field->speed, i));
        EXPECT_GE(speed, 0x10000);
        EXPECT_LT(speed, 0x20000);
    }
    starlit8_free(&field);
    EXPECT_EQ(field, nullptr);
}

TEST(Starlit8, BrightnessBouncesBetweenItsBounds)
{
    struct Case {
        int32_t brightness, speed, after, speed_after;
    } cases[] = {
        {0xFF0000 - 0x10000, 0x20000, 0xFF0000, -0x20000},
        {0x8000, -0x10000, 0, 0x10000},
        {0x400000, 0x10000, 0x410000, 0x10000},
    };
    for (const Case& c : cases) {
        StarField* field = one_star(c.brightness, c.speed);
        starlit8_step(field);
        EXPECT_EQ(sample_get(field->brightness, 0), c.after);
        EXPECT_EQ(sample_get(field->speed, 0), c.speed_after);
        starlit8_free(&field);
    }
}

TEST(Starlit8, DrawsTheIntegerPartAsGrey)
{
    StarField* field = one_star(0x7FFFFF, 0);
    Image* image = black(256, 256);
    field->image = image;
    sample_set(field->positions, 0, 10 << 16 | 0x1234);
    sample_set(field->positions, 1, 20 << 16);
    starlit8_draw(field);
    EXPECT_EQ(img_get_pixel(image, 10, 20), 0x7F7F7Fu);
    starlit8_free(&field);
    img_destroy(&image);
}

TEST(Starlit8, DiagonalGlowOfAWhitePixel)
{
    Image* image = black(64, 64);
    img_put_pixel(image, 30, 30, 0xFFFFFF);
    starlit8_glow_x7(image);
    int lit = 0;
    for (int32_t y = 0; y < 64; y++)
        for (int32_t x = 0; x < 64; x++) lit += img_get_pixel(image, x, y) != 0;
    EXPECT_EQ(lit, 1 + 28);
    for (int32_t a = 1; a <= 7; a++) {
        const uint32_t grey = static_cast<uint32_t>(0xFF - 0x20 * a) * 0x010101u;
        static const int32_t DIAGONALS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& d : DIAGONALS) EXPECT_EQ(img_get_pixel(image, 30 + a * d[0], 30 + a * d[1]), grey) << a;
    }
    img_destroy(&image);
}

TEST(Starlit8, CrossGlowReachesAlongTheAxes)
{
    Image* image = black(64, 64);
    img_put_pixel(image, 30, 30, 0xFFFFFF);
    starlit8_glow_plus3(image);
    EXPECT_EQ(img_get_pixel(image, 33, 30), 0x0F0F0Fu);   // 0xFF - 3 * 0x50
    EXPECT_EQ(img_get_pixel(image, 30, 27), 0x0F0F0Fu);
    EXPECT_EQ(img_get_pixel(image, 31, 31), 0u);
    EXPECT_EQ(img_get_pixel(image, 34, 30), 0u);
    img_destroy(&image);
}

namespace {

// The glow as the plain passes: per step, darken the copy and add it at the
// four offsets with the blits.
void glow_by_passes(Image* image, bool diagonal, uint32_t darken, int32_t reach)
{
    Image* copy = img_clone(image);
    const int32_t w = image->width, h = image->height;
    for (int32_t a = 1; a <= reach; a++) {
        img_sub_colour(copy, darken);
        const int32_t offsets[4][2] = {{-a, diagonal ? -a : 0}, {a, diagonal ? -a : 0},
                                       {diagonal ? a : 0, a}, {diagonal ? -a : 0, diagonal ? a : -a}};
        for (const auto& o : offsets) img_blit_add(copy, image, 0, 0, o[0], o[1], w, h);
    }
    img_destroy(&copy);
}

}  // namespace

class Starlit8EachBuild : public EachWideBuild {};

TEST_P(Starlit8EachBuild, EveryGlowEqualsItsPlainPasses)
{
    struct Case {
        void (*glow)(Image*);
        bool diagonal;
        uint32_t darken;
        int32_t reach;
    };
    const Case cases[] = {{starlit8_glow_plus3, false, 0x505050, 3}, {starlit8_glow_plus7, false, 0x202020, 7},
                          {starlit8_glow_plus15, false, 0x101010, 15}, {starlit8_glow_x3, true, 0x505050, 3},
                          {starlit8_glow_x7, true, 0x202020, 7},       {starlit8_glow_x15, true, 0x101010, 15}};
    // Glows the image with the case and by the plain passes, and frees it.
    auto expect_as_passes = [](const Case& c, Image* fast, const std::string& fixture) {
        Image* plain = img_clone(fast);
        c.glow(fast);
        glow_by_passes(plain, c.diagonal, c.darken, c.reach);
        int differ = 0;
        for (size_t i = 0; i < img_pixel_count(fast); i++) differ += fast->pixels[i] != plain->pixels[i];
        EXPECT_EQ(differ, 0) << "reach " << c.reach << (c.diagonal ? " diagonal" : " cross") << ", " << fixture;
        img_destroy(&fast);
        img_destroy(&plain);
    };
    // Sparse bright stars, dense dim noise and stray top bytes. One lit
    // pixel in 32 or fewer glows from the lit pixels out, more by the
    // whole-image sum: the densities fall on both sides. The last field has
    // its stars on the edges only. Every build of the wide loops is held.
    {
        uint32_t seed = 12345;
        for (const Case& c : cases) {
            for (int density : {1000, 50, 33, 31, 2, -1}) {
                Image* fast = black(64, 64);
                for (size_t i = 0; i < img_pixel_count(fast); i++) {
                    seed = seed * 1664525u + 1013904223u;
                    const int32_t x = static_cast<int32_t>(i % 64), y = static_cast<int32_t>(i / 64);
                    const bool edge = x == 0 || y == 0 || x == 63 || y == 63;
                    const bool star = density < 0 ? edge && (seed >> 8) % 4 == 0 : (seed >> 8) % static_cast<uint32_t>(density) == 0;
                    fast->pixels[i] = star ? seed : (seed >> 4) & 0x030303;
                }
                expect_as_passes(c, fast, "density " + std::to_string(density));
            }
        }
    }
    // Chunks of 16 dim words, every fourth with one lit word, at each place
    // of the chunk in turn: for every vector width, whole vectors with
    // nothing lit beside vectors lit in one word only, at every position.
    for (const Case& c : cases) {
        Image* fast = black(64, 64);
        for (size_t i = 0; i < img_pixel_count(fast); i++) {
            const size_t chunk = i / 16;
            const bool lit = chunk % 4 == 1 && i % 16 == (chunk / 4) % 16;
            fast->pixels[i] = lit ? 0xC08040u + static_cast<uint32_t>(chunk) : static_cast<uint32_t>(i) & 0x01010101;
        }
        expect_as_passes(c, fast, "one lit word per vector");
    }
}

// The glows keep one scratch image per shape; an image of another size than
// the one before must glow all the same (a test may run after the demo has
// glowed its 256 x 256 screen). The whole-image passes, taken by an image
// narrower than two pixels, use the scratch.
TEST(Starlit8, GlowsTakeImagesOfAnySizeOneAfterAnother)
{
    struct Size {
        int32_t w, h;
    };
    for (const Size size : {Size{256, 256}, Size{64, 64}, Size{1, 9}, Size{300, 20}, Size{64, 64}}) {
        for (void (*glow)(Image*) : {starlit8_glow_plus3, starlit8_glow_x7}) {
            const bool diagonal = glow == starlit8_glow_x7;
            Image* image = black(size.w, size.h);
            img_put_pixel(image, size.w / 2, size.h / 2, 0xFFFFFF);
            glow(image);
            // One step along the shape: 0xFF less one darken step (0x50 or 0x20).
            const uint32_t first = diagonal ? 0xDFDFDFu : 0xAFAFAFu;
            const int32_t dx = diagonal ? 1 : 0;
            const uint32_t expected = size.w / 2 + dx < size.w ? first : 0u;   // a column has no diagonal
            EXPECT_EQ(img_get_pixel(image, size.w / 2 + dx, size.h / 2 + 1), expected)
                << size.w << " x " << size.h << (diagonal ? " diagonal" : " cross");
            EXPECT_EQ(img_get_pixel(image, size.w / 2, size.h / 2), 0xFFFFFFu);
            img_destroy(&image);
        }
    }
}

INSTANTIATE_EACH_WIDE_BUILD(Starlit8EachBuild);
