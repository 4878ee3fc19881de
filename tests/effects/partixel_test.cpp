#include "effects/partixel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/diag_capture.h"

namespace {

// One letter per cell: . air, W water, E earth, F fire, R rock, G grass,
// * flower, L leaf, o fruit, D wood, # bedrock (a colour outside the table).
constexpr std::pair<char, uint32_t> LETTERS[] = {
    {'.', PARTIXEL_AIR},  {'W', PARTIXEL_WATER}, {'E', PARTIXEL_EARTH},  {'F', PARTIXEL_FIRE},
    {'R', PARTIXEL_ROCK}, {'G', PARTIXEL_GRASS}, {'*', PARTIXEL_FLOWER}, {'L', PARTIXEL_LEAF},
    {'o', PARTIXEL_FRUIT}, {'D', PARTIXEL_WOOD}, {'#', 0xA0A0A0},
};

uint32_t colour_of(char c)
{
    for (auto [letter, colour] : LETTERS)
        if (letter == c) return colour;
    ADD_FAILURE() << "no letter " << c;
    return 0;
}

char letter_of(uint32_t colour)
{
    for (auto [letter, c] : LETTERS)
        if (c == colour) return letter;
    return '?';
}

// A grid drawn from rows of letters, with a fresh automaton attached.
struct World {
    Image* grid = nullptr;
    Partixel* automaton = nullptr;

    explicit World(const std::vector<std::string>& rows)
    {
        grid = img_new();
        img_resize(grid, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        for (size_t y = 0; y < rows.size(); y++)
            for (size_t x = 0; x < rows[y].size(); x++)
                img_put_pixel(grid, static_cast<int32_t>(x), static_cast<int32_t>(y), colour_of(rows[y][x]));
        automaton = partixel_new();
        partixel_attach(automaton, grid);
    }
    ~World()
    {
        partixel_free(&automaton);
        img_destroy(&grid);
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out(static_cast<size_t>(grid->height));
        for (int32_t y = 0; y < grid->height; y++)
            for (int32_t x = 0; x < grid->width; x++) out[static_cast<size_t>(y)] += letter_of(img_get_pixel(grid, x, y));
        return out;
    }
    // Runs the rule of one cell alone, as the step would.
    void update(int32_t x, int32_t y)
    {
        automaton->column = x;
        automaton->row = y;
        partixel_update_cell(automaton);
    }
    const Element* cell(int32_t x, int32_t y) const
    {
        return static_cast<const Element*>(list_get(automaton->cells, x + y * grid->width));
    }
    // The next step runs with this scan phase.
    void step_in_phase(int32_t phase)
    {
        partixel_step_count = phase - 1;
        partixel_step(automaton);
    }
};

// The first seed whose first n draws of random() satisfy the test.
unsigned seed_where(int n, const std::function<bool(const std::vector<long>&)>& test)
{
    for (unsigned seed = 1; seed < 2000000; seed++) {
        srandom(seed);
        std::vector<long> draws(static_cast<size_t>(n));
        for (long& d : draws) d = random();
        if (test(draws)) {
            srandom(seed);
            return seed;
        }
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

// How many draws of random() f makes, against the same sequence replayed.
int draws_made(const std::function<void()>& f)
{
    srandom(777);
    f();
    const long next = random();
    srandom(777);
    for (int n = 0; n < 64; n++)
        if (random() == next) return n;
    return -1;
}

}  // namespace

TEST(Partixel, TableHoldsTheNineteenElementsInOrder)
{
    const std::pair<uint32_t, const char*> rows[] = {
        {0x000000, "AIR"},   {0x0080FF, "WATER"}, {0x402000, "EARTH"},  {0xFF0000, "FIRE"},  {0x808080, "ROCK"},
        {0xB0B0B0, "METAL"}, {0xFFFFFF, "SNOW"},  {0x00FF00, "GRASS"},  {0xFFFF00, "SAND"},  {0xD0D0D0, "CLOUD"},
        {0x0000FF, "RAIN"},  {0x80FFFF, "ICE"},   {0xFF00FF, "FLOWER"}, {0x00B000, "PLANT"}, {0x008000, "BUSH"},
        {0x004000, "LEAF"},  {0xFF8000, "FRUIT"}, {0xA05000, "WOOD"},   {0x000000, "NONE"},
    };
    ASSERT_EQ(std::size(rows), PARTIXEL_ELEMENTS.size());
    for (size_t i = 0; i < std::size(rows); i++) {
        EXPECT_EQ(PARTIXEL_ELEMENTS[i].colour, rows[i].first) << i;
        EXPECT_STREQ(PARTIXEL_ELEMENTS[i].name, rows[i].second) << i;
        EXPECT_NE(PARTIXEL_ELEMENTS[i].rule, nullptr) << i;
    }
    // Colour 0 is AIR; colours outside the table are NONE.
    EXPECT_EQ(partixel_find_element(0), &PARTIXEL_ELEMENTS[0]);
    EXPECT_EQ(partixel_find_element(0xA0A0A0), &PARTIXEL_ELEMENTS[18]);
    EXPECT_EQ(partixel_find_element(0x01000000), &PARTIXEL_ELEMENTS[18]);
    EXPECT_EQ(partixel_find_element(0xA05000), &PARTIXEL_ELEMENTS[17]);
}

TEST(Partixel, NewAutomatonStartsAtWaterWithoutAGrid)
{
    Partixel* automaton = partixel_new();
    ASSERT_NE(automaton, nullptr);
    EXPECT_EQ(automaton->current_element, &PARTIXEL_ELEMENTS[1]);
    EXPECT_EQ(automaton->current_colour, 0x0080FFu);
    EXPECT_STREQ(automaton->current_name, "WATER");
    EXPECT_EQ(automaton->current_rule, PARTIXEL_ELEMENTS[1].rule);
    EXPECT_EQ(automaton->grid, nullptr);
    EXPECT_EQ(automaton->cells, nullptr);
    EXPECT_EQ(automaton->visited, nullptr);
    {
        DiagCapture capture(partixel_diagnostics);
        partixel_step(automaton);   // before attach: nothing to do
        partixel_step(nullptr);
        partixel_attach(automaton, nullptr);
        EXPECT_EQ(capture.output(), "PARTIXEL error\nPARTIXEL error\nPARTIXEL error\n");
    }
    partixel_free(&automaton);
    EXPECT_EQ(automaton, nullptr);
}

TEST(Partixel, AttachBuildsOneCellPerPixelInRowOrder)
{
    World world({"WE#", "RD."});
    ASSERT_EQ(world.automaton->cells->count, 6);
    const char* names[] = {"WATER", "EARTH", "NONE", "ROCK", "WOOD", "AIR"};
    for (int32_t i = 0; i < 6; i++) EXPECT_STREQ(world.cell(i % 3, i / 3)->name, names[i]) << i;
    EXPECT_EQ(world.automaton->visited->width, 3);
    EXPECT_EQ(world.automaton->visited->height, 2);
    // A grid of another size gets visited marks of its size.
    Image* bigger = img_new();
    img_resize(bigger, 5, 4);
    partixel_attach(world.automaton, bigger);
    EXPECT_EQ(world.automaton->cells->count, 20);
    EXPECT_EQ(world.automaton->visited->width, 5);
    EXPECT_EQ(world.automaton->visited->height, 4);
    partixel_step(world.automaton);
    world.automaton->grid = world.grid;
    partixel_rebuild(world.automaton);
    img_destroy(&bigger);
}

TEST(Partixel, SetCellWritesGridCellAndMarkAndIgnoresTheOutside)
{
    World world({"...", "..."});
    partixel_set_cell(world.automaton, 2, 1, 0x123456);   // not an element
    EXPECT_EQ(img_get_pixel(world.grid, 2, 1), 0x123456u);
    EXPECT_STREQ(world.cell(2, 1)->name, "NONE");
    EXPECT_EQ(img_get_pixel(world.automaton->visited, 2, 1), 1u);
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{3, 0}, std::pair{0, -1}, std::pair{0, 2}})
        partixel_set_cell(world.automaton, x, y, PARTIXEL_WATER);
    EXPECT_EQ(world.rows(), (std::vector<std::string>{"...", "..?"}));
    // Such a cell has no behaviour.
    for (int n = 0; n < 4; n++) partixel_step(world.automaton);
    EXPECT_EQ(img_get_pixel(world.grid, 2, 1), 0x123456u);
}

TEST(Partixel, AGridResizedWithoutARebuildIsSteppedCellByCell)
{
    // The marks keep the old size: writes beyond them are left out of the
    // marks (the sanitizer build sees any write past them), and the step
    // falls back to the checked scan until a rebuild.
    World world({"W..", "..."});
    img_resize(world.grid, 6, 5);
    partixel_set_cell(world.automaton, 5, 4, PARTIXEL_ROCK);
    EXPECT_EQ(world.automaton->rule_rows, 0);
    EXPECT_EQ(img_pixel_count(world.automaton->visited), 6u);
    partixel_step(world.automaton);
    EXPECT_EQ(img_get_pixel(world.grid, 5, 4), PARTIXEL_ROCK);

    // After the rebuild it steps as a fresh automaton on the same grid.
    partixel_rebuild(world.automaton);
    EXPECT_EQ(world.automaton->rule_rows, 5);
    World fresh(world.rows());
    for (int n = 0; n < 8; n++) {
        srandom(40 + static_cast<unsigned>(n));
        partixel_step(world.automaton);
        partixel_step_count--;
        srandom(40 + static_cast<unsigned>(n));
        partixel_step(fresh.automaton);
        ASSERT_EQ(world.rows(), fresh.rows()) << n;
    }
}

TEST(Partixel, AllAirStaysAllAir)
{
    World world({"......", "......", "......"});
    for (int n = 0; n < 20; n++) partixel_step(world.automaton);
    EXPECT_EQ(world.rows(), (std::vector<std::string>{"......", "......", "......"}));
}

TEST(Partixel, WaterFallsOneRowPerStepInEveryPhaseAndLeavesAtTheBottom)
{
    for (int32_t phase = 0; phase < 4; phase++) {
        World world({"..W..", ".....", ".....", "....."});
        for (int32_t row = 1; row < 4; row++) {
            world.step_in_phase(phase);
            std::vector<std::string> expected(4, ".....");
            expected[static_cast<size_t>(row)] = "..W..";
            EXPECT_EQ(world.rows(), expected) << "phase " << phase << " row " << row;
        }
        world.step_in_phase(phase);
        EXPECT_EQ(world.rows(), (std::vector<std::string>(4, "....."))) << "phase " << phase;
    }
}

TEST(Partixel, WaterOnAFloorFlowsByTheParityOfItsDraw)
{
    for (bool odd : {true, false}) {
        World world({"..W..", "RRRRR"});
        seed_where(1, [&](const std::vector<long>& d) { return (d[0] & 1) == odd; });
        world.update(2, 0);
        EXPECT_EQ(world.rows()[0], odd ? ".W..." : "...W.") << "odd " << odd;
    }
    // One side blocked: the other is taken whatever the draw.
    for (bool odd : {true, false}) {
        World world({".RW..", "RRRRR"});
        seed_where(1, [&](const std::vector<long>& d) { return (d[0] & 1) == odd; });
        world.update(2, 0);
        EXPECT_EQ(world.rows()[0], ".R.W.") << "odd " << odd;
    }
    World boxed({"EWR", "RRR"});
    for (int n = 0; n < 8; n++) partixel_step(boxed.automaton);
    EXPECT_EQ(boxed.rows(), (std::vector<std::string>{"EWR", "RRR"}));
}

TEST(Partixel, FireTurnsWaterToRockWithinItsReachAndGoesOut)
{
    // Fire under a block of water: the target lies up to four rows higher
    // and one column to either side; water there becomes rock.
    std::set<std::pair<int, int>> hit;
    int out = 0;
    for (int trial = 0; trial < 400; trial++) {
        World world({"WWWWW", "WWWWW", "WWWWW", "WWWWW", "WWFWW", "WWWWW"});
        world.update(2, 4);
        int rocks = 0;
        for (int32_t y = 0; y < 6; y++)
            for (int32_t x = 0; x < 5; x++) {
                const uint32_t c = img_get_pixel(world.grid, x, y);
                if (c == PARTIXEL_ROCK) {
                    rocks++;
                    hit.insert({x - 2, y - 4});
                } else if (x != 2 || y != 4) {
                    EXPECT_EQ(c, PARTIXEL_WATER) << x << "," << y;
                }
            }
        EXPECT_EQ(img_get_pixel(world.grid, 2, 4), PARTIXEL_AIR);
        EXPECT_LE(rocks, 1);
        out += rocks == 0;
    }
    std::set<std::pair<int, int>> reach;
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -4; dy <= 0; dy++)
            if (dx != 0 || dy != 0) reach.insert({dx, dy});
    EXPECT_EQ(hit, reach);
    EXPECT_GT(out, 0) << "a fire aimed at its own cell goes out";
    EXPECT_LT(out, 100);
}

TEST(Partixel, FireMovesIntoAirBurnsOutOnOtherElementsAndLeavesFromRowZero)
{
    for (int trial = 0; trial < 100; trial++) {
        World blocked({"EEE", "EEE", "EEE", "EEE", "EFE"});
        blocked.update(1, 4);
        EXPECT_EQ(blocked.rows(), (std::vector<std::string>{"EEE", "EEE", "EEE", "EEE", "E.E"}));

        World top({".F.", "..."});
        top.update(1, 0);
        const std::vector<std::string> after = top.rows();
        EXPECT_EQ(after[1], "...");
        EXPECT_TRUE(after[0] == "..." || after[0] == "F.." || after[0] == "..F") << after[0];

        World open({".....", ".....", ".....", ".....", ".....", "..F.."});
        open.update(2, 5);
        int fires = 0;
        for (const std::string& row : open.rows()) fires += static_cast<int>(std::count(row.begin(), row.end(), 'F'));
        EXPECT_LE(fires, 1);
        EXPECT_NE(open.rows()[5][2], 'F');
    }
    // Fire draws from its own generator, never from random().
    World world({"...", "...", ".F."});
    EXPECT_EQ(draws_made([&] { world.update(1, 2); }), 0);
}

TEST(Partixel, EachRuleMakesItsDrawsOfRandom)
{
    struct Case {
        std::vector<std::string> rows;
        int32_t x, y;
        int draws;
    } cases[] = {
        {{"...", ".W.", "RRR"}, 1, 1, 1},
        {{"...", ".R.", "RRR"}, 1, 1, 0},
        {{"...", ".L.", "..."}, 1, 1, 1},
        {{"...", ".o.", "..."}, 1, 1, 1},
        {{"...", ".G.", "..."}, 1, 1, 0},                    // nothing to creep onto
        {{".....", "..G..", "EEEEE", "EEEEE"}, 2, 1, 3},     // two creeps beside it, one growth
        {{".....", "..G..", "..G..", "EEEEE"}, 2, 1, 3},     // creeps 5, 6 and the flowering
        {{".....", "..D..", "EEEEE", "EEEEE"}, 2, 1, 9},     // root, two upward, two leaves, four tips
        {{".....", "..D..", "EEEEE", "EEEEE"}, 2, 2, 0},     // earth does nothing
        {{"DDD", "DDD", "EEE"}, 1, 0, 6},                    // no roots, upward two, no free side, four tips
    };
    for (const Case& c : cases) {
        World world(c.rows);
        EXPECT_EQ(draws_made([&] { world.update(c.x, c.y); }), c.draws) << c.rows[1];
    }
}

TEST(Partixel, GrassCreepsAlongEarthGrowsAndFlowersOnItsDraws)
{
    const std::vector<std::string> flat = {".....", "..G..", "EEEEE", "EEEEE"};
    struct Case {
        std::vector<std::string> rows;
        std::function<bool(const std::vector<long>&)> draws;
        std::vector<std::string> after;
    } cases[] = {
        {flat, [](auto& d) { return d[0] % 16 == 0 && d[1] % 16 != 0 && d[2] % 512 != 0; },
         {".....", ".GG..", "EEEEE", "EEEEE"}},
        {flat, [](auto& d) { return d[0] % 16 != 0 && d[1] % 16 == 0 && d[2] % 512 != 0; },
         {".....", "..GG.", "EEEEE", "EEEEE"}},
        {flat, [](auto& d) { return d[0] % 16 != 0 && d[1] % 16 != 0 && d[2] % 512 == 0; },
         {"..G..", "..G..", "EEEEE", "EEEEE"}},
        {flat, [](auto& d) { return d[0] % 16 != 0 && d[1] % 16 != 0 && d[2] % 512 != 0; }, flat},
        {{".....", "..G..", "..G..", "EEEEE"},
         [](auto& d) { return d[0] % 16 != 0 && d[1] % 16 != 0 && d[2] % 512 == 0; },
         {"..*..", "..G..", "..G..", "EEEEE"}},
    };
    for (const Case& c : cases) {
        World world(c.rows);
        seed_where(3, c.draws);
        world.update(2, 1);
        EXPECT_EQ(world.rows(), c.after);
    }
}

TEST(Partixel, WoodRootsLeavesAndTrunkOnItsDraws)
{
    const std::vector<std::string> seedling = {".....", "..D..", "EEEEE", "EEEEE"};
    struct Case {
        std::function<bool(const std::vector<long>&)> draws;
        std::vector<std::string> after;
    } cases[] = {
        {[](auto& d) { return d[0] % 64 == 0 && d[1] % 32 && d[2] % 16 && d[3] % 64 && d[4] % 64; },
         {".....", "..D..", "EEDEE", "EEEEE"}},
        {[](auto& d) { return d[0] % 64 && d[1] % 32 == 0 && d[2] % 16 && d[3] % 64 && d[4] % 64; },
         {"..L..", "..D..", "EEEEE", "EEEEE"}},
        {[](auto& d) { return d[0] % 64 && d[1] % 32 == 0 && d[2] % 16 == 0 && d[3] % 64 && d[4] % 64; },
         {"..D..", "..D..", "EEEEE", "EEEEE"}},
        {[](auto& d) { return d[0] % 64 && d[1] % 32 && d[2] % 16 && d[3] % 64 == 0 && d[4] % 64; },
         {".....", ".LD..", "EEEEE", "EEEEE"}},
        {[](auto& d) { return d[0] % 64 && d[1] % 32 && d[2] % 16 && d[3] % 64 && d[4] % 64 == 0; },
         {".....", "..DL.", "EEEEE", "EEEEE"}},
    };
    for (const Case& c : cases) {
        World world(seedling);
        seed_where(5, c.draws);
        world.update(2, 1);
        EXPECT_EQ(world.rows(), c.after);
    }
}

TEST(Partixel, TallTrunksGrowBranchTipsWithinTheirSpread)
{
    // Ten rows of wood above the earth: k = 10 at the top, spread 6, so
    // leaf tips land 1 .. 5 columns out, never further.
    std::vector<std::string> rows(12, "...............");
    for (int y = 1; y <= 10; y++) rows[static_cast<size_t>(y)][7] = 'D';
    rows[11] = "EEEEEEEEEEEEEEE";
    std::set<int> offsets;
    srandom(11);
    for (int trial = 0; trial < 3000; trial++) {
        World world(rows);
        world.update(7, 1);
        for (int32_t x = 0; x < 15; x++)
            if (img_get_pixel(world.grid, x, 1) == PARTIXEL_LEAF) offsets.insert(x - 7);
    }
    EXPECT_EQ(offsets, (std::set<int>{-5, -4, -3, -2, -1, 1, 2, 3, 4, 5}));
}

// The trunk's height read at the grid's edges and bottom, against the walk
// through the clipping reader: leaf tips land within the spread it gives,
// and none below a height of 8.
TEST(Partixel, TrunkHeightsAtTheEdgesGiveTheirSpread)
{
    struct Case {
        int32_t column;
        int32_t last_row;     // the trunk runs from row 1 down to here
        bool earth_floor;     // an earth row below the 12 rows, or none
        int32_t earth_beside; // row of earth right of the trunk, or -1
        int32_t gap;          // a row of the trunk left as air, or -1
    } cases[] = {
        {7, 11, false, -1, -1},   // off the bottom of the grid
        {0, 10, true, -1, -1},    // the left edge
        {14, 10, true, -1, -1},   // the right edge
        {7, 10, true, 9, -1},     // earth beside stops it
        {7, 10, true, -1, 9},     // a gap stops it
        {7, 10, true, -1, 6},     // a gap on the rows it skips
        {7, 10, true, 5, -1},     // too short for tips
    };
    srandom(11);
    for (const Case& c : cases) {
        std::vector<std::string> rows(12, "...............");
        for (int32_t y = 1; y <= c.last_row; y++) rows[static_cast<size_t>(y)][static_cast<size_t>(c.column)] = 'D';
        if (c.gap >= 0) rows[static_cast<size_t>(c.gap)][static_cast<size_t>(c.column)] = '.';
        if (c.earth_beside >= 0) rows[static_cast<size_t>(c.earth_beside)][static_cast<size_t>(c.column + 1)] = 'E';
        if (c.earth_floor) rows.push_back("EEEEEEEEEEEEEEE");
        const int32_t width = 15, height = static_cast<int32_t>(rows.size());
        auto at = [&](int32_t x, int32_t y) {
            return x < 0 || y < 0 || x >= width || y >= height ? '.' : rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        };
        int32_t k = 0;
        while (k < 256 && at(c.column, 1 + k) == 'D' && at(c.column - 1, 1 + k) != 'E' && at(c.column + 1, 1 + k) != 'E')
            k += 2;
        std::set<int> expected;
        for (int32_t s = 1; k > 7 && s < 16 - k % 16; s++)
            for (int32_t side : {-1, 1})
                if (c.column + side * s >= 0 && c.column + side * s < width) expected.insert(side * s);
        std::set<int> offsets;
        for (int trial = 0; trial < 3000; trial++) {
            World world(rows);
            world.update(c.column, 1);
            for (int32_t x = 0; x < width; x++)
                if (x != c.column && img_get_pixel(world.grid, x, 1) == PARTIXEL_LEAF) offsets.insert(x - c.column);
        }
        // Leaves grow beside the trunk on a draw of their own whatever its height.
        if (k <= 7)
            for (int32_t side : {-1, 1})
                if (c.column + side >= 0 && c.column + side < width) expected.insert(side);
        EXPECT_EQ(offsets, expected) << "column " << c.column << ", height " << k;
    }
}

TEST(Partixel, LeafWithersAndFruitDropsOnTheirDraws)
{
    struct Case {
        char element;
        long divisor;
    } cases[] = {{'L', 512}, {'o', 256}};
    for (const Case& c : cases)
        for (bool hit : {true, false}) {
            World world({std::string(1, c.element)});
            seed_where(1, [&](const std::vector<long>& d) { return (d[0] % c.divisor == 0) == hit; });
            world.update(0, 0);
            EXPECT_EQ(world.rows()[0], hit ? "." : std::string(1, c.element)) << c.element;
        }
}

TEST(Partixel, FreshModuleScansInPhasesOneTwoThreeZero)
{
    // Three probes whose outcome shows the scan order:
    //  column 6, rows 1 .. 3: two waters over a hole; bottom-up moves both;
    //  rows 2 and 5, columns 1 .. 3: two waters beside a hole in a rock
    //  channel; left-to-right moves one, right-to-left both.
    const std::vector<std::string> probe = {
        "RRRRRRRR", "RRRRRRWR", "RWW.RRWR", "RRRRRR.R", "RRRRRRRR", "RWW.RRRR", "RRRRRRRR",
    };
    auto phase_seen = [](const std::vector<std::string>& g) {
        const bool bottom_up = g[1][6] == '.';
        const bool even_ltr = g[2].substr(1, 3) == "W.W";
        const bool odd_ltr = g[5].substr(1, 3) == "W.W";
        if (!bottom_up && odd_ltr && !even_ltr) return 2;
        if (bottom_up && odd_ltr && !even_ltr) return 0;
        if (bottom_up && !odd_ltr && !even_ltr) return 1;
        if (bottom_up && odd_ltr && even_ltr) return 3;
        return -1;
    };
    World world(probe);
    partixel_step_count = 0;
    std::vector<int> phases;
    for (int n = 0; n < 4; n++) {
        partixel_step(world.automaton);
        phases.push_back(phase_seen(world.rows()));
        World fresh(probe);
        img_copy(fresh.grid, world.grid);
        partixel_rebuild(world.automaton);
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(partixel_step_count, 4);
}

TEST(Partixel, AWrittenCellIsNotUpdatedAgainInTheSameStep)
{
    // Water moving the way of the scan would be carried along the whole row
    // without the visited marks.
    for (int32_t phase = 0; phase < 4; phase++) {
        World falling({"W", ".", ".", "."});
        falling.step_in_phase(phase);
        EXPECT_EQ(falling.rows(), (std::vector<std::string>{".", "W", ".", "."})) << phase;

        World channel({"RW.....R", "RRRRRRRR", "R.....WR", "RRRRRRRR"});
        channel.step_in_phase(phase);
        EXPECT_EQ(channel.rows(), (std::vector<std::string>{"R.W....R", "RRRRRRRR", "R....W.R", "RRRRRRRR"}))
            << phase;
    }
    World world({".W.", "..."});
    partixel_set_cell(world.automaton, 1, 0, PARTIXEL_WATER);
    world.update(1, 0);
    EXPECT_EQ(world.rows(), (std::vector<std::string>{".W.", "..."}));
}

namespace {

// A w x h grid of letters drawn from mix with random() seeded by seed.
std::vector<std::string> random_rows(unsigned seed, size_t w, size_t h, const std::string& mix)
{
    srandom(seed);
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (std::string& row : rows)
        for (char& c : row) c = mix[static_cast<size_t>(random()) % mix.size()];
    return rows;
}

}  // namespace

TEST(Partixel, CellsListKeepsAgreeingWithTheGrid)
{
    World world(random_rows(5, 40, 40, "..WWEFRGDLo#"));
    for (int n = 0; n < 60; n++) partixel_step(world.automaton);
    ASSERT_EQ(world.automaton->rule_rows, 40);
    for (int32_t y = 0; y < 40; y++)
        for (int32_t x = 0; x < 40; x++) {
            ASSERT_EQ(world.cell(x, y), partixel_find_element(img_get_pixel(world.grid, x, y))) << x << "," << y;
            // A row of 40 cells is one word of marks.
            const bool marked = (world.automaton->rule_bits[y] >> x) & 1;
            EXPECT_EQ(marked, world.cell(x, y)->rule != PARTIXEL_ELEMENTS[0].rule) << x << "," << y;
        }
}

TEST(Partixel, StepEqualsTheCellByCellUpdateInEveryPhase)
{
    // The step against partixel_update_cell called for every cell in the
    // scan order: same grid, same draws, same current cell and element.
    // No fire: its draws come from the module's own generator, which the
    // two runs cannot share.
    std::vector<std::string> rows = random_rows(11, 37, 23, "....WWEERGG*DLo#");
    rows[22][36] = 'R';   // a static last cell for two of the phases
    for (int y : {0, 1, 2, 9}) rows[static_cast<size_t>(y)] = std::string(37, y == 9 ? 'R' : '.');   // rows with no rule
    World fast(rows), plain(rows);
    // Marks left from before the step, one of them kept across a rebuild.
    for (World* world : {&fast, &plain}) {
        partixel_set_cell(world->automaton, 3, 4, PARTIXEL_WATER);
        partixel_rebuild(world->automaton);
        partixel_set_cell(world->automaton, 30, 20, PARTIXEL_EARTH);
    }
    auto marks = [](const World& world) {
        const Image* v = world.automaton->visited;
        return std::vector<uint32_t>(v->pixels, v->pixels + img_pixel_count(v));
    };
    for (int32_t n = 0; n < 24; n++) {
        const int32_t phase = n & 3;
        srandom(100 + static_cast<unsigned>(n));
        fast.step_in_phase(phase);
        const long after_fast = random();

        srandom(100 + static_cast<unsigned>(n));
        img_fill(plain.automaton->visited, 0);
        const int32_t w = plain.grid->width, h = plain.grid->height;
        for (int32_t i = 0; i < h; i++) {
            const int32_t y = phase == 2 ? i : h - 1 - i;
            const bool left_to_right = phase == 3 || (phase != 1 && (y & 1));
            for (int32_t j = 0; j < w; j++) plain.update(left_to_right ? j : w - 1 - j, y);
        }
        ASSERT_EQ(random(), after_fast) << "step " << n;
        ASSERT_EQ(fast.rows(), plain.rows()) << "step " << n;
        ASSERT_EQ(marks(fast), marks(plain)) << "step " << n;
        EXPECT_EQ(fast.automaton->current_element, plain.automaton->current_element) << "step " << n;
        EXPECT_EQ(fast.automaton->current_colour, plain.automaton->current_colour) << "step " << n;
        EXPECT_EQ(fast.automaton->current_rule, plain.automaton->current_rule) << "step " << n;
        EXPECT_EQ(fast.automaton->current_name, plain.automaton->current_name) << "step " << n;
        EXPECT_EQ(fast.automaton->column, plain.automaton->column) << "step " << n;
        EXPECT_EQ(fast.automaton->row, plain.automaton->row) << "step " << n;
    }
}
