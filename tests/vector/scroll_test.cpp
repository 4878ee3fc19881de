#include "vector/scroll.h"

#include <gtest/gtest.h>

#include <string>

#include "support/diag_capture.h"

namespace {

// A sheet of 256 cells of w x 8 pixels, 16 per row; cell n is filled with
// colour n, except that the space is black and shows nothing when keyed.
struct Strip {
    Font* font = font_new();
    Image* target = img_new();
    Scroller* scroller = scroll_new();
    Strip(const char* text, int32_t w = 32, int32_t strip_width = 128)
    {
        font->sheet = img_new();
        img_resize(font->sheet, 16 * w, 16 * 8);
        for (int32_t n = 0; n < 256; n++)
            for (int32_t y = 0; y < 8; y++)
                for (int32_t x = 0; x < w; x++) img_put_pixel(font->sheet, n % 16 * w + x, n / 16 * 8 + y, n == ' ' ? 0 : n);
        font->cell_width = w;
        font->cell_height = 8;
        img_resize(target, strip_width, 8);
        scroll_set_text(scroller, text, font, target);
    }
    ~Strip()
    {
        scroll_free(&scroller);
        font_free(&font);
        img_destroy(&target);
    }
};

}  // namespace

TEST(Scroller, NewHasTheDefaults)
{
    Scroller* s = scroll_new();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->speed, 1);
    EXPECT_EQ(s->offset, 0);
    EXPECT_STREQ(s->text, "A scroll's default text. ");
    EXPECT_EQ(s->cursor->length, 25);
    EXPECT_EQ(s->font, nullptr);
    scroll_free(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(Scroller, SetTextTakesSizesFromTargetAndFont)
{
    Strip strip("0123456789");
    EXPECT_EQ(strip.scroller->width, 128);
    EXPECT_EQ(strip.scroller->height, 8);
    EXPECT_EQ(strip.scroller->cursor->length, 10);
    EXPECT_EQ(strip.scroller->cursor->text, strip.scroller->text);
}

TEST(Scroller, StepsInBothDirections)
{
    struct Case {
        int32_t speed, offset, start, offset_after, position_after;
    } cases[] = {
        {5, 30, 4, 3, 5},      // one character on
        {70, 0, 4, 6, 6},      // two at once
        {-5, 2, 4, 29, 3},     // one back
        {-32, 0, 4, 32, 2},    // exactly a cell back ends on the boundary: offset 32, two back
        {5, 10, 4, 15, 4},     // inside the cell
        {-5, 2, 0, 29, 9},     // back across the start wraps to the end
        {-70, 0, 4, 26, 1},    // -70 / 32 - 1 = -3
    };
    for (const Case& c : cases) {
        Strip strip("0123456789");
        strip.scroller->speed = c.speed;
        strip.scroller->offset = c.offset;
        strip.scroller->cursor->position = c.start;
        scroll_step(strip.scroller);
        EXPECT_EQ(strip.scroller->offset, c.offset_after) << c.speed << " from " << c.offset;
        EXPECT_EQ(strip.scroller->cursor->position, c.position_after) << c.speed << " from " << c.offset;
    }
}

TEST(Scroller, DrawsNPlusTwoCellsFromTheCursorAndKeepsIt)
{
    // Cells 4 wide on a 12-wide strip: n = 3, five cells drawn, the last
    // two off the edge unless the offset pulls them in.
    const char text[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
    Strip strip(text, 4, 12);
    strip.scroller->cursor->position = 8;
    strip.scroller->offset = 2;
    scroll_draw(strip.scroller);
    const uint32_t expected[12] = {9, 9, 10, 10, 10, 10, 1, 1, 1, 1, 2, 2};
    for (int32_t x = 0; x < 12; x++) EXPECT_EQ(img_get_pixel(strip.target, x, 0), expected[x]) << x;
    EXPECT_EQ(strip.scroller->cursor->position, 8);
    EXPECT_EQ(strip.scroller->cursor->step, 1);
    EXPECT_EQ(strip.font->pen_x, -2 + 5 * 4);
}

TEST(Scroller, DrawIsKeyedAndHighBytesCloseUp)
{
    // 0x80 draws nothing and does not move the pen; the black space leaves
    // what was there.
    Strip strip("\x01\x80\x02 ", 4, 16);
    img_fill(strip.target, 0x777777);
    scroll_draw(strip.scroller);
    const uint32_t expected[16] = {1, 1, 1, 1, 2, 2, 2, 2, 0x777777, 0x777777, 0x777777, 0x777777, 1, 1, 1, 1};
    for (int32_t x = 0; x < 16; x++) EXPECT_EQ(img_get_pixel(strip.target, x, 0), expected[x]) << x;
    EXPECT_EQ(strip.font->mode, FONT_MODE_COPY);   // the font's own mode is left as it was
}

TEST(Scroller, OpaqueDrawCopiesBlackCells)
{
    Strip strip(" \x01", 4, 8);
    img_fill(strip.target, 0x777777);
    scroll_draw_opaque(strip.scroller);
    EXPECT_EQ(img_get_pixel(strip.target, 0, 0), 0u);
    EXPECT_EQ(img_get_pixel(strip.target, 4, 0), 1u);
}

TEST(Scroller, MissingPartsAreRefused)
{
    DiagCapture diag(scroll_diagnostics);
    scroll_step(nullptr);
    Scroller* s = scroll_new();   // no font or target yet
    scroll_draw(s);
    scroll_set_text(s, nullptr, nullptr, nullptr);
    scroll_free(&s);
    EXPECT_EQ(diag.output(), "SCROLL error\nSCROLL error\nSCROLL error\n");
}
