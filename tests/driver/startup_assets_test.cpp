// The fonts, pictures, raster bars and logo fly that start-up builds from the
// embedded assets, drawn through the driver's own objects.
#include <gtest/gtest.h>

#include <string>

#include "audio/sample.h"
#include "driver/demo.h"
#include "effects/raster.h"
#include "support/headless.h"
#include "vector/font.h"
#include "vector/lfont.h"
#include "vector/logofly.h"
#include "vector/obj2d.h"

namespace {

// Not black, so a black pixel that copy mode writes can be told from one that was never touched.
constexpr uint32_t BACKGROUND = 0x010203;

// Whole 32-bit words are compared, so a shade one step off does not count as held.
bool holds(const Image* image, uint32_t colour)
{
    for (size_t i = 0; i < img_pixel_count(image); i++)
        if (image->pixels[i] == colour) return true;
    return false;
}

// Draws `text` in copy mode at (x, y) and checks that character i's cell of
// the sheet landed whole at (x + i * cell width, y), and nothing beyond.
void expect_cells(Font* font, const std::string& text, int32_t x, int32_t y)
{
    // A failed ASSERT returns from this helper only, and the calling test goes on with its next
    // statement.
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->sheet, nullptr);
    img_fill(work_image, BACKGROUND);
    // Target, mode and pen are state kept in the font and shared by every test that draws with it,
    // so all are set here instead of relying on what an earlier drawing left.
    font->target = work_image;
    font->mode = FONT_MODE_COPY;
    font->pen_x = x;
    font->pen_y = y;
    font_draw_line(font, text.c_str());
    const int32_t w = font->cell_width;
    const int32_t h = font->cell_height;
    // Cells lie in the sheet row by row in order of character code. With 8-pixel cells on a
    // 128-pixel sheet there are 16 to a row, so 'S' (83) is in column 3 of row 5 and its cell
    // starts at sx = 24, sy = 5 * h.
    const int32_t per_row = font->sheet->width / w;
    for (size_t i = 0; i < text.size(); i++) {
        // Plain char may be signed; without the cast a code above 127 would turn negative and give
        // a cell outside the sheet.
        const int32_t code = static_cast<unsigned char>(text[i]);
        const int32_t sx = code % per_row * w;
        const int32_t sy = code / per_row * h;
        bool inked = false;
        for (int32_t j = 0; j < h; j++)
            for (int32_t k = 0; k < w; k++) {
                const uint32_t want = img_get_pixel(font->sheet, sx + k, sy + j);
                // An empty sheet copied onto the image would still match pixel for pixel, so each
                // character except the space must also show at least one non-black pixel.
                inked |= want != 0;
                ASSERT_EQ(img_get_pixel(work_image, x + static_cast<int32_t>(i) * w + k, y + j), want)
                    << "'" << text[i] << "' at " << k << "," << j;
            }
        EXPECT_TRUE(inked || text[i] == ' ') << "cell of '" << text[i] << "' is empty";
    }
    // The first column after the text: 15 characters of 8 pixels from x = 4 end at 124. Two probes
    // stand for "nothing beyond", one just right of the last cell and one just below the first.
    const int32_t end = x + static_cast<int32_t>(text.size()) * w;
    EXPECT_EQ(font->pen_x, end);
    EXPECT_EQ(img_get_pixel(work_image, end, y), BACKGROUND);
    EXPECT_EQ(img_get_pixel(work_image, x, y + h), BACKGROUND);
}

// Lit pixels of work_image inside [x0, x0 + w) x [y0, y0 + h).
int32_t lit(int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    // Anything but 0 counts as lit, so callers clear work_image to black first; over BACKGROUND
    // every pixel would count.
    int32_t n = 0;
    for (int32_t y = y0; y < y0 + h; y++)
        for (int32_t x = x0; x < x0 + w; x++) n += img_get_pixel(work_image, x, y) != 0;
    return n;
}

}  // namespace

TEST(StartupAssets, PicturesHaveTheirSizes)
{
    headless_demo_start();
    struct Case {
        const Image* image;
        int32_t width, height;
    } cases[] = {{ball_texture, 256, 128}, {wobble_logo, 256, 64}, {colour_strip, 8, 256}};
    for (const Case& c : cases) {
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(c.image->width, c.width);
        EXPECT_EQ(c.image->height, c.height);
    }
}

TEST(StartupAssets, BitmapFontsPutTheirCellsAtThePen)
{
    headless_demo_start();
    ASSERT_NE(small_font, nullptr);
    EXPECT_EQ(small_font->cell_width, 8);
    EXPECT_EQ(small_font->sheet->width, 128);
    EXPECT_EQ(small_font->sheet->height, 128);
    expect_cells(small_font, "SORT 0123456789", 4, 10);

    ASSERT_NE(title_font, nullptr);
    EXPECT_EQ(title_font->cell_height, 16);
    EXPECT_EQ(title_font->sheet->width, 128);
    EXPECT_EQ(title_font->sheet->height, 256);
    expect_cells(title_font, "3D BALLS", 0, 0);

    ASSERT_NE(scroll_font, nullptr);
    EXPECT_EQ(scroll_font->cell_width, 32);
    EXPECT_EQ(scroll_font->sheet->width, 512);
    EXPECT_EQ(scroll_font->sheet->height, 288);
    expect_cells(scroll_font, "QUON!", 16, 100);
    // work_image is shared by the tests, so it is handed back black.
    img_fill(work_image, 0);
}

TEST(StartupAssets, SheetsCarryTheirStartUpColours)
{
    headless_demo_start();
    EXPECT_TRUE(holds(small_font->sheet, 0x20FF40));
    EXPECT_FALSE(holds(small_font->sheet, 0xFFFFFF));
    EXPECT_TRUE(holds(scroll_font->sheet, 0x0080F0));   // the outlines
}

TEST(StartupAssets, TitleFontKeyedLeavesTheBackgroundUnderBlack)
{
    headless_demo_start();
    img_fill(work_image, BACKGROUND);
    title_font->target = work_image;
    title_font->mode = FONT_MODE_KEYED;
    title_font->pen_x = 32;
    title_font->pen_y = 16;
    font_draw_text(title_font, "A");
    // The sheet holds 8 cells of 16 pixels across. 'A' is 65, which is column 1 of row 8, so its
    // cell starts at (16, 128).
    const int32_t sx = 'A' % 8 * 16;
    const int32_t sy = 'A' / 8 * 16;
    int32_t black = 0;
    for (int32_t j = 0; j < 16; j++)
        for (int32_t k = 0; k < 16; k++) {
            const uint32_t sheet = img_get_pixel(title_font->sheet, sx + k, sy + j);
            black += sheet == 0;
            // Black in the sheet is the key and must leave BACKGROUND standing; any other colour
            // must arrive unchanged.
            ASSERT_EQ(img_get_pixel(work_image, 32 + k, 16 + j), sheet ? sheet : BACKGROUND) << k << "," << j;
        }
    // Of the cell's 256 pixels some must be black and some not, or one side of the comparison
    // above would never have been put to the test.
    EXPECT_GT(black, 0);
    EXPECT_LT(black, 256);
    img_fill(work_image, 0);
}

TEST(StartupAssets, WireFontDrawsEachLetterInsideItsCell)
{
    headless_demo_start();
    ASSERT_NE(line_font16, nullptr);
    ASSERT_NE(line_font16->glyphs, nullptr);
    EXPECT_EQ(line_font16->glyphs->count, 256);
    EXPECT_EQ(line_font16->target, work_image);
    img_fill(work_image, 0);
    lfont_set_colour(line_font16, 0xFF00FF);
    *line_font16->scale = {1, 1, 0};
    // Scale, angle and pen persist in the font between drawings. Only upright and at scale 1 does
    // a letter fill the 16 x 16 cell that the counts below assume.
    line_font16->angle = 0;
    *line_font16->pen = {16, 32, 0};
    lfont_draw_line(line_font16, "QUON");
    // Four letters move the pen from 16 to 80, one cell width each.
    EXPECT_EQ(line_font16->pen->x, 16 + 4 * 16);
    int32_t inside = 0;
    for (int32_t i = 0; i < 4; i++) {
        // The cells start at x = 16, 32, 48 and 64, all in rows 32 to 47, and do not overlap, so
        // no pixel is counted twice.
        const int32_t n = lit(16 + 16 * i, 32, 16, 16);
        EXPECT_GT(n, 0) << "letter " << i;
        inside += n;
    }
    // The lit pixels of the whole image equal the sum over the four cells only if none lies
    // outside them.
    EXPECT_EQ(lit(0, 0, DEMO_WIDTH, DEMO_HEIGHT), inside) << "a glyph left its 16 x 16 cell";
    EXPECT_TRUE(holds(work_image, 0xFF00FF));
    img_fill(work_image, 0);
}

TEST(StartupAssets, WireFontSmallLettersRepeatTheCapitals)
{
    headless_demo_start();
    img_fill(work_image, 0);
    *line_font16->scale = {1, 1, 0};
    line_font16->angle = 0;
    lfont_set_colour(line_font16, 0xFFFFFF);
    *line_font16->pen = {0, 0, 0};
    lfont_draw_line(line_font16, "fps");
    *line_font16->pen = {0, 100, 0};
    lfont_draw_line(line_font16, "FPS");
    // Three letters cover 48 columns; rows 0 to 15 hold the small ones and rows 100 to 115 the
    // capitals.
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 48; x++)
            ASSERT_EQ(img_get_pixel(work_image, x, y), img_get_pixel(work_image, x, 100 + y)) << x << "," << y;
    // Two blank strips would match as well, so something must have been drawn.
    EXPECT_GT(lit(0, 0, 48, 16), 0);
    img_fill(work_image, 0);
}

namespace {

// The raster bars and the logo fly as start-up makes them.
void expect_startup_raster_bars_and_logo_fly()
{
    ASSERT_NE(raster_bars, nullptr);
    EXPECT_EQ(raster_bars->count, 1536);
    EXPECT_EQ(raster_bars->speed, -0x20000);
    EXPECT_EQ(raster_bars->image, work_image);
    // Steps of 97 sample 16 entries spread over the table, from 0 to 1455, instead of comparing
    // all 1536.
    for (int32_t i = 0; i < 1536; i += 97)
        EXPECT_EQ(raster_bars->colours[i], static_cast<uint32_t>(sample_get(rainbow_ramp, i))) << i;
    EXPECT_EQ(raster_bars->colours[0], 0x00FF00u);

    ASSERT_NE(logo_fly, nullptr);
    EXPECT_EQ(logo_fly->font, line_font16);
    EXPECT_EQ(logo_fly->target, work_image);
    EXPECT_STREQ(logo_fly->text, "QUON");
    EXPECT_EQ(logo_fly->x, 0);
    EXPECT_EQ(logo_fly->y, 240);
    // The colour is held to a range, not to one value: each channel must have its top bit set, so
    // be at least 128, and nothing may stand above the 24 colour bits. 0x80C0FF would pass,
    // 0x7FFFFF would not.
    EXPECT_EQ(logo_fly->colour & 0x808080u, 0x808080u);
    EXPECT_LE(logo_fly->colour, 0xFFFFFFu);
    // The speed too may be any value from 8 to 31, both ends included.
    EXPECT_GE(logo_fly->speed, 8);
    EXPECT_LE(logo_fly->speed, 31);
}

}  // namespace

// Scenes recolour the logo fly and move it (the music mix show to the
// right): what start-up made is looked at in a fresh start-up.
TEST(StartupAssets, RasterBarsAndLogoFlyAreSetUp)
{
    EXPECT_TRUE(headless_in_fresh_start(expect_startup_raster_bars_and_logo_fly))
        << "the failures above were seen in a fresh start-up";
}
