// PARTIXEL: the element table, the rules, and the step with its four scan
// orders. Rules read neighbours through img_get_pixel, so the outside of the
// grid looks like AIR, and writes outside the grid are dropped: an element
// that leaves the grid is gone.
#include "effects/partixel.h"

#include <bit>
#include <cstdlib>

#include "base/random.h"

Diagnostics partixel_diagnostics = {"PARTIXEL error", false};

int32_t partixel_step_count = 0;

namespace {

// Drives FIRE only; every other rule draws from libc's random().
Random* fire_random = nullptr;

// The grid's pixel reader, clipping to 0 outside, inlined for the rules.
uint32_t cell(const Partixel* automaton, int32_t x, int32_t y)
{
    const Image* grid = automaton->grid;
    if (!grid->pixels || x < 0 || y < 0 || x >= grid->width || y >= grid->height) return 0;
    return grid->pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(grid->width)];
}

void set(Partixel* automaton, int32_t x, int32_t y, uint32_t colour)
{
    partixel_set_cell(automaton, x, y, colour);
}

bool one_in(long divisor) { return random() % divisor == 0; }

void rule_none(Partixel*) {}

bool has_rule(const Element* element) { return element && element->rule != rule_none; }

// The element whose rule runs next, and its fields.
void set_current(Partixel* automaton, const Element* element)
{
    automaton->current_element = element;
    automaton->current_rule = element->rule;
    automaton->current_colour = element->colour;
    automaton->current_name = element->name;
}

size_t rule_words(int32_t width) { return (static_cast<size_t>(width) + 63) / 64; }

// A cell's code: its element's index in PARTIXEL_ELEMENTS, and this bit
// while its visited mark is set.
constexpr uint8_t CODE_WRITTEN = 0x80;

uint8_t element_code(const Element* element) { return static_cast<uint8_t>(element - PARTIXEL_ELEMENTS.data()); }

const Element* coded_element(uint8_t code) { return &PARTIXEL_ELEMENTS[code & ~CODE_WRITTEN]; }

// Whether cell i has a visited mark: the marks keep the size of the last
// rebuild, and a rebuild that ran out of memory left none.
bool has_mark(const Partixel* automaton, size_t i)
{
    return automaton->visited->pixels && i < img_pixel_count(automaton->visited);
}

// Takes back the visited marks listed since the last step.
void clear_written(Partixel* automaton)
{
    for (int32_t k = 0; k < automaton->written_count; k++) {
        const auto at = static_cast<size_t>(automaton->written[k]);
        automaton->codes[at] &= static_cast<uint8_t>(~CODE_WRITTEN);
        if (has_mark(automaton, at)) automaton->visited->pixels[at] = 0;
    }
    automaton->written_count = 0;
}

void mark_rule(Partixel* automaton, int32_t x, int32_t y, bool rule)
{
    uint64_t& word = automaton->rule_bits[static_cast<size_t>(y) * rule_words(automaton->grid->width) +
                                          static_cast<size_t>(x) / 64];
    const uint64_t bit = uint64_t{1} << (x % 64);
    word = rule ? word | bit : word & ~bit;
}

void rule_water(Partixel* a)
{
    const int32_t x = a->column, y = a->row;
    const int32_t first = (random() & 1) ? -1 : 1;
    int32_t tx = x, ty = y + 1;
    if (cell(a, tx, ty) != PARTIXEL_AIR) {
        ty = y;
        if (cell(a, x + first, y) == PARTIXEL_AIR)
            tx = x + first;
        else if (cell(a, x - first, y) == PARTIXEL_AIR)
            tx = x - first;
        else
            return;
    }
    set(a, tx, ty, a->current_colour);
    set(a, x, y, PARTIXEL_AIR);
}

void rule_fire(Partixel* a)
{
    const int32_t x = a->column, y = a->row;
    const uint32_t r1 = random_next(fire_random);
    const uint32_t r2 = random_next(fire_random);
    const int32_t tx = x + static_cast<int32_t>(r2 % 3) - 1;
    const int32_t ty = y - static_cast<int32_t>(r1 % 5);
    const uint32_t d = cell(a, tx, ty);
    if (d == PARTIXEL_AIR || d == a->current_colour)
        set(a, tx, ty, a->current_colour);
    else if (d == PARTIXEL_WATER)
        set(a, tx, ty, PARTIXEL_ROCK);
    set(a, x, y, PARTIXEL_AIR);
}

void rule_grass(Partixel* a)
{
    const int32_t x = a->column, y = a->row;
    const uint32_t own = a->current_colour;
    // Creeping: when cell A is earth and cell B above it is free, B may turn to grass.
    static constexpr struct { int8_t ax, ay, bx, by; } SPREAD[10] = {
        {-1, 0, -1, -1}, {1, 0, 1, -1}, {-1, 1, -1, 0}, {1, 1, 1, 0}, {-1, 2, -1, 1},
        {1, 2, 1, 1},    {-1, 3, -1, 2}, {1, 3, 1, 2},  {-1, -1, -1, -2}, {1, -1, 1, -2},
    };
    for (const auto& c : SPREAD)
        if (cell(a, x + c.ax, y + c.ay) == PARTIXEL_EARTH && cell(a, x + c.bx, y + c.by) == PARTIXEL_AIR &&
            one_in(16))
            set(a, x + c.bx, y + c.by, own);
    if (cell(a, x - 1, y - 1) == PARTIXEL_AIR && cell(a, x + 1, y - 1) == PARTIXEL_AIR &&
        cell(a, x, y + 1) == PARTIXEL_EARTH && one_in(512))
        set(a, x, y - 1, own);
    if (cell(a, x, y + 1) == PARTIXEL_GRASS && cell(a, x, y + 2) == PARTIXEL_EARTH && one_in(512))
        set(a, x, y - 1, PARTIXEL_FLOWER);
}

void rule_leaf(Partixel* a)
{
    if (one_in(512)) set(a, a->column, a->row, PARTIXEL_AIR);
}

void rule_fruit(Partixel* a)
{
    if (one_in(256)) set(a, a->column, a->row, PARTIXEL_AIR);
}

// Trunk height: wood below (x, y) with no earth beside it, in steps of two
// rows, at most 256.
int32_t trunk_height(const Partixel* a, int32_t x, int32_t y, uint32_t own)
{
    const Image* grid = a->grid;
    int32_t k = 0;
    if (own == PARTIXEL_AIR || !grid->pixels || x < 0 || y < 0 || x >= grid->width || y >= grid->height) {
        while (k < 256 && cell(a, x, y + k) == own && cell(a, x - 1, y + k) != PARTIXEL_EARTH &&
               cell(a, x + 1, y + k) != PARTIXEL_EARTH)
            k += 2;
        return k;
    }
    // The cell inside and the wood not AIR: below the grid lies no wood and
    // beside it no earth, so the walk reads the rows directly.
    const size_t w = static_cast<size_t>(grid->width);
    const uint32_t* column = grid->pixels + static_cast<size_t>(y) * w + static_cast<size_t>(x);
    const int32_t rows = grid->height - y;
    const bool left = x > 0, right = x + 1 < grid->width;
    while (k < 256 && k < rows) {
        const uint32_t* p = column + static_cast<size_t>(k) * w;
        if (*p != own || (left && p[-1] == PARTIXEL_EARTH) || (right && p[1] == PARTIXEL_EARTH)) break;
        k += 2;
    }
    return k;
}

void rule_wood(Partixel* a)
{
    const int32_t x = a->column, y = a->row;
    const uint32_t own = a->current_colour;
    const int32_t k = trunk_height(a, x, y, own);
    const int32_t spread = 16 - k % 16;

    const uint32_t below = cell(a, x, y + 1);
    if ((below == PARTIXEL_EARTH || below == PARTIXEL_LEAF) && one_in(64)) set(a, x, y + 1, own);

    const uint32_t above = cell(a, x, y - 1);
    if ((above == PARTIXEL_AIR || above == PARTIXEL_LEAF) && k <= 77) {
        if (one_in(32)) set(a, x, y - 1, PARTIXEL_LEAF);
        if (one_in(16)) set(a, x, y - 1, own);
    }

    for (const int32_t side : {-1, 1})
        if (cell(a, x + side, y) == PARTIXEL_AIR && one_in(64)) set(a, x + side, y, PARTIXEL_LEAF);

    static constexpr struct { int8_t side; int8_t threshold; int16_t divisor; uint32_t colour; } TIPS[4] = {
        {-1, 7, 32, PARTIXEL_LEAF},
        {1, 7, 32, PARTIXEL_LEAF},
        {-1, 8, 4096, PARTIXEL_FRUIT},
        {1, 8, 4096, PARTIXEL_FRUIT},
    };
    for (const auto& t : TIPS) {
        const int32_t s = static_cast<int32_t>(random() % spread);
        const int32_t tip_x = x + t.side * s;
        if (cell(a, x + t.side, y) != PARTIXEL_EARTH && cell(a, tip_x, y) == PARTIXEL_AIR && k > t.threshold &&
            one_in(t.divisor))
            set(a, tip_x, y, t.colour);
    }
}

bool partixel_ready(const Partixel* automaton)
{
    if (automaton && automaton->grid && automaton->cells && automaton->visited) return true;
    diag_report(partixel_diagnostics);
    return false;
}

size_t cell_index(const Partixel* automaton, int32_t x, int32_t y)
{
    return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(automaton->grid->width);
}

bool inside(const Image* grid, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < grid->width && y < grid->height;
}

}  // namespace

const std::array<Element, PARTIXEL_ELEMENT_COUNT> PARTIXEL_ELEMENTS = {{
    {PARTIXEL_AIR, rule_none, "AIR"},
    {PARTIXEL_WATER, rule_water, "WATER"},
    {PARTIXEL_EARTH, rule_none, "EARTH"},
    {PARTIXEL_FIRE, rule_fire, "FIRE"},
    {PARTIXEL_ROCK, rule_none, "ROCK"},
    {0xB0B0B0, rule_none, "METAL"},
    {0xFFFFFF, rule_none, "SNOW"},
    {PARTIXEL_GRASS, rule_grass, "GRASS"},
    {0xFFFF00, rule_none, "SAND"},
    {0xD0D0D0, rule_none, "CLOUD"},
    {0x0000FF, rule_none, "RAIN"},
    {0x80FFFF, rule_none, "ICE"},
    {PARTIXEL_FLOWER, rule_none, "FLOWER"},
    {0x00B000, rule_none, "PLANT"},
    {0x008000, rule_none, "BUSH"},
    {PARTIXEL_LEAF, rule_leaf, "LEAF"},
    {PARTIXEL_FRUIT, rule_fruit, "FRUIT"},
    {PARTIXEL_WOOD, rule_wood, "WOOD"},
    {0x000000, rule_none, "NONE"},
}};

Partixel* partixel_new()
{
    if (!fire_random) fire_random = random_new();
    Partixel* automaton = static_cast<Partixel*>(std::calloc(1, sizeof(Partixel)));
    if (!automaton || !fire_random) {
        std::free(automaton);
        diag_report(partixel_diagnostics);
        return nullptr;
    }
    set_current(automaton, &PARTIXEL_ELEMENTS[1]);   // water
    return automaton;
}

void partixel_attach(Partixel* automaton, Image* image)
{
    if (!automaton || !image) {
        diag_report(partixel_diagnostics);
        return;
    }
    automaton->grid = image;
    partixel_rebuild(automaton);
}

void partixel_rebuild(Partixel* automaton)
{
    if (!automaton || !img_usable(automaton->grid)) {
        diag_report(partixel_diagnostics);
        return;
    }
    const Image* grid = automaton->grid;
    if (!automaton->cells) automaton->cells = list_new();
    if (!automaton->visited) automaton->visited = img_new();
    if (!automaton->cells || !automaton->visited) {
        diag_report(partixel_diagnostics);
        return;
    }
    // The step visits only the cells marked here as having a rule, and reads
    // their elements and visited marks from one byte per cell.
    std::free(automaton->rule_bits);
    std::free(automaton->codes);
    std::free(automaton->written);
    automaton->rule_bits = nullptr;
    automaton->codes = nullptr;
    automaton->written = nullptr;
    automaton->rule_rows = 0;
    automaton->written_count = 0;
    // A grid of another size gets marks of its own size; the step reads them unchecked.
    if (automaton->visited->width != grid->width || automaton->visited->height != grid->height)
        img_resize(automaton->visited, grid->width, grid->height);
    if (!img_usable(automaton->visited)) {
        diag_report(partixel_diagnostics);
        return;
    }
    list_set_count(automaton->cells, 0);
    const size_t n = img_pixel_count(grid);
    for (size_t i = 0; i < n; i++)
        list_push(automaton->cells, const_cast<Element*>(partixel_find_element(grid->pixels[i])));
    const size_t words = rule_words(grid->width);
    automaton->rule_bits = static_cast<uint64_t*>(std::calloc(words * static_cast<size_t>(grid->height) + 1, sizeof(uint64_t)));
    automaton->codes = static_cast<uint8_t*>(std::calloc(n + 1, 1));
    automaton->written = static_cast<int32_t*>(std::calloc(n + 1, sizeof(int32_t)));
    if (!automaton->rule_bits || !automaton->codes || !automaton->written ||
        automaton->cells->count != static_cast<int64_t>(n))
        return;
    for (size_t i = 0; i < n; i++) {
        const auto* element = static_cast<const Element*>(automaton->cells->items[i]);
        automaton->codes[i] = element_code(element);
        if (automaton->visited->pixels[i] != 0) {
            automaton->codes[i] |= CODE_WRITTEN;
            automaton->written[automaton->written_count++] = static_cast<int32_t>(i);
        }
        if (has_rule(element))
            mark_rule(automaton, static_cast<int32_t>(i % static_cast<size_t>(grid->width)),
                      static_cast<int32_t>(i / static_cast<size_t>(grid->width)), true);
    }
    automaton->rule_rows = grid->height;
}

const Element* partixel_find_element(uint32_t colour)
{
    for (const Element& e : PARTIXEL_ELEMENTS)
        if (e.colour == colour) return &e;
    return &PARTIXEL_ELEMENTS.back();
}

void partixel_set_cell(Partixel* automaton, int32_t x, int32_t y, uint32_t colour)
{
    if (!partixel_ready(automaton)) return;
    if (!inside(automaton->grid, x, y)) return;
    const size_t i = cell_index(automaton, x, y);
    const Element* element = partixel_find_element(colour);
    // The marks have the size of the last rebuild, as the visited image has;
    // a grid resized since has none until the next rebuild.
    if (y < automaton->rule_rows && automaton->visited->width == automaton->grid->width) {
        mark_rule(automaton, x, y, has_rule(element));
        uint8_t& code = automaton->codes[i];
        if (!(code & CODE_WRITTEN)) automaton->written[automaton->written_count++] = static_cast<int32_t>(i);
        code = static_cast<uint8_t>(CODE_WRITTEN | element_code(element));
    } else {
        automaton->rule_rows = 0;
    }
    list_set(automaton->cells, static_cast<int32_t>(i), const_cast<Element*>(element));
    automaton->grid->pixels[i] = colour;
    if (has_mark(automaton, i)) automaton->visited->pixels[i] = 1;
}

void partixel_update_cell(Partixel* automaton)
{
    if (!partixel_ready(automaton)) return;
    const int32_t x = automaton->column, y = automaton->row;
    if (!inside(automaton->grid, x, y)) return;
    const size_t i = cell_index(automaton, x, y);
    if (has_mark(automaton, i) && automaton->visited->pixels[i] != 0) return;
    const auto* element = static_cast<const Element*>(list_get(automaton->cells, static_cast<int32_t>(i)));
    if (!element) return;   // a rebuild that ran out of memory left the list short
    set_current(automaton, element);
    element->rule(automaton);
}

// The step in its scan order, with the per-cell checks of partixel_update_cell
// hoisted out of the loop. Static elements (most of the grid) do nothing
// whether or not their cell was written this step, so the step visits only
// the cells marked in rule_bits; the automaton's current cell and element
// end as the per-cell updates would leave them.
namespace {

struct ScanOrder {
    int32_t w, h, phase;
    int32_t y(int32_t i) const { return phase == 2 ? i : h - 1 - i; }
    bool left_to_right(int32_t y) const { return phase == 3 || (phase != 1 && (y & 1)); }
    int32_t x(int32_t y, int32_t j) const { return left_to_right(y) ? j : w - 1 - j; }
};

}  // namespace

static void step_cells(Partixel* automaton, int32_t phase)
{
    const ScanOrder order{automaton->grid->width, automaton->grid->height, phase};
    const int32_t w = order.w, h = order.h;
    const size_t words = rule_words(w);
    const uint8_t* codes = automaton->codes;
    int64_t last_rule = -1;   // scan position of the last rule that ran
    for (int32_t i = 0; i < h; i++) {
        const int32_t y = order.y(i);
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
        const uint64_t* bits = automaton->rule_bits + static_cast<size_t>(y) * words;
        const bool left_to_right = order.left_to_right(y);
        auto update = [&](int32_t x) {
            // The mark was read before the rules that ran since: the cell
            // itself says whether it still acts.
            const uint8_t code = codes[row + static_cast<size_t>(x)];
            const Element* element = coded_element(code);
            if ((code & CODE_WRITTEN) || !has_rule(element)) return;
            last_rule = int64_t{i} * w + (left_to_right ? x : w - 1 - x);
            automaton->column = x;
            automaton->row = y;
            set_current(automaton, element);
            element->rule(automaton);
        };
        // Marked cells in scan order; a cell marked during the scan was
        // written this step and would not act anyway.
        for (size_t k = 0; k < words; k++) {
            const size_t word = left_to_right ? k : words - 1 - k;
            for (uint64_t m = bits[word]; m != 0;) {
                const int b = left_to_right ? std::countr_zero(m) : 63 - std::countl_zero(m);
                m &= ~(uint64_t{1} << b);
                update(static_cast<int32_t>(word * 64 + static_cast<size_t>(b)));
            }
        }
    }
    // No rule ran after last_rule, so the cells scanned since are as they
    // were when scanned: the last of them that an update would have taken
    // is the automaton's current one.
    for (int64_t k = int64_t{w} * h - 1; k > last_rule; k--) {
        const int32_t y = order.y(static_cast<int32_t>(k / w));
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) +
                          static_cast<size_t>(order.x(y, static_cast<int32_t>(k % w)));
        if (!(codes[at] & CODE_WRITTEN)) {
            set_current(automaton, coded_element(codes[at]));
            break;
        }
    }
    // The last cell of the scan.
    automaton->row = order.y(h - 1);
    automaton->column = order.x(automaton->row, w - 1);
}

void partixel_step(Partixel* automaton)
{
    if (!partixel_ready(automaton)) return;
    // Wraps instead of overflowing; only the low bits matter.
    partixel_step_count = static_cast<int32_t>(static_cast<uint32_t>(partixel_step_count) + 1u);
    const int32_t phase = partixel_step_count & 3;
    const int32_t w = automaton->grid->width, h = automaton->grid->height;
    const bool in_step = automaton->cells->count == int64_t{w} * h && automaton->visited->width == w &&
                         automaton->visited->height == h && automaton->grid->pixels && automaton->visited->pixels &&
                         automaton->rule_rows == h;
    // Every visited mark since the rebuild is listed while the marks are in
    // step, so clearing the listed ones clears them all.
    clear_written(automaton);
    if (!in_step) img_fill(automaton->visited, 0);
    if (w <= 0 || h <= 0) return;
    if (in_step) return step_cells(automaton, phase);
    // A grid out of step with its cells list or marks: cell by cell, with every check.
    const ScanOrder order{w, h, phase};
    for (int32_t i = 0; i < h; i++) {
        const int32_t y = order.y(i);
        for (int32_t j = 0; j < w; j++) {
            automaton->column = order.x(y, j);
            automaton->row = y;
            partixel_update_cell(automaton);
        }
    }
}

void partixel_free(Partixel** automaton)
{
    if (!automaton || !*automaton) {
        diag_report(partixel_diagnostics);
        return;
    }
    if ((*automaton)->cells) list_destroy(&(*automaton)->cells);
    if ((*automaton)->visited) img_destroy(&(*automaton)->visited);
    std::free((*automaton)->rule_bits);
    std::free((*automaton)->codes);
    std::free((*automaton)->written);
    std::free(*automaton);
    *automaton = nullptr;
}
