// PARTIXEL: a cellular automaton of elements living in the pixels of an
// Image. A pixel's colour says which element occupies the cell; once per
// step every cell lets its element's rule run: water falls and flows, fire
// rises and turns water to rock, grass creeps along earth and flowers, wood
// grows into a tree with leaves and fruit. The grid Image is the picture.
//
// Every write after partixel_attach goes through partixel_set_cell, which
// keeps the cells list, the grid and the visited marks in step; the visited
// image is written by nothing else, so a step clears only the marks it made.
#pragma once

#include <array>
#include <cstdint>

#include "base/diag.h"
#include "base/list.h"
#include "image/img.h"

struct Partixel;
using PartixelRule = void (*)(Partixel* automaton);

struct Element {
    uint32_t colour;     // the pixel colour that denotes the element
    PartixelRule rule;   // runs when the element's cell is updated
    const char* name;
};

// Colours of the elements the rules and the landscape name.
constexpr uint32_t PARTIXEL_AIR = 0x000000;
constexpr uint32_t PARTIXEL_WATER = 0x0080FF;
constexpr uint32_t PARTIXEL_EARTH = 0x402000;
constexpr uint32_t PARTIXEL_FIRE = 0xFF0000;
constexpr uint32_t PARTIXEL_ROCK = 0x808080;
constexpr uint32_t PARTIXEL_GRASS = 0x00FF00;
constexpr uint32_t PARTIXEL_FLOWER = 0xFF00FF;
constexpr uint32_t PARTIXEL_LEAF = 0x004000;
constexpr uint32_t PARTIXEL_FRUIT = 0xFF8000;
constexpr uint32_t PARTIXEL_WOOD = 0xA05000;

constexpr int32_t PARTIXEL_ELEMENT_COUNT = 19;
// Lookups take the first match, so colour 0 is always AIR, never NONE.
extern const std::array<Element, PARTIXEL_ELEMENT_COUNT> PARTIXEL_ELEMENTS;

struct Partixel {
    int32_t unused[6];
    Image* grid;                      // the cells; not owned
    List* cells;                      // const Element* per cell, row-major; owned
    const Element* current_element;   // of the cell whose rule is running
    PartixelRule current_rule;
    uint32_t current_colour;
    const char* current_name;
    int32_t column;                   // the cell whose rule is running
    int32_t row;
    Image* visited;                   // 1 where written during this step; owned
    uint64_t* rule_bits;              // a bit per cell whose element has a rule, row by row; owned
    int32_t rule_rows;                // rows in rule_bits, (width + 63) / 64 words each
    uint8_t* codes;                   // per cell: element index, | 0x80 when written this step; owned
    int32_t* written;                 // the cells marked visited since the last step; owned
    int32_t written_count;
};

extern Diagnostics partixel_diagnostics;   // "PARTIXEL error"

// Steps taken by all automata together; the low two bits pick the scan order.
extern int32_t partixel_step_count;

Partixel* partixel_new();
void partixel_attach(Partixel* automaton, Image* image);
void partixel_rebuild(Partixel* automaton);
const Element* partixel_find_element(uint32_t colour);
void partixel_set_cell(Partixel* automaton, int32_t x, int32_t y, uint32_t colour);
void partixel_update_cell(Partixel* automaton);
void partixel_step(Partixel* automaton);
void partixel_free(Partixel** automaton);
