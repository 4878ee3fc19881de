// The compiled-in pictures and object texts: each decodes to the size the
// program expects, keeps black where a keyed copy must show nothing, and the
// fonts hold their 256 glyphs in character-code order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "image/blit.h"
#include "image/colour.h"
#include "image/imgfx.h"
#include "image/pnm.h"
#include "vector/obj2d.h"

namespace {

// Checks the compiled-in assets by decoding them with the program's own image and object parsers,
// then measuring pixels, strokes and names. Picture tests hold an asset in Decoded, and the font
// tests among them count matching pixels per glyph cell through count_in_cell(). Object tests hold
// theirs in Parsed and compare what name_of() and coordinates() extract. Each test decodes afresh,
// so changes such as the scroll font's inversion do not reach another test. Expected sizes and
// ranges sit in PICTURES and in the LineFontCase values, which must change together with the
// assets.
struct Picture {
    const char* name;
    const Asset* asset;
    const char* magic;
    int32_t width;
    int32_t height;
};

const Picture PICTURES[] = {
    {"splash_logo", &asset_splash_logo, "P4", 128, 64},
    {"small_font", &asset_small_font, "P4", 128, 128},
    {"title_font", &asset_title_font, "P5", 128, 256},
    {"scroll_font", &asset_scroll_font, "P4", 512, 288},
    {"pointer", &asset_pointer, "P6", 16, 16},
    {"wobble_logo", &asset_wobble_logo, "P5", 256, 64},
    {"ball_texture", &asset_ball_texture, "P6", 256, 128},
    {"colour_strip", &asset_colour_strip, "P6", 8, 256},
};

// Owns the decoded image until the end of the scope. The image is null if decoding failed, so
// tests assert it before they call at() or read its fields. Hand it on by reference: a copy would
// hold the same pointer and both destructors would release it.
struct Decoded {
    Image* image;
    explicit Decoded(const Asset& a) : image(img_from_pnm(a.data, a.size)) {}
    ~Decoded() { img_destroy(&image); }
    uint32_t at(int32_t x, int32_t y) const { return img_get_pixel(image, x, y); }
};

// Raster bytes a PNM of this kind and size needs after its header.
size_t raster_bytes(const Picture& p)
{
    // P4 packs eight pixels into a byte and pads each row to a whole byte, hence the rounding up:
    // 128 by 64 gives 16 bytes times 64 rows, 1024 in all. P5 takes one byte per pixel and P6
    // three, so 16 by 16 in P6 needs 768.
    if (p.magic[1] == '4') return static_cast<size_t>((p.width + 7) / 8) * p.height;
    if (p.magic[1] == '5') return static_cast<size_t>(p.width) * p.height;
    return static_cast<size_t>(p.width) * p.height * 3;
}

TEST(Assets, PicturesDecodeToTheirSizes)
{
    for (const Picture& p : PICTURES) {
        SCOPED_TRACE(p.name);
        // Must hold before the two magic bytes are compared.
        ASSERT_GT(p.asset->size, 2u);
        EXPECT_EQ(0, std::memcmp(p.asset->data, p.magic, 2));
        // This reads one byte past the counted size: the NUL is stored after the data but not
        // included in size.
        EXPECT_EQ(0, p.asset->data[p.asset->size]) << "embedded bytes end with a NUL";
        Decoded d(*p.asset);
        ASSERT_NE(nullptr, d.image);
        EXPECT_EQ(p.width, d.image->width);
        EXPECT_EQ(p.height, d.image->height);
        // Exactly a header and a whole raster: nothing missing, nothing after.
        ASSERT_GT(p.asset->size, raster_bytes(p));
        // The assertion above keeps this unsigned subtraction from wrapping. What is left must
        // look like a bare header, ending in a newline and under 20 bytes; magic, "256 128" and
        // "255" on three lines come to 15.
        const size_t header = p.asset->size - raster_bytes(p);
        EXPECT_EQ('\n', p.asset->data[header - 1]);
        EXPECT_LT(header, 20u);
    }
}

// Pixels of cell `code` (cells of `cell` pixels, row by row) that match.
template <class Match>
int count_in_cell(const Decoded& d, int32_t code, int32_t cell, Match match)
{
    // Cells are numbered from the top left. In a sheet 128 wide with 8-pixel cells there are 16 to
    // a row, so code 65 lies in column 1, row 4, and starts at pixel (8, 32).
    const int32_t per_row = d.image->width / cell;
    const int32_t x0 = (code % per_row) * cell, y0 = (code / per_row) * cell;
    int count = 0;
    for (int32_t y = 0; y < cell; y++)
        for (int32_t x = 0; x < cell; x++) count += match(d.at(x0 + x, y0 + y));
    return count;
}

// Bitmap cells: bit 1 decodes white.
int white_in_cell(const Decoded& d, int32_t code, int32_t cell)
{
    return count_in_cell(d, code, cell, [](uint32_t p) { return p == 0xFFFFFF; });
}

TEST(Assets, SmallFontGlyphsAreWhiteOnBlack)
{
    Decoded d(asset_small_font);
    ASSERT_NE(nullptr, d.image);
    for (int32_t code : {0, 31, 32, 127, 200}) EXPECT_EQ(0, white_in_cell(d, code, 8)) << code;
    // The bound is low because the range includes marks as small as the full stop.
    for (int32_t code = 33; code < 127; code++) EXPECT_GT(white_in_cell(d, code, 8), 3) << code;
}

TEST(Assets, TitleFontLettersSitOnExactBlack)
{
    Decoded d(asset_title_font);
    ASSERT_NE(nullptr, d.image);
    // Counts any non-black pixel, since shaded letters are not pure white and the white count
    // would miss their greys.
    auto lit = [&](int32_t code) { return count_in_cell(d, code, 16, [](uint32_t p) { return p != 0; }); };
    for (int32_t code : {0, 10, 32}) EXPECT_EQ(0, lit(code)) << code;
    for (int32_t code = 33; code < 127; code++) EXPECT_GT(lit(code), 5) << code;
    // Shaded, not flat: a capital holds more than one grey.
    std::set<uint32_t> greys;
    // 'E' is code 69; with eight 16-pixel cells to a row it lies in column 5, row 8, from pixel
    // (80, 128). Black background counts as one of the values in the set.
    for (int32_t y = 0; y < 16; y++)
        for (int32_t x = 0; x < 16; x++) greys.insert(d.at(('E' % 8) * 16 + x, ('E' / 8) * 16 + y));
    EXPECT_GT(greys.size(), 3u);
}

TEST(Assets, ScrollFontShapesAreClearBitsOnASetBackground)
{
    Decoded d(asset_scroll_font);
    ASSERT_NE(nullptr, d.image);
    const int full = 32 * 32;
    // Empty cells are all bit 1 (white before the program inverts the sheet).
    for (int32_t code : {0, 7, 32}) EXPECT_EQ(full, white_in_cell(d, code, 32)) << code;
    // Shapes are the clear bits, so ink shows as missing white: below 1004 of 1024 means at least
    // 21 shape pixels.
    for (int32_t code : {1, 2, 3, int32_t{'A'}, int32_t{'Q'}, int32_t{'0'}, int32_t{'!'}}) EXPECT_LT(white_in_cell(d, code, 32), full - 20) << code;
    // The discs grow from code 8 to code 15.
    for (int32_t code = 9; code <= 15; code++)
        EXPECT_LT(white_in_cell(d, code, 32), white_in_cell(d, code - 1, 32)) << code;
    EXPECT_GT(white_in_cell(d, 8, 32), full - 40) << "a small dot";
    EXPECT_LT(white_in_cell(d, 15, 32), full / 2) << "almost the whole cell";
    // Every one of the banner's sixteen cells holds part of the picture.
    for (int32_t code = 16; code <= 31; code++) EXPECT_LT(white_in_cell(d, code, 32), full) << code;
    // Two pixels round each letter cell stay background, so the blue rim
    // the program draws stays inside the cell.
    for (int32_t code = 33; code < 127; code++) {
        const int32_t x0 = (code % 16) * 32, y0 = (code / 16) * 32;
        // i runs along the cell while edge picks the two outermost rows and columns on each side,
        // which leaves 28 by 28 pixels for the letter.
        for (int32_t i = 0; i < 32; i++)
            for (int32_t edge : {0, 1, 30, 31}) {
                ASSERT_EQ(0xFFFFFFu, d.at(x0 + i, y0 + edge)) << code;
                ASSERT_EQ(0xFFFFFFu, d.at(x0 + edge, y0 + i)) << code;
            }
    }
}

// After the start-up treatment (invert, blue edge map keyed on top) the
// sheet shows white shapes with blue rims on black, and empty cells black.
TEST(Assets, ScrollFontTreatedShowsRimmedShapesOnBlack)
{
    Decoded d(asset_scroll_font);
    ASSERT_NE(nullptr, d.image);
    Image* sheet = d.image;
    // Inversion comes first so that shapes are white on black when the edges are taken. The edges
    // go to an image of their own, which can be recoloured without touching the white shapes.
    img_invert(sheet);
    Image* edges = imgfx_edges(sheet);
    ASSERT_NE(nullptr, edges);
    img_replace_colour(edges, 0xFFFFFF, 0x0080F0);
    // Black in the edge map is the key and is not copied, so the insides of the shapes stay white
    // and only the rims turn blue.
    img_blit_key(edges, sheet, 0, 0, 0, 0, sheet->width, sheet->height);
    img_destroy(&edges);
    auto count = [&](int32_t code, uint32_t colour) {
        return count_in_cell(d, code, 32, [colour](uint32_t p) { return p == colour; });
    };
    // No fourth colour may appear: a blended or leftover shade anywhere on the sheet fails here.
    for (size_t i = 0; i < img_pixel_count(sheet); i++) {
        const uint32_t p = sheet->pixels[i];
        ASSERT_TRUE(p == 0 || p == 0xFFFFFF || p == 0x0080F0) << std::hex << p;
    }
    for (int32_t code : {0, 7, 32}) EXPECT_EQ(32 * 32, count(code, 0)) << code;
    for (int32_t code : {1, 2, 3, 12, 20, int32_t{'B'}, int32_t{'W'}, int32_t{'8'}}) {
        EXPECT_GT(count(code, 0xFFFFFF), 20) << code;
        EXPECT_GT(count(code, 0x0080F0), 20) << code;
    }
}

TEST(Assets, KeyedPicturesLeaveTheirSurroundingsBlack)
{
    Decoded pointer(asset_pointer), wobble(asset_wobble_logo), logo(asset_ball_texture);
    ASSERT_NE(nullptr, pointer.image);
    ASSERT_NE(nullptr, wobble.image);
    ASSERT_NE(nullptr, logo.image);
    EXPECT_NE(0u, pointer.at(0, 0)) << "the tip is the hot spot";
    EXPECT_EQ(0u, pointer.at(15, 0));
    EXPECT_EQ(0u, pointer.at(15, 15));
    for (const Decoded* d : {&wobble, &logo}) {
        const int32_t w = d->image->width, h = d->image->height;
        EXPECT_EQ(0u, d->at(0, 0));
        EXPECT_EQ(0u, d->at(w - 1, h - 1));
        size_t lit = 0;
        // Each comparison adds 0 or 1. For the 256 by 64 wobble logo, 16384 pixels, the lit count
        // must lie above 2048 and below 12288, which rules out both a nearly empty and a nearly
        // solid picture.
        for (size_t i = 0; i < img_pixel_count(d->image); i++) lit += d->image->pixels[i] != 0;
        EXPECT_GT(lit, img_pixel_count(d->image) / 8);
        EXPECT_LT(lit, img_pixel_count(d->image) * 3 / 4);
    }
    // Each 64-pixel slice of the wobble logo holds its own letter and no
    // letter runs across a slice border.
    for (int32_t slice = 0; slice < 4; slice++) {
        int lit = 0;
        for (int32_t y = 0; y < 64; y++) {
            // Column 20 of the slice must meet the letter somewhere, while its first and last
            // columns stay black. For slice 1 these are columns 84, 64 and 127.
            lit += wobble.at(slice * 64 + 20, y) != 0;
            EXPECT_EQ(0u, wobble.at(slice * 64, y));
            EXPECT_EQ(0u, wobble.at(slice * 64 + 63, y));
        }
        EXPECT_GT(lit, 0) << slice;
    }
}

TEST(Assets, ColourStripHasNoBlackRow)
{
    Decoded d(asset_colour_strip);
    ASSERT_NE(nullptr, d.image);
    std::set<uint32_t> colours;
    // Only column 0 is sampled, one pixel for each of the 256 rows; more than half of them must
    // differ in colour.
    for (int32_t y = 0; y < 256; y++) {
        EXPECT_NE(0u, d.at(0, y)) << y;
        colours.insert(d.at(0, y));
    }
    EXPECT_GT(colours.size(), 128u);
}

// Owns the parsed object list. The parser gets only the start of the text, not its size, so it has
// to find the end from the bytes themselves.
struct Parsed {
    List* objects;
    explicit Parsed(const Asset& a) : objects(obj2d_parse_text(reinterpret_cast<const char*>(a.data))) {}
    ~Parsed() { obj2d_free_list(&objects); }
    const Obj2D* at(int32_t i) const { return static_cast<const Obj2D*>(list_get(objects, i)); }
};

// A null object and a missing name both become the empty string, which the font test expects for
// codes without a name.
std::string name_of(const Obj2D* o) { return o && o->name ? o->name : ""; }

// Flattens the segments to four numbers each, in stroke order: one from (1, 2) to (3, 4) gives 1,
// 2, 3, 4. Equal vectors therefore mean the same strokes in the same order and direction.
std::vector<int32_t> coordinates(const Obj2D* o)
{
    std::vector<int32_t> out;
    for (int32_t s = 0; s < o->segments->count; s++) {
        const Seg2D* seg = static_cast<const Seg2D*>(o->segments->items[s]);
        out.insert(out.end(), {seg->a->x, seg->a->y, seg->b->x, seg->b->y});
    }
    return out;
}

// What differs between the line fonts. max_coordinate is inclusive, and small_letters_named_small
// tells whether glyph 97 is named "a" or "A".
struct LineFontCase {
    const char* name;
    const Asset* asset;
    int32_t max_coordinate;
    uint32_t colour;
    bool small_letters_named_small;
    const char* name_126;
};

class LineFontAsset : public testing::TestWithParam<LineFontCase> {};

TEST_P(LineFontAsset, HoldsTwoHundredFiftySixGlyphsInCodeOrder)
{
    const LineFontCase& c = GetParam();
    ASSERT_EQ('\n', c.asset->data[c.asset->size - 1]);
    Parsed p(*c.asset);
    ASSERT_NE(nullptr, p.objects);
    ASSERT_EQ(256, p.objects->count);
    for (int32_t code = 0; code < 256; code++) {
        SCOPED_TRACE(code);
        const Obj2D* o = p.at(code);
        ASSERT_NE(nullptr, o);
        std::string expected;
        // Codes below 32 and above 127 match no branch and keep the empty name. Where small
        // letters carry capital names, code 97 becomes 65, "A".
        if (code == 32) expected = "space";
        else if (code >= 97 && code <= 122) expected = std::string(1, static_cast<char>(c.small_letters_named_small ? code : code - 32));
        else if (code > 32 && code < 126) expected = std::string(1, static_cast<char>(code));
        else if (code == 126) expected = c.name_126;
        else if (code == 127) expected = "esc";
        EXPECT_EQ(expected, name_of(o));
        // Space has a name but no strokes, while 127 is drawn, so 95 glyphs must have segments.
        const bool drawn = code > 32 && code < 128;
        EXPECT_EQ(drawn, o->segments->count > 0);
        for (int32_t v : coordinates(o)) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, c.max_coordinate);
        }
        for (int32_t s = 0; s < o->segments->count; s++) {
            const Seg2D* seg = static_cast<const Seg2D*>(o->segments->items[s]);
            EXPECT_EQ(c.colour, seg->a->colour);
            EXPECT_EQ(c.colour, seg->b->colour);
        }
    }
    // Small letters repeat the capitals' strokes whatever their names: code 97 is compared with
    // 65.
    for (int32_t code = 'a'; code <= 'z'; code++)
        EXPECT_EQ(coordinates(p.at(code - 32)), coordinates(p.at(code))) << code;
}

// The last argument names each test after its case, so name must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Assets, LineFontAsset,
                         testing::Values(LineFontCase{"wire", &asset_wire_font, 14, 0xFFFFFF, true, "~"},
                                         LineFontCase{"line8", &asset_line_font8, 7, 0xAACCEE, false, "smile"}),
                         [](const testing::TestParamInfo<LineFontCase>& info) { return info.param.name; });

TEST(Assets, ClipartHoldsEightySevenFigures)
{
    ASSERT_EQ('\n', asset_clipart.data[asset_clipart.size - 1]);
    Parsed p(asset_clipart);
    ASSERT_NE(nullptr, p.objects);
    ASSERT_EQ(87, p.objects->count);
    std::vector<std::string> names;
    int unnamed = 0;
    for (int32_t i = 0; i < 87; i++) {
        const Obj2D* o = p.at(i);
        ASSERT_NE(nullptr, o) << i;
        EXPECT_GT(o->segments->count, 0) << i;
        for (int32_t v : coordinates(o)) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 15);
        }
        const Seg2D* first = static_cast<const Seg2D*>(o->segments->items[0]);
        EXPECT_EQ(0xFFFFFFu, first->a->colour) << i;
        if (o->name) names.push_back(o->name);
        else unnamed++;
    }
    // Together with the count of 87 this leaves 82 named figures.
    EXPECT_EQ(5, unnamed);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ("apple1", names.front());
    EXPECT_EQ("wheel3", names.back());
    // The order is by character code, not by number: a name ending in 10 would come before the
    // same name ending in 2. Unnamed figures are left out, so they may stand anywhere in the list.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

}  // namespace
