/*
 * Checks the line font, which draws characters as vector objects taken from a glyph list indexed
 * by character code. The fixture gives each glyph dot a colour that identifies its code, so
 * reading pixels along the pen's path recovers the text that was drawn. Other tests cover scaling,
 * digits, line breaks, gaps in the list and recolouring. A draw writes the font's state into the
 * shared glyph objects, so several tests inspect the glyph afterwards as well as the image.
 */
#include "vector/lfont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/diag_capture.h"
#include "vector/obj2d.h"

namespace {

// A font of 256 glyphs in which glyph n is a single dot at its origin in
// colour n + 1, so the pixel under the pen names the glyph drawn there.
// Glyph 200 is empty and code 'W' has no glyph at all.
struct DotFont {
    LineFont* font = lfont_new();
    Image* image = img_new();
    DotFont(int32_t width = 256, int32_t height = 64)
    {
        img_resize(image, width, height);
        font->glyphs = list_new();
        for (int32_t n = 0; n < 256; n++) {
            Obj2D* glyph = nullptr;
            // The missing glyph is still pushed as a null entry below, since the list index is the
            // character code and skipping it would shift the later glyphs down by one.
            if (n != 'W') glyph = obj2d_new();
            if (glyph && n != 200) {
                Seg2D* dot = seg2d_new();
                *dot->a = {0, 0, static_cast<uint32_t>(n + 1)};
                *dot->b = {0, 0, static_cast<uint32_t>(n + 1)};
                obj2d_add_segment(glyph, dot);
            }
            list_push(font->glyphs, glyph);
        }
        font->target = image;
    }
    ~DotFont()
    {
        lfont_free(&font);
        img_destroy(&image);
    }
    // Codes found along row y at every `step` pixels from x = 0 (0: none).
    std::vector<int32_t> row(int32_t y, int32_t step, int32_t cells) const
    {
        // Taking 1 off undoes the n + 1 colouring, so an untouched pixel comes out as -1 and glyph
        // 0 stays distinct from the background.
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < cells; i++)
            codes.push_back(static_cast<int32_t>(img_get_pixel(image, i * step, y)) - 1);
        return codes;
    }
    int32_t lit() const
    {
        // Counts drawn pixels over the whole image, to catch output that landed outside the row
        // being read.
        int32_t n = 0;
        for (size_t i = 0; i < img_pixel_count(image); i++) n += image->pixels[i] != 0;
        return n;
    }
};

// Widens the characters to the element type that row() returns, so that the two vectors compare
// directly.
std::vector<int32_t> codes(const std::string& text) { return std::vector<int32_t>(text.begin(), text.end()); }

}  // namespace

TEST(LineFont, NewHasTheCreationValues)
{
    LineFont* font = lfont_new();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pen->x, 0);
    EXPECT_EQ(font->advance->x, 16);
    EXPECT_EQ(font->advance->y, 16);
    EXPECT_EQ(font->scale->x, 1);
    EXPECT_EQ(font->scale->y, 1);
    EXPECT_EQ(font->angle, 0);
    EXPECT_EQ(font->glyphs, nullptr);
    EXPECT_EQ(font->target, nullptr);
    lfont_free(&font);
    EXPECT_EQ(font, nullptr);
}

TEST(LineFont, DrawLineAdvancesOneCellPerCharacter)
{
    DotFont f;
    lfont_draw_line(f.font, "fps");
    // The fourth cell is read too, to show that nothing follows the last character.
    EXPECT_EQ(f.row(0, 16, 4), (std::vector<int32_t>{'f', 'p', 's', -1}));
    EXPECT_EQ(f.font->pen->x, 48);
    EXPECT_EQ(f.font->pen->y, 0);
    EXPECT_EQ(f.font->character, 's');
}

TEST(LineFont, ScaleStretchesGlyphsAndTheAdvance)
{
    DotFont f;
    // Glyph 'L' becomes an L shape: down 4, right 3.
    Obj2D* glyph = static_cast<Obj2D*>(f.font->glyphs->items['L']);
    Seg2D* down = seg2d_new();
    *down->a = {0, 0, 0xFF};
    *down->b = {0, 4, 0xFF};
    obj2d_add_segment(glyph, down);
    Seg2D* across = seg2d_new();
    *across->a = {0, 4, 0xFF};
    *across->b = {3, 4, 0xFF};
    obj2d_add_segment(glyph, across);
    *f.font->scale = {2, 3, 0};
    // The return value is the distance moved: advance 16 times horizontal scale 2.
    EXPECT_EQ(lfont_draw_char(f.font, 'L'), 32);
    EXPECT_EQ(f.font->pen->x, 32);
    EXPECT_EQ(img_get_pixel(f.image, 0, 12), 0xFFu);   // 4 x 3 down
    EXPECT_EQ(img_get_pixel(f.image, 6, 12), 0xFFu);   // 3 x 2 across
    EXPECT_EQ(img_get_pixel(f.image, 7, 12), 0u);
    EXPECT_EQ(img_get_pixel(f.image, 0, 13), 0u);
    // The glyph keeps what the font wrote into it.
    EXPECT_EQ(glyph->scale->y, 3);
    // The position written is the pen before the move, so it is 0 here although the pen now stands
    // at 32.
    EXPECT_EQ(glyph->position->x, 0);
}

TEST(LineFont, HexDigits)
{
    // Each function has a fixed width. Hex forms keep the low digits: 501 is 0x1F5 and two digits
    // show F5, while 76476 is 0x12ABC and is padded to eight. Decimal is padded to ten digits,
    // enough for the largest 32-bit value.
    struct Case {
        void (*draw)(LineFont*, uint32_t);
        uint32_t value;
        const char* expected;
    } cases[] = {
        {lfont_draw_hex32, 76476, "00012ABC"},
        {lfont_draw_hex8, 501, "F5"},
        {lfont_draw_hex16, 0xBEEF1234u, "1234"},
        {lfont_draw_hex32, 0xFFFFFFFFu, "FFFFFFFF"},
        {lfont_draw_decimal, 4294967295u, "4294967295"},
        {lfont_draw_decimal, 7, "0000000007"},
    };
    for (const Case& c : cases) {
        DotFont f(256, 8);
        c.draw(f.font, c.value);
        const int32_t n = static_cast<int32_t>(std::string(c.expected).size());
        EXPECT_EQ(f.row(0, 16, n), codes(c.expected)) << c.expected;
        // The pen has to move exactly n cells, which would reveal digits drawn beyond the expected
        // ones.
        EXPECT_EQ(f.font->pen->x, 16 * n);
    }
}

TEST(LineFont, DrawLineStopsAtANewline)
{
    DotFont f;
    lfont_draw_line(f.font, "XY\nZ");
    EXPECT_EQ(f.row(0, 16, 3), (std::vector<int32_t>{'X', 'Y', -1}));
    // One lit pixel each for X and Y, so Z was drawn nowhere, not merely left out of row 0.
    EXPECT_EQ(f.lit(), 2);
}

TEST(LineFont, DrawTextStartsNewLinesUnderTheFirstCharacter)
{
    DotFont f;
    f.font->pen->x = 16;
    *f.font->scale = {1, 2, 0};
    // Vertical scale 2 makes the line step 16 * 2 = 32, while the columns stay 16 apart. C
    // therefore lands at (16, 32), under the A where the pen started.
    lfont_draw_text(f.font, "AB\nC");
    EXPECT_EQ(img_get_pixel(f.image, 16, 0), static_cast<uint32_t>('A' + 1));
    EXPECT_EQ(img_get_pixel(f.image, 32, 0), static_cast<uint32_t>('B' + 1));
    EXPECT_EQ(img_get_pixel(f.image, 16, 32), static_cast<uint32_t>('C' + 1));
}

TEST(LineFont, MissingGlyphsAndCodesOutsideTheList)
{
    // The pen moves only if a glyph object exists. The empty glyph 200 advances 16 and draws
    // nothing, like a space; the null entry for 'W' and codes outside 0..255 do not move at all.
    // 255 and 256 sit on either side of the list's end.
    struct Case {
        int32_t code;
        int32_t moved;
    } cases[] = {{300, 0}, {-1, 0}, {'W', 0}, {200, 16}, {256, 0}, {255, 16}};
    for (const Case& c : cases) {
        DotFont f;
        EXPECT_EQ(lfont_draw_char(f.font, c.code), c.moved) << c.code;
        EXPECT_EQ(f.font->pen->x, c.moved) << c.code;
        EXPECT_EQ(f.lit(), c.code == 255 ? 1 : 0) << c.code;
    }
}

TEST(LineFont, SetColourReachesEveryGlyph)
{
    DotFont f;
    // Replaces the identifying colours of the dots, so the pixels below show the font's colour and
    // no longer name the glyph.
    lfont_set_colour(f.font, 0x808080);
    lfont_draw_line(f.font, "AZ");
    EXPECT_EQ(img_get_pixel(f.image, 0, 0), 0x808080u);
    EXPECT_EQ(img_get_pixel(f.image, 16, 0), 0x808080u);
}

// Glyphs take the font's colour as they are drawn: each character is in the
// colour set last before it, whichever glyphs were drawn in between, and
// random colours hold until a colour is set again.
TEST(LineFont, EachCharacterTakesTheColourSetLast)
{
    DotFont f;
    // The rows interleave two glyphs and return to an earlier colour: 'A' at x 48 must be 0x102030
    // again although 'Z' was drawn in other colours meanwhile.
    struct Step {
        uint32_t colour;   // 0: lfont_random_colours
        char code;
        int32_t x;
    } steps[] = {{0x102030, 'A', 0}, {0x405060, 'Z', 16}, {0x102030, 'Z', 32}, {0x102030, 'A', 48},
                 {0x708090, 'A', 64}, {0, 'A', 80}, {0x405060, 'A', 96}};
    srand(5);
    for (const Step& s : steps) {
        if (s.colour)
            lfont_set_colour(f.font, s.colour);
        else
            lfont_random_colours(f.font);
        // Placing the pen by hand gives each step its own pixel, so later draws cannot cover
        // earlier results.
        f.font->pen->x = s.x;
        lfont_draw_char(f.font, s.code);
        // A random colour cannot be listed in the table, so it is read back from the glyph.
        // Looking at 'A' is enough because the one random step draws 'A'.
        const uint32_t expected =
            s.colour ? s.colour : static_cast<const Obj2D*>(f.font->glyphs->items['A'])->colour;
        EXPECT_EQ(img_get_pixel(f.image, s.x, 0), expected) << s.x;
    }
    // Random colours have the top bit set in each channel, and the red 0x70 does not, so no random
    // choice can equal this value by chance.
    EXPECT_NE(img_get_pixel(f.image, 80, 0), 0x708090u);
}

TEST(LineFont, RandomColoursAreLight)
{
    DotFont f;
    srand(5);
    lfont_random_colours(f.font);
    for (int32_t n : {0, 65, 255}) {
        const Obj2D* glyph = static_cast<const Obj2D*>(f.font->glyphs->items[n]);
        // The mask tests the top bit of red, green and blue at once, so each channel is at least
        // 0x80; the limit below keeps the byte above them clear.
        EXPECT_EQ(glyph->colour & 0x808080u, 0x808080u);
        EXPECT_LE(glyph->colour, 0xFFFFFFu);
    }
}

TEST(LineFont, NullFontOrTextIsRefused)
{
    DiagCapture diag(lfont_diagnostics);
    lfont_draw_line(nullptr, "A");
    // Without a glyph list the draw must report, return 0 and leave the pen alone. The null font
    // before it and the null text after it account for the other two lines.
    LineFont* font = lfont_new();   // no glyph list yet
    EXPECT_EQ(lfont_draw_char(font, 'A'), 0);
    EXPECT_EQ(font->pen->x, 0);
    lfont_free(&font);
    DotFont f;
    lfont_draw_line(f.font, nullptr);
    EXPECT_EQ(diag.output(), "LFONT Error.\nLFONT Error.\nLFONT Error.\n");
}
