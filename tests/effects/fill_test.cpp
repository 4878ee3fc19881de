/*
 * Checks the flood fill that spreads step by step over a region of one colour, then the search for
 * a seed pixel and the colour cycling over a finished picture. A fill borrows its canvas, takes
 * the target colour from the seed pixel and keeps two fronts of waiting points. Each step paints
 * part of the front, using rand() to leave some points waiting, and returns 0 when the fill has
 * ended. Tests therefore seed rand() before stepping and judge results that do not depend on which
 * points waited. Cycling keeps its state in an index image beside the visible one.
 */
#include "effects/fill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "effects/rainbow.h"
#include "support/diag_capture.h"

namespace {

// No wall or rainbow test colour should be mistaken for the ground: a pixel counts as reached once
// it no longer has this value.
constexpr uint32_t GROUND = 0x336699;
constexpr uint32_t WALL = 0x102030;

// '.' is the ground colour, anything else a wall.
Image* grid_image(const std::vector<std::string>& rows)
{
    // Needs at least one row, and each row at least as long as the first, whose length sets the
    // width. Marks such as 's' and 'o' would become walls, so callers turn them into '.' first.
    Image* image = img_new();
    img_resize(image, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < image->height; y++)
        for (int32_t x = 0; x < image->width; x++)
            img_put_pixel(image, x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '.' ? GROUND : WALL);
    return image;
}

Image* ground_canvas(int32_t width, int32_t height)
{
    Image* image = img_new();
    img_resize(image, width, height);
    img_fill(image, GROUND);
    return image;
}

// The mode is set after fill_start because that call sets it to 'f', which both step functions
// refuse; they need 'a'. The caller frees the fill and the canvas separately.
FloodFill* started_fill(Image* canvas, int32_t x, int32_t y, uint32_t colour = 0x808080)
{
    FloodFill* fill = fill_new();
    fill->canvas = canvas;
    fill_start(fill, x, y, colour);
    fill->mode = 'a';
    return fill;
}

// Steps until the fill reports no waiting points; returns the steps taken.
int run_to_end(FloodFill* fill, bool drift = false)
{
    // The final step, which returns 0, is not counted. The cap turns a fill that never ends into a
    // failed check and not a hanging test.
    int steps = 0;
    while ((drift ? fill_step_drift(fill) : fill_step_rainbow(fill)) != 0) {
        steps++;
        if (steps > 100000) break;
    }
    return steps;
}

// A seed whose first rand() is odd, so the first point of a step is painted
// rather than left waiting.
unsigned seed_with_odd_first_draw()
{
    // Trying a seed uses up its first draw, so the caller must pass the result to srand() again
    // for the fill to receive the odd number.
    for (unsigned seed = 1;; seed++) {
        srand(seed);
        if (rand() & 1) return seed;
    }
}

}  // namespace

// With mode 0 and no fronts, a new fill cannot be stepped yet; it needs a canvas and fill_start
// first.
TEST(Fill, NewStateIsZeroButTheColourStep)
{
    FloodFill* fill = fill_new();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->colour_step, 0x010101);
    EXPECT_EQ(fill->canvas, nullptr);
    EXPECT_EQ(fill->front, nullptr);
    EXPECT_EQ(fill->next_front, nullptr);
    EXPECT_EQ(fill->mode, 0);
    EXPECT_EQ(fill->generation, 0);
    EXPECT_EQ(fill->fill_colour, 0u);
    fill_free(&fill);
    EXPECT_EQ(fill, nullptr);
}

// Each grid marks with 'o' the pixels the wave must reach from the seed 's';
// '.' pixels must stay untouched, '#' is wall.
TEST(Fill, FloodsExactlyTheFourConnectedRegion)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
    } cases[] = {
        {"diagonal ring holds the wave",
         {"........",
          "...#....",
          "..#o#...",
          ".#oso#..",
          "..#o#...",
          "...#....",
          "........"}},
        {"gap in a wall lets it out",
         {"oooooo",
          "o####o",
          "o#so#o",
          "o#oo#o",
          "o##o#o",
          "oooooo"}},
        {"edges of the canvas bound it",
         {"so#...",
          "oo#...",
          "###...",
          "......"}},
        {"one pixel",
         {"###",
          "#s#",
          "###"}},
    };
    for (const Case& c : cases) {
        // The canvas is built from a copy in which the region's marks become ground, while the
        // original rows stay as the expected picture.
        std::vector<std::string> plain = c.rows;
        int32_t sx = 0, sy = 0;
        for (size_t y = 0; y < plain.size(); y++)
            for (size_t x = 0; x < plain[y].size(); x++) {
                // A reference, so that the replacement below changes the copy's own text.
                char& ch = plain[y][x];
                if (ch == 's') {
                    sx = static_cast<int32_t>(x);
                    sy = static_cast<int32_t>(y);
                }
                if (ch == 's' || ch == 'o') ch = '.';
            }
        Image* canvas = grid_image(plain);
        FloodFill* fill = started_fill(canvas, sx, sy);
        // The seed makes a failure repeatable. It affects only how long points wait, not which
        // pixels the finished wave has reached.
        srand(99);
        run_to_end(fill);
        for (int32_t y = 0; y < canvas->height; y++)
            for (int32_t x = 0; x < canvas->width; x++) {
                const char want = c.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                const uint32_t got = img_get_pixel(canvas, x, y);
                // Reached pixels are checked only for having lost the ground colour, since their
                // exact colour depends on the generation that painted them.
                if (want == 's' || want == 'o')
                    EXPECT_NE(got, GROUND) << c.what << " (" << x << "," << y << ") not reached";
                else if (want == '.')
                    EXPECT_EQ(got, GROUND) << c.what << " (" << x << "," << y << ") leaked";
                else
                    EXPECT_EQ(got, WALL) << c.what << " wall painted at (" << x << "," << y << ")";
            }
        fill_free(&fill);
        img_destroy(&canvas);
    }
}

TEST(Fill, OnePixelRegionWithOpenNeighboursFloodsTheCross)
{
    // The "one pixel" case above has ground neighbours: they join the region.
    Image* canvas = grid_image({"#.#", "...", "#.#"});
    FloodFill* fill = started_fill(canvas, 1, 1);
    srand(5);
    run_to_end(fill);
    // All five pixels of the cross are reached from its middle, each arm through a shared edge.
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}) EXPECT_NE(img_get_pixel(canvas, x, y), GROUND);
    fill_free(&fill);
    img_destroy(&canvas);
}

TEST(Fill, DitheringLeavesPointsWaitingAndPaintsWithTheStepColour)
{
    // A straight corridor: a plain wave needs 63 generations; waiting points
    // make the dithered one slower, never faster.
    Image* canvas = ground_canvas(64, 1);
    FloodFill* fill = started_fill(canvas, 0, 0);
    // With a step of 1 the table index equals the generation number, as long as it stays below
    // 1536, so each pixel's colour tells when it was painted.
    fill->colour_step = 1;
    srand(7);
    int steps = 0;
    while (fill_step_rainbow(fill) != 0) steps++;
    // One pixel per generation would need 63 steps to reach the far end. The margin of 10 shows
    // that points really were held back.
    EXPECT_GT(steps, 63 + 10);
    // Each pixel holds the rainbow colour of the generation that painted it,
    // and the generations along the corridor never go backwards.
    int32_t last = -1;
    for (int32_t x = 0; x < 64; x++) {
        const uint32_t got = img_get_pixel(canvas, x, 0);
        int32_t g = -1;
        // Only indices above the left neighbour's are accepted, because the wave can enter a pixel
        // only after painting the one before it. Starting above it also resolves a colour that
        // stands in the table twice, as at 255 and 256.
        for (int32_t i = 0; i < RAINBOW_SIZE && g < 0; i++)
            if (RAINBOW_TABLE[static_cast<size_t>(i)] == got && i > last) g = i;
        // No index found means either a colour outside the table or a pixel painted no later than
        // its left neighbour.
        ASSERT_GE(g, 0) << "x " << x << " colour " << std::hex << got;
        last = g;
    }
    fill_free(&fill);
    img_destroy(&canvas);
}

TEST(Fill, RainbowColourTakesTheProductModuloTheTable)
{
    Image* canvas = ground_canvas(4, 4);
    FloodFill* fill = started_fill(canvas, 1, 1);
    fill->colour_step = 13;
    fill->generation = 120;   // 13 * 120 = 1560 = 1536 + 24
    // The first draw must be odd, or the only waiting point would stay unpainted in this single
    // step and the pixel check would fail.
    srand(seed_with_odd_first_draw());
    fill_step_rainbow(fill);
    EXPECT_EQ(fill->fill_colour, RAINBOW_TABLE[24]);
    EXPECT_EQ(img_get_pixel(canvas, 1, 1), RAINBOW_TABLE[24]);
    EXPECT_EQ(fill->generation, 121);
    fill_free(&fill);
    img_destroy(&canvas);
}

// Generations take turns at red, green and blue, each using its own byte of the step: with
// 0x020304 red grows by 2, then green by 3, then blue by 4, then red again. The top bit of the
// step makes the drift subtract.
TEST(Fill, DriftChangesOneChannelPerGeneration)
{
    struct Case {
        uint32_t start;
        int32_t step;
        std::vector<uint32_t> after;   // fill colour after each generation
    } cases[] = {
        {0x808080, 0x010101, {0x818080, 0x818180, 0x818181, 0x828181}},
        {0x808080, static_cast<int32_t>(0x80010101u), {0x7F8080, 0x7F7F80, 0x7F7F7F, 0x7E7F7F}},
        {0xFFFE80, 0x010101, {0xFFFE80, 0xFFFF80, 0xFFFF81, 0xFFFF81}},   // saturates at 255
        {0x808080, 0x020304, {0x828080, 0x828380, 0x828384, 0x848384}},
    };
    for (const Case& c : cases) {
        // The canvas is large enough that four generations from its middle cannot fill it, so each
        // step still returns nonzero.
        Image* canvas = ground_canvas(64, 64);
        FloodFill* fill = started_fill(canvas, 32, 32, c.start);
        fill->colour_step = c.step;
        srand(11);
        for (uint32_t want : c.after) {
            ASSERT_NE(fill_step_drift(fill), 0);
            EXPECT_EQ(fill->fill_colour, want) << std::hex << "start " << c.start << " step " << c.step;
        }
        fill_free(&fill);
        img_destroy(&canvas);
    }
}

TEST(Fill, DarkeningDriftEndsTheFillAtBlack)
{
    Image* canvas = ground_canvas(64, 64);
    FloodFill* fill = started_fill(canvas, 32, 32, 0x010101);
    fill->colour_step = static_cast<int32_t>(0x80010101u);
    srand(3);
    // Each step takes 1 from one channel, so black is reached in three. The step that reaches it
    // still reports waiting points; the next call finds the colour 0 and ends the fill, emptying
    // both fronts.
    EXPECT_NE(fill_step_drift(fill), 0);   // 0x000101
    EXPECT_NE(fill_step_drift(fill), 0);   // 0x000001
    EXPECT_NE(fill_step_drift(fill), 0);   // 0x000000, painted this generation
    EXPECT_EQ(fill->fill_colour, 0u);
    EXPECT_EQ(fill_step_drift(fill), 0);
    EXPECT_EQ(fill->front->count, 0);
    EXPECT_EQ(fill->next_front->count, 0);
    fill_free(&fill);
    img_destroy(&canvas);
}

TEST(Fill, EndingRules)
{
    struct Case {
        const char* what;
        uint32_t fill_colour;
    } cases[] = {{"fill colour equals the target", GROUND}, {"fill colour 0", 0}};
    for (const Case& c : cases) {
        Image* canvas = ground_canvas(8, 8);
        FloodFill* fill = started_fill(canvas, 3, 3, c.fill_colour);
        // A second point is put in the other front, so that the check can tell whether ending
        // clears both fronts or just the current one.
        const FillPoint extra = {4, 4};
        array_push(fill->next_front, &extra);
        EXPECT_EQ(fill_step_rainbow(fill), 0) << c.what;
        EXPECT_EQ(fill->front->count, 0) << c.what;
        EXPECT_EQ(fill->next_front->count, 0) << c.what;
        // An ended fill stops before it paints or counts: the generation stays 0 and the whole
        // canvas keeps its ground.
        EXPECT_EQ(fill->generation, 0) << c.what;
        for (size_t i = 0; i < img_pixel_count(canvas); i++) ASSERT_EQ(canvas->pixels[i], GROUND) << c.what;
        fill_free(&fill);
        img_destroy(&canvas);
    }

    // Both fronts empty: nothing to do, the generation does not count.
    Image* canvas = img_new();
    img_resize(canvas, 8, 8);
    FloodFill* fill = started_fill(canvas, 0, 0, 0x808080);
    // fill_start left the seed in the front. Clearing it leaves both fronts empty while the colour
    // is still a valid one, so only the lack of points can end this fill.
    array_clear(fill->front);
    EXPECT_EQ(fill_step_drift(fill), 0);
    EXPECT_EQ(fill->generation, 0);
    // The drift is not applied either, so an idle step leaves the colour alone.
    EXPECT_EQ(fill->fill_colour, 0x808080u);
    EXPECT_EQ(fill->clip_right, 8);
    EXPECT_EQ(fill->clip_bottom, 8);
    fill_free(&fill);
    img_destroy(&canvas);
}

// Each fill lacks exactly one thing a step needs: fronts, the mode 'a' or a canvas; the null
// pointer stands for no fill at all.
TEST(Fill, RefusesWithoutStateCanvasFrontsOrTheDitherMode)
{
    Image* canvas = img_new();
    FloodFill* no_fronts = fill_new();
    no_fronts->canvas = canvas;
    no_fronts->mode = 'a';
    FloodFill* plain_mode = fill_new();
    plain_mode->canvas = canvas;
    fill_start(plain_mode, 0, 0, 0x808080);   // mode 'f'
    FloodFill* no_canvas = fill_new();
    no_canvas->mode = 'a';
    // The cast gives the null pointer the same type as the others, without which the list's
    // element type could not be deduced.
    for (FloodFill* fill : {static_cast<FloodFill*>(nullptr), no_fronts, plain_mode, no_canvas}) {
        DiagCapture capture(fill_diagnostics);
        EXPECT_EQ(fill_step_rainbow(fill), 0);
        EXPECT_EQ(fill_step_drift(fill), 0);
        // One line for each of the two refused calls.
        EXPECT_EQ(capture.output(), "FILL error\nFILL error\n");
    }
    {
        DiagCapture capture(fill_diagnostics);
        fill_start(no_canvas, 0, 0, 1);
        fill_start(nullptr, 0, 0, 1);
        EXPECT_EQ(capture.output(), "FILL error\nFILL error\n");
        // A refused start creates no fronts.
        EXPECT_EQ(no_canvas->front, nullptr);
    }
    fill_free(&no_fronts);
    fill_free(&plain_mode);
    fill_free(&no_canvas);
    img_destroy(&canvas);
}

TEST(Fill, StartTakesTheSeedColourAndEmptiesTheFronts)
{
    Image* canvas = grid_image({"..#", "...", "#.."});
    FloodFill* fill = started_fill(canvas, 0, 0);
    // Two steps bring the fill into mid-course, so that the restart has old points to discard and
    // a generation to keep.
    srand(1);
    fill_step_rainbow(fill);
    fill_step_rainbow(fill);
    const int32_t generation = fill->generation;
    fill_start(fill, 2, 0, 0xABCDEF);
    EXPECT_EQ(fill->mode, 'f');
    // (2, 0) is a wall, so the new target differs from the first one and proves that the colour is
    // read again from the canvas.
    EXPECT_EQ(fill->target_colour, WALL);
    EXPECT_EQ(fill->fill_colour, 0xABCDEFu);
    // The generation carries over, so a restarted rainbow goes on from its last colour and not
    // from the beginning.
    EXPECT_EQ(fill->generation, generation);
    ASSERT_EQ(fill->front->count, 1);
    EXPECT_EQ(fill->next_front->count, 0);
    FillPoint p;
    array_get(fill->front, &p, 0);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 0);
    fill_free(&fill);
    img_destroy(&canvas);
}

TEST(FillSeed, WalksInRowOrderAndWrapsToTheStart)
{
    Image* image = grid_image({"#.##", "####", "##.#"});   // ground at (1,0) and (2,2)
    struct Case {
        int32_t x, y, want_x, want_y;
    } cases[] = {
        {1, 0, 1, 0},   // the start pixel is tested first
        {2, 0, 2, 2},   // along the row, then the next rows
        {3, 2, 1, 0},   // after the last pixel back to (0, 0)
        {0, 1, 2, 2},
    };
    for (const Case& c : cases) {
        // -1 is no valid position, so a result that was never written shows up.
        int32_t x = -1, y = -1;
        ASSERT_TRUE(fill_find_seed(image, GROUND, c.x, c.y, &x, &y));
        EXPECT_EQ(x, c.want_x) << "from " << c.x << "," << c.y;
        EXPECT_EQ(y, c.want_y) << "from " << c.x << "," << c.y;
    }
    int32_t x = 7, y = 7;
    // A colour that is nowhere in the image: the search from the middle must stop after one round
    // and leave x and y as they were.
    EXPECT_FALSE(fill_find_seed(image, 0x123456, 2, 1, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_FALSE(fill_find_seed(nullptr, GROUND, 0, 0, &x, &y));
    // The image is 4 wide, so x = 4 is the first column outside and is refused, not wrapped.
    EXPECT_FALSE(fill_find_seed(image, GROUND, 4, 0, &x, &y));
    img_destroy(&image);
}

namespace {

// The search as stated: from the top of the table down, first match wins.
uint32_t plain_rainbow_index(uint32_t colour)
{
    // Going down from the top makes the higher index win for a colour held twice. A colour that is
    // not in the table gets 0, the same as the first entry.
    for (int32_t i = RAINBOW_SIZE - 1; i >= 0; i--)
        if (RAINBOW_TABLE[static_cast<size_t>(i)] == colour) return static_cast<uint32_t>(i);
    return 0;
}

}  // namespace

TEST(FillCycle, IndexImageMatchesThePlainSearch)
{
    Image* image = img_new();
    img_resize(image, 64, 32);
    for (int32_t i = 0; i < 64 * 32; i++) {
        uint32_t colour;
        // 7 and 1536 share no factor, so the first 1536 pixels take each table entry once, in
        // shuffled order. The other 512 get scattered 24-bit colours, most of which test the path
        // for unknown colours.
        if (i < RAINBOW_SIZE) colour = RAINBOW_TABLE[static_cast<size_t>((i * 7) % RAINBOW_SIZE)];
        else colour = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF;
        image->pixels[i] = colour;
    }
    image->pixels[5] = image->pixels[6] = RAINBOW_TABLE[255];   // equal to [256]
    Image* index = fill_rainbow_index(image);
    ASSERT_NE(index, nullptr);
    for (size_t i = 0; i < img_pixel_count(image); i++)
        ASSERT_EQ(index->pixels[i], plain_rainbow_index(image->pixels[i])) << "pixel " << i;
    // Confirms the table really holds this colour twice, without which the expected 256 would
    // prove nothing about ties.
    EXPECT_EQ(RAINBOW_TABLE[255], RAINBOW_TABLE[256]);
    EXPECT_EQ(index->pixels[5], 256u);
    img_destroy(&index);
    img_destroy(&image);
}

// The new index is the old one plus the shift, modulo 1536: 2 - 8 = -6 becomes 1530, and 1530 + 8
// = 1538 becomes 2. The result is written back to the index image and its table colour to the
// visible one.
TEST(FillCycle, ShiftMovesIndicesAroundTheRainbow)
{
    struct Case {
        int32_t shift;
        uint32_t colour;
        int32_t want;   // index after one use
    } cases[] = {
        {0, RAINBOW_TABLE[700], 700},
        {0, 0x123456, 0},   // not in the table: joins at red
        {5, RAINBOW_TABLE[700], 705},
        {-8, RAINBOW_TABLE[2], 1530},
        {8, RAINBOW_TABLE[1530], 2},
    };
    for (const Case& c : cases) {
        Image* image = img_new();
        img_resize(image, 2, 1);
        img_fill(image, c.colour);
        Image* index = fill_rainbow_index(image);
        fill_cycle_colours(index, image, c.shift);
        EXPECT_EQ(image->pixels[0], RAINBOW_TABLE[static_cast<size_t>(c.want)]) << "shift " << c.shift;
        EXPECT_EQ(index->pixels[0], static_cast<uint32_t>(c.want));
        fill_cycle_colours(index, image, c.shift);   // a second use goes on from there
        // Adding 1536 first keeps the sum from going negative before the remainder is taken. For
        // the shift of -8 this gives 1530 - 8 = 1522, reached only if the first call stored its
        // result.
        EXPECT_EQ(image->pixels[1], RAINBOW_TABLE[static_cast<size_t>((c.want + 1536 + c.shift) % 1536)]);
        img_destroy(&index);
        img_destroy(&image);
    }
}

TEST(FillCycle, AnyIndexWordMovesAsByThePlainRemainders)
{
    // The words include ones far beyond the table, which must be brought into range before they
    // are used as an index.
    const uint32_t words[] = {0, 1, 1535, 1536, 1537, 3 * 1536 + 5, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (int32_t shift : {0, 7, -7, 1535, -1536, 40000, -40000}) {
        Image* index = img_new();
        Image* image = img_new();
        img_resize(index, 8, 1);
        img_resize(image, 8, 1);
        for (int32_t i = 0; i < 8; i++) index->pixels[i] = words[i];
        fill_cycle_colours(index, image, shift);
        // Brings any shift into 0 .. 1535: -7 becomes 1529, -1536 becomes 0, 40000 becomes 64 and
        // -40000 becomes 1472.
        const uint32_t step = static_cast<uint32_t>(((shift % 1536) + 1536) % 1536);
        for (int32_t i = 0; i < 8; i++) {
            // The word is reduced before the step is added, so the sum cannot overflow. 0xFFFFFFFF
            // leaves 1023, and a shift of 7 gives 1030; adding first would wrap around to 6.
            const uint32_t want = (words[i] % 1536 + step) % 1536;
            EXPECT_EQ(index->pixels[i], want) << words[i] << " shift " << shift;
            EXPECT_EQ(image->pixels[i], RAINBOW_TABLE[want]);
        }
        img_destroy(&index);
        img_destroy(&image);
    }
}
