// CLOUDELI: soft clouds drawn as stacks of filled ellipses, each layer a
// little smaller, brighter and shifted against the one below. A cloud keeps
// a 16.16 fixed-point position and velocity so it can drift, and wraps
// across the edges of its image with a margin that hides the jump.
//
// Left out: the other layer-drawing variants and the overlap test, which
// nothing here uses.
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"

struct Cloud {
    int32_t x;              // centre in pixels: fx >> 16, fy >> 16
    int32_t y;
    int32_t z;              // not used
    int32_t w;              // horizontal and vertical radius of the largest layer
    int32_t h;
    int32_t unused_5;
    int32_t fx;             // exact position, 16.16
    int32_t fy;
    int32_t vx;             // pixels per frame, 16.16
    int32_t vy;
    uint32_t colour;        // the top (smallest) layer
    int32_t unused_11;
    uint32_t colour_step;   // subtracted once per layer below the top
    int32_t layer_dx;       // shift of each layer against the one below
    int32_t layer_dy;
    int32_t layers;
    Image* image;           // not owned; where the cloud is drawn and wraps
    int32_t unused_17;
};

extern Diagnostics cloudeli_diagnostics;   // "CLOUDELI error"

Cloud* cloudeli_new();
void cloudeli_copy(const Cloud* source, Cloud* destination);
Cloud* cloudeli_clone(const Cloud* source);
void cloudeli_free(Cloud** cloud);

void cloudeli_random_position(Cloud* cloud);
void cloudeli_random_size(Cloud* cloud);
void cloudeli_random_layers(Cloud* cloud);
void cloudeli_random_offset(Cloud* cloud);
void cloudeli_random_colour(Cloud* cloud);
void cloudeli_random_velocity(Cloud* cloud);
void cloudeli_randomize(Cloud* cloud);

void cloudeli_draw_layers(Cloud* cloud);
void cloudeli_move(Cloud* cloud);
void cloudeli_wrap(Cloud* cloud);
