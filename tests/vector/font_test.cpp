/*
 * Checks the bitmap font, which copies fixed-size cells from a sheet image to a target image at a
 * moving pen. Most tests build a sheet whose pixels encode their own coordinates, draw into a
 * blank target and read pixels back, so a wrong cell, offset or pen step shows up as a wrong
 * coordinate. The tests go from single cells and copy modes to strings, where line breaks and the
 * edges of the target matter, then numbers and missing parts.
 */
#include "vector/font.h"

#include <gtest/gtest.h>

#include "support/diag_capture.h"

namespace {

// Every sheet pixel holds its own coordinates, (x << 12 | y) + 1, so a
// target pixel tells which sheet pixel was copied there.
uint32_t mark(int32_t x, int32_t y) { return (static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y)) + 1; }

// Bundles a font, its marked sheet and a blank target for one test. The destructor releases the
// font and then the target; the sheet hangs off the font and gets no call of its own here.
struct SheetFont {
    Font* font = font_new();
    Image* target = img_new();
    SheetFont(int32_t sheet_width, int32_t sheet_height, int32_t cell_width, int32_t cell_height, int32_t target_width,
              int32_t target_height)
    {
        font->sheet = img_new();
        img_resize(font->sheet, sheet_width, sheet_height);
        // Since a mark is at least 1, a target pixel of 0 means that nothing was copied there.
        for (int32_t y = 0; y < sheet_height; y++)
            for (int32_t x = 0; x < sheet_width; x++) img_put_pixel(font->sheet, x, y, mark(x, y));
        font->cell_width = cell_width;
        font->cell_height = cell_height;
        img_resize(target, target_width, target_height);
        font->target = target;
    }
    ~SheetFont()
    {
        font_free(&font);
        img_destroy(&target);
    }
    // The sheet corner of the cell whose top-left corner landed at (x, y).
    uint32_t at(int32_t x, int32_t y) const { return img_get_pixel(target, x, y); }
};

}  // namespace

TEST(Font, NewHasTheCreationValues)
{
    Font* font = font_new();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->cell_width, 6);
    EXPECT_EQ(font->cell_height, 6);
    EXPECT_EQ(font->pen_x, 0);
    EXPECT_EQ(font->character, 0);
    EXPECT_EQ(font->mode, 0);
    EXPECT_EQ(font->sheet, nullptr);
    font_free(&font);
    EXPECT_EQ(font, nullptr);
}

TEST(Font, CellsRunAlongRowsOfTheSheet)
{
    // A 512 pixel sheet holds 16 cells of 32 per row, so the cell is at (code % 16, code / 16).
    // Code 33 gives column 1, row 2, which is pixel (32, 64); 143 is the last cell of the 288
    // pixel high sheet.
    struct Case {
        int32_t code, sx, sy;
    } cases[] = {{0, 0, 0}, {15, 480, 0}, {16, 0, 32}, {33, 32, 64}, {143, 480, 256}};
    for (const Case& c : cases) {
        SheetFont f(512, 288, 32, 32, 64, 64);
        f.font->character = c.code;
        f.font->pen_x = 8;
        f.font->pen_y = 4;
        font_draw_char(f.font);
        EXPECT_EQ(f.at(8, 4), mark(c.sx, c.sy)) << c.code;
        // The opposite corner of the cell, 31 pixels on from the pen at (8, 4); column 40 is the
        // first one outside it and must stay blank.
        EXPECT_EQ(f.at(39, 35), mark(c.sx + 31, c.sy + 31)) << c.code;
        EXPECT_EQ(f.at(40, 4), 0u) << c.code;
        EXPECT_EQ(f.font->pen_x, 40);
    }
}

TEST(Font, NegativeCodeDrawsNothingAndKeepsThePen)
{
    SheetFont f(64, 8, 8, 8, 32, 32);
    f.font->character = -1;
    font_draw_char(f.font);
    EXPECT_EQ(f.font->pen_x, 0);
    EXPECT_EQ(f.at(0, 0), 0u);
}

TEST(Font, KeyedModeSkipsBlackSheetPixels)
{
    SheetFont f(16, 8, 8, 8, 16, 8);
    img_fill(f.target, 0x123456);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) img_put_pixel(f.font->sheet, x, y, 0);   // cell 0 all black
    f.font->mode = FONT_MODE_KEYED;
    f.font->character = 0;
    font_draw_char(f.font);
    EXPECT_EQ(f.at(3, 3), 0x123456u);
    f.font->mode = FONT_MODE_COPY;
    // Copy mode carries the black over: target (11, 3) is sheet pixel (3, 3), overwriting the fill
    // that keyed mode left alone.
    f.font->pen_x = 8;
    font_draw_char(f.font);
    EXPECT_EQ(f.at(11, 3), 0u);
}

TEST(Font, DrawTextBreaksLinesAtNewlinesAndTheRightEdge)
{
    // 8 x 8 cells, 16 per sheet row; target 24 wide.
    SheetFont f(128, 64, 8, 8, 24, 64);
    // A pen that starts away from 0 shows that a new line returns to the column where the text
    // began, here 4, and not to the left edge.
    f.font->pen_x = 4;
    font_draw_text(f.font, "\x01\x02\n\x03");
    EXPECT_EQ(f.at(4, 0), mark(8, 0));
    EXPECT_EQ(f.at(12, 0), mark(16, 0));
    EXPECT_EQ(f.at(4, 8), mark(24, 0));
    EXPECT_EQ(f.font->pen_y, 8);

    // Past the right edge (x 28 > 24) the byte is used up by the break.
    SheetFont g(128, 64, 8, 8, 24, 64);
    // The pen goes 4, 12, 20, 28. The edge is tested before a byte is drawn, so the fourth byte
    // finds 28 > 24 and only causes the break.
    g.font->pen_x = 4;
    font_draw_text(g.font, "\x01\x02\x03\x04\x05");
    EXPECT_EQ(g.at(4, 0), mark(8, 0));
    EXPECT_EQ(g.at(20, 0), mark(24, 0));   // drawn at x 20: 20 is not beyond 24
    EXPECT_EQ(g.at(4, 8), mark(40, 0));    // '\x04' was lost, '\x05' starts the line
    EXPECT_EQ(g.font->pen_y, 8);
}

TEST(Font, DrawTextStopsBelowTheTarget)
{
    SheetFont f(128, 64, 8, 8, 16, 16);
    // 17 is beyond the height of 16, so the text ends before its first character and the pen does
    // not move.
    f.font->pen_y = 17;
    font_draw_text(f.font, "\x01");
    EXPECT_EQ(f.font->pen_x, 0);
    // Bytes 128 and up are negative codes here and draw nothing.
    SheetFont g(128, 64, 8, 8, 16, 16);
    // The first byte must leave the pen at 0, or the second would not land in the corner.
    font_draw_text(g.font, "\x81\x01");
    EXPECT_EQ(g.at(0, 0), mark(8, 0));
}

TEST(Font, DrawLineStopsAtNewlineOrPastTheEdgeAndTakesHighBytes)
{
    SheetFont f(128, 128, 8, 8, 16, 16);
    // Unlike font_draw_text, this reads bytes as 0..255, so 0x81 is 129: column 1, row 8, which is
    // why this sheet is 128 high. The third character is placed at x 16, outside the target, but
    // still moves the pen to 24.
    font_draw_line(f.font, "\x81\x01\x02\x03");   // stops once pen 24 > 16
    EXPECT_EQ(f.at(0, 0), mark(8, 64));   // code 129: row 8 of the sheet
    EXPECT_EQ(f.at(8, 0), mark(8, 0));
    EXPECT_EQ(f.font->pen_x, 24);
    SheetFont g(128, 64, 8, 8, 64, 16);
    font_draw_line(g.font, "\x01\n\x02");
    EXPECT_EQ(g.font->pen_x, 8);
}

TEST(Font, DrawNumberHasFixedWidth)
{
    // The digit count fixes the width: short values get leading zeros, long ones keep their low
    // digits (1234 in 2 digits is "34"), and 0 digits draw nothing.
    struct Case {
        uint32_t value;
        int32_t digits;
        const char* shown;
    } cases[] = {{7, 3, "007"}, {1234, 2, "34"}, {4294967295u, 10, "4294967295"}, {5, 0, ""}};
    for (const Case& c : cases) {
        SheetFont f(128, 64, 8, 8, 128, 8);   // code 48 ('0') sits at (0, 24)
        f.font->pen_x = 8;
        font_draw_number(f.font, c.value, c.digits);
        for (int32_t i = 0; c.shown[i]; i++) {
            const int32_t code = c.shown[i];
            // Sheet position of the digit's character code: '7' is 55, so column 7, row 3, pixel
            // (56, 24).
            EXPECT_EQ(f.at(8 + 8 * i, 0), mark(code % 16 * 8, code / 16 * 8)) << c.value << " digit " << i;
        }
        EXPECT_EQ(f.font->pen_x, 8 + 8 * c.digits) << c.value;
        EXPECT_EQ(f.at(0, 0), 0u);
    }
}

TEST(Font, MissingPartsAreRefused)
{
    DiagCapture diag(font_diagnostics);
    // Three faulty calls follow, for a null font, a font without sheet and target, and a null
    // text; each must add one line to the output.
    font_draw_char(nullptr);
    Font* font = font_new();   // no sheet, no target
    font_draw_text(font, "A");
    font_free(&font);
    SheetFont f(64, 8, 8, 8, 8, 8);
    font_draw_text(f.font, nullptr);
    EXPECT_EQ(diag.output(), "FONT Error.\nFONT Error.\nFONT Error.\n");
}
