/*
 * Checks the shaded ball renderer by drawing onto canvases of a known background and reading the
 * pixels back. One test compares whole images with a slow reference walk; others work out single
 * pixels by hand, such as the poles, saturated channels and clipped corners. The last two cover
 * creation from the random() sequence and the diagnostic text. A canvas owns its image and a ball
 * only points at it, so the canvas has to outlive the drawing.
 */
#include "effects/ball3d.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "effects/sine.h"
#include "image/imgfx.h"
#include "support/diag_capture.h"

namespace {

// No test ball has this base colour, so an unwritten pixel can be told from a drawn one.
constexpr uint32_t UNTOUCHED = 0x010203;

// Owns the image and destroys it at scope end. Pass it by reference, since a copy would destroy
// the same image twice.
struct Canvas {
    Image* image;
    Canvas(int32_t w = 256, int32_t h = 256) : image(img_new())
    {
        img_resize(image, w, h);
        img_fill(image, UNTOUCHED);
    }
    ~Canvas() { img_destroy(&image); }
};

Ball3D make_ball(Image* image, int32_t x, int32_t y, int32_t radius, uint32_t colour, int32_t lx, int32_t ly,
                 int32_t lz)
{
    // Zeroes the fields that are not set below, so no test depends on leftover values.
    Ball3D ball{};
    ball.x = x;
    ball.y = y;
    ball.radius = radius;
    ball.colour = colour;
    ball.image = image;
    ball.light_x = lx;
    ball.light_y = ly;
    ball.light_z = lz;
    return ball;
}

// The walk as documented, point by point through the pixel writer.
void reference_draw(const Ball3D& ball)
{
    // Both angles cover half a turn. For a positive radius h runs from the bottom (+R) up to the
    // top (-R), and dz stays at or above zero, the half that faces the light's positive z. Points
    // often share a pixel and the last write wins, so the order of the loops is part of the
    // expected result.
    const int32_t N = SINE_SIZE, M = SINE_MASK, R = ball.radius;
    for (int32_t i = 0; i < N / 2; i++) {
        const int32_t rho = (R * SINE_TABLE[i & M]) >> 15;
        const int32_t h = (R * SINE_TABLE[(i + N / 4) & M]) >> 15;
        for (int32_t j = 0; j < N / 2; j++) {
            const int32_t dx = (rho * SINE_TABLE[(j + N / 4) & M]) >> 15;
            const int32_t dz = (rho * SINE_TABLE[j & M]) >> 15;
            // The products are summed before the one division, which truncates towards zero,
            // whereas the shifts above round down.
            const int32_t v = (dz * ball.light_z + h * ball.light_y + dx * ball.light_x) / 9;
            uint32_t c = ball.colour;
            for (int32_t k = 0; k < (v < 0 ? -v : v); k++)   // one step at a time: saturation by hand
                c = v >= 0 ? imgfx_add_rgb(c, 0x010101) : imgfx_sub_rgb(c, 0x010101);
            img_put_pixel(ball.image, ball.x + dx, ball.y + h, c);
        }
    }
}

}  // namespace

// Requires identical pixels, not merely similar ones. The negative radius flips the signs of rho
// and h, and the draw must still follow the walk.
TEST(Ball3D, MatchesThePlainWalkForLitAndClippedBalls)
{
    struct Case {
        int32_t x, y, radius;
        uint32_t colour;
        int32_t lx, ly, lz;
    } cases[] = {
        {128, 128, 50, 0x405060, 10, 10, 10},
        {128, 128, 50, 0x7F7F7F, -10, 9, -3},
        {0, 0, 50, 0x123456, 7, -10, 9},       // only the lower right quarter is inside
        {250, 3, 40, 0x7F0000, -5, 2, 9},      // over the right and top edges
        {30, 250, 255, 0x7F7F7F, 10, 10, 10},  // bigger than the image, strong light
        // The radii around the rows' own step lists (up to 256) and past them.
        {100, 90, 0, 0x336699, 3, -4, 5},
        {100, 90, 1, 0x336699, 3, -4, 5},
        {7, 200, 8, 0x0F0F0F, -10, -10, -10},
        {128, 128, 17, 0x7F7F7F, 9, 9, 9},
        {200, 60, 256, 0x204080, -7, 3, 8},
        {60, 200, 257, 0x204080, 7, -3, -8},
        {128, 128, -20, 0x445566, 4, 5, 6},
    };
    for (const Case& c : cases) {
        Canvas fast, plain;
        Ball3D a = make_ball(fast.image, c.x, c.y, c.radius, c.colour, c.lx, c.ly, c.lz);
        Ball3D b = make_ball(plain.image, c.x, c.y, c.radius, c.colour, c.lx, c.ly, c.lz);
        ball3d_draw(&a);
        reference_draw(b);
        int32_t differences = 0;
        // Counting gives one failure message per ball instead of up to 65536.
        for (size_t p = 0; p < img_pixel_count(fast.image); p++) differences += fast.image->pixels[p] != plain.image->pixels[p];
        EXPECT_EQ(differences, 0) << "ball at " << c.x << "," << c.y << " r " << c.radius;
    }
}

// With light_x and light_z at zero, v depends on h alone, so every point of a row has the same
// colour and overwriting cannot change it.
TEST(Ball3D, PolesAreLitAndDarkenedByTheVerticalLight)
{
    Canvas canvas;
    Ball3D ball = make_ball(canvas.image, 100, 100, 50, 0x406080, 0, 10, 0);
    ball3d_draw(&ball);
    // Bottom: h = 49, v = 490 / 9 = 54; top: h = -50, v = -500 / 9 = -55.
    EXPECT_EQ(img_get_pixel(canvas.image, 100, 149), imgfx_add_rgb(0x406080, 54 * 0x010101u));
    // Plain subtraction works here because the smallest channel, 0x40 = 64, is above 55 and
    // nothing borrows from its neighbour.
    EXPECT_EQ(img_get_pixel(canvas.image, 100, 50), 0x406080u - 55 * 0x010101u);
    EXPECT_EQ(img_get_pixel(canvas.image, 100, 151), UNTOUCHED);
    EXPECT_EQ(img_get_pixel(canvas.image, 100, 49), UNTOUCHED);
}

// The light is vertical, so v at the bottom is 96 * ly / 9. With ly = 9 that is 96 = 0x60, and
// 0x7F + 0x60 = 0xDF; with ly = -9, 0x10 - 0x60 stops at 0.
TEST(Ball3D, ChannelsSaturate)
{
    struct Case {
        uint32_t colour;
        int32_t ly;
        uint32_t bottom;
    } cases[] = {
        {0x7F7F7F, 9, 0xDFDFDF},     // +96: h = 96 for radius 97
        {0x101010, -9, 0x000000},    // -96
        {0x7F2000, 9, 0xDF8060},
        {0x7F2000, 100, 0xFFFFFF},   // v = 1066 stays within each channel
        {0x7F2000, -100, 0x000000},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        Ball3D ball = make_ball(canvas.image, 128, 128, 97, c.colour, 0, c.ly, 0);
        ball3d_draw(&ball);
        EXPECT_EQ(img_get_pixel(canvas.image, 128, 128 + 96), c.bottom) << std::hex << c.colour << " " << c.ly;
    }
}

TEST(Ball3D, UnlitBallIsItsBaseColourAndRadiusZeroIsOnePixel)
{
    Canvas canvas;
    Ball3D ball = make_ball(canvas.image, 128, 128, 40, 0x334455, 0, 0, 0);
    ball3d_draw(&ball);
    int32_t base = 0;
    for (size_t p = 0; p < img_pixel_count(canvas.image); p++) {
        const uint32_t c = canvas.image->pixels[p];
        ASSERT_TRUE(c == UNTOUCHED || c == 0x334455u) << p;
        base += c == 0x334455u;
    }
    // The bound is 4800 against an area of about 5027, which leaves room for rounding at the rim.
    EXPECT_GT(base, 3 * 40 * 40);   // about pi r^2

    // Radius 0 makes every offset zero, so v is 0 and even a strong light leaves the base colour.
    Canvas dot;
    Ball3D point = make_ball(dot.image, 7, 9, 0, 0x112233, 10, 10, 10);
    ball3d_draw(&point);
    for (int32_t y = 0; y < 256; y++)
        for (int32_t x = 0; x < 256; x++)
            ASSERT_EQ(img_get_pixel(dot.image, x, y), x == 7 && y == 9 ? 0x112233u : UNTOUCHED) << x << "," << y;
}

TEST(Ball3D, BallAtTheCornerDrawsOnlyItsLowerRightQuarter)
{
    Canvas canvas(64, 64);
    Ball3D ball = make_ball(canvas.image, 0, 0, 50, 0x445566, 3, 3, 3);
    ball3d_draw(&ball);
    for (int32_t y = 0; y < 64; y++)
        for (int32_t x = 0; x < 64; x++) {
            // Offsets to the right and down are rounded towards the centre, so no drawn point can
            // fall outside this circle. Inside it only two pixels are sampled, below.
            const bool inside = x * x + y * y <= 50 * 50;
            if (!inside) {
                EXPECT_EQ(img_get_pixel(canvas.image, x, y), UNTOUCHED) << x << "," << y;
            }
        }
    EXPECT_NE(img_get_pixel(canvas.image, 0, 0), UNTOUCHED);
    EXPECT_NE(img_get_pixel(canvas.image, 30, 30), UNTOUCHED);
}

TEST(Ball3D, NewBallDrawsItsFieldsFromRandom)
{
    srandom(99);
    // The order of these draws is the contract: x, y, z, radius, colour, seed. Declarators are
    // initialised left to right, so the sequence is well defined.
    const long x = random() % 256, y = random() % 256, z = random() % 256, r = random() % 256;
    const long colour = random(), seed = random();
    // The same seed again replays the sequence for the constructor.
    srandom(99);
    Ball3D* ball = ball3d_new();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->x, x);
    EXPECT_EQ(ball->y, y);
    EXPECT_EQ(ball->z, z);
    EXPECT_EQ(ball->radius, r);
    EXPECT_EQ(ball->colour, static_cast<uint32_t>(colour));
    EXPECT_EQ(ball->seed, static_cast<int32_t>(seed));
    EXPECT_EQ(ball->width, 256);
    EXPECT_EQ(ball->height, 256);
    EXPECT_EQ(ball->depth, 256);
    EXPECT_EQ(ball->image, nullptr);
    EXPECT_EQ(ball->light_x | ball->light_y | ball->light_z, 0);
    ball3d_free(&ball);
    EXPECT_EQ(ball, nullptr);
}

// Each refused call reports one line and returns. A draw reports its light range once, not per
// point.
TEST(Ball3D, RefusalsAndTheLightRangeLine)
{
    {
        DiagCapture capture(ball3d_diagnostics);
        ball3d_free(nullptr);
        Ball3D no_image{};
        ball3d_draw(&no_image);
        EXPECT_EQ(capture.output(), "BALL3D error\nBALL3D error\n");
    }
    Canvas canvas;
    Ball3D ball = make_ball(canvas.image, 100, 100, 50, 0x406080, 0, 10, 0);
    {
        DiagCapture capture(ball3d_diagnostics);
        ball3d_draw(&ball);   // the last point is the darkened top, -55
        EXPECT_EQ(capture.output(), "min=-55 max=54");
    }
    // With no capture in scope, the same out-of-range draw must print nothing to stdout.
    testing::internal::CaptureStdout();
    ball3d_draw(&ball);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The bottom is now darkened, 49 * -10 / 9 = -54, yet no line is expected: the point walked
    // last, the top, decides.
    ball.light_y = -10;   // top lit by 55: inside 0 .. 255, nothing to say
    DiagCapture capture(ball3d_diagnostics);
    ball3d_draw(&ball);
    EXPECT_EQ(capture.output(), "");
}
