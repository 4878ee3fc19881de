/*
 * Checks a word whose letters ride a sine wave above a baseline. The object draws through a line
 * font into an image, taking one sine index per letter from its phase and letter step, while
 * logofly_step moves the phase on between frames. The fixture's glyphs are single dots, so the
 * height of a letter is simply the row where its column is lit. Indices and phase wrap at 512,
 * half a turn, which keeps the sine from going negative.
 */
#include "vector/logofly.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "effects/sine.h"
#include "support/diag_capture.h"
#include "vector/obj2d.h"

namespace {

// Every glyph is one dot at its origin; the colour says nothing about the
// letter, so letters are found by their rows.
struct Word {
    // The font and the image are shared with the fly, and the destructor frees them separately
    // after it.
    LineFont* font = lfont_new();
    Image* image = img_new();
    LogoFly* fly = logofly_new();
    Word()
    {
        img_resize(image, 64 * 16, 256);
        font->glyphs = list_new();
        for (int32_t n = 0; n < 256; n++) {
            Obj2D* glyph = obj2d_new();
            Seg2D* dot = seg2d_new();
            *dot->a = {0, 0, 0};
            *dot->b = {0, 0, 0};
            obj2d_add_segment(glyph, dot);
            list_push(font->glyphs, glyph);
        }
        font->target = image;
        fly->font = font;
        fly->target = image;
        fly->x = 0;
        fly->y = 200;
        fly->colour = 0x00FF00;
    }
    ~Word()
    {
        logofly_free(&fly);
        lfont_free(&font);
        img_destroy(&image);
    }
    // Row of the dot in column x, -1 if none.
    int32_t row(int32_t x) const
    {
        // Scans from the top and returns the first match. The glyph dots start out black, so a hit
        // also shows that the fly's colour was applied.
        for (int32_t y = 0; y < image->height; y++)
            if (img_get_pixel(image, x, y) == 0x00FF00) return y;
        return -1;
    }
};

}  // namespace

TEST(LogoFly, ResetDrawsTheWaveFromRandomInOrder)
{
    srandom(99);
    // Takes the three values the constructor should draw, then seeds again so that it meets the
    // same sequence. The order matters: swapping two draws in the constructor would change the
    // wave.
    const long speed = random(), step = random(), amplitude = random();
    srandom(99);
    LogoFly* fly = logofly_new();
    ASSERT_NE(fly, nullptr);
    // The remainders limit speed to 8..31, the letter step to 1..8 and the amplitude to 16..115.
    EXPECT_EQ(fly->speed, speed % 24 + 8);
    EXPECT_EQ(fly->letter_step, step % 8 + 1);
    EXPECT_EQ(fly->amplitude, amplitude % 100 + 16);
    EXPECT_EQ(fly->phase, 0);
    EXPECT_EQ(fly->colour, 0xFFFFFFu);
    EXPECT_STREQ(fly->text, "QUON");
    EXPECT_EQ(fly->x, 0);
    EXPECT_EQ(fly->size_z, 256);
    logofly_free(&fly);
    EXPECT_EQ(fly, nullptr);
}

TEST(LogoFly, StepWrapsAtHalfATurn)
{
    LogoFly fly = {};
    fly.phase = 500;
    fly.speed = 20;
    // 500 + 20 is 520, and less 512 leaves 8.
    logofly_step(&fly);
    EXPECT_EQ(fly.phase, 8);
}

TEST(LogoFly, LettersRideTheSineAboveTheBaseline)
{
    Word w;
    w.fly->phase = 0;
    w.fly->letter_step = 128;
    w.fly->amplitude = 100;
    w.fly->text = "QUON";
    logofly_draw(w.fly);
    // Indices 0, 128, 256, 384.
    const int32_t expected[] = {200, 200 - ((100 * SINE_TABLE[128]) >> 15), 200 - 99,
                                200 - ((100 * SINE_TABLE[384]) >> 15)};
    for (int32_t i = 0; i < 4; i++) EXPECT_EQ(w.row(16 * i), expected[i]) << i;
    EXPECT_EQ(w.font->pen->x, 64);
}

TEST(LogoFly, IndicesWrapAtHalfATurnSoLettersNeverSink)
{
    Word w;
    w.fly->phase = 500;
    w.fly->letter_step = 8;   // 500, 508, then 4 rather than 516
    w.fly->amplitude = 115;
    logofly_draw(w.fly);
    for (int32_t i = 0; i < 4; i++) EXPECT_LE(w.row(16 * i), 200) << i;
    // The third letter, in column 32, must use index 4; index 516 lies in the negative half of the
    // sine and would push it below row 200.
    EXPECT_EQ(w.row(32), 200 - ((115 * SINE_TABLE[4]) >> 15));
}

TEST(LogoFly, AtMostFortyLetters)
{
    Word w;
    w.fly->text = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRS";   // 45
    logofly_draw(w.fly);
    // The wave is random here, but with an amplitude of at most 115 the rows stay within 85..200,
    // so each drawn letter is inside the image.
    EXPECT_NE(w.row(16 * 39), -1);
    EXPECT_EQ(w.row(16 * 40), -1);
    EXPECT_EQ(w.font->pen->x, 40 * 16);
}

TEST(LogoFly, DrawResetsTheFontsScaleAndAngle)
{
    Word w;
    *w.font->scale = {3, 3, 0};
    w.font->angle = 100;
    w.fly->phase = 0;
    // Phase and step of 0 put each letter at sine index 0, flat on the baseline.
    w.fly->letter_step = 0;
    logofly_draw(w.fly);
    EXPECT_EQ(w.font->scale->x, 1);
    EXPECT_EQ(w.font->angle, 0);
    // With the scale left at 3 the second letter would be in column 48, not 16.
    EXPECT_EQ(w.row(16), 200);
}

TEST(LogoFly, MissingPartsAreRefused)
{
    DiagCapture diag(logofly_diagnostics);
    logofly_draw(nullptr);
    // All pointers in it are null, so this draw has neither font nor target.
    LogoFly fly = {};
    logofly_draw(&fly);
    EXPECT_EQ(diag.output(), "LOGOFLY error\nLOGOFLY error\n");
}
