// IMG drawing primitives: solid runs, lines, rectangles, circles and
// axis-aligned ellipses, outlined or filled.
//
// Every primitive overwrites pixels with the colour word as given (no
// blending) and clips silently: runs and rectangles clip their extent and
// write the buffer directly; lines and outlines go point by point through
// img_put_pixel; filled circles and ellipses are made of runs. The
// colour-interpolated line lives in IMGFX (imgfx_gradient_line).
#pragma once

#include <cstdint>

#include "image/img.h"

// Column x, rows min(y1, y2) .. max(y1, y2) inclusive.
void img_vline(Image* image, int32_t x, int32_t y1, int32_t y2, uint32_t colour);
// Row y (the row comes first), columns min(x1, x2) .. max(x1, x2) inclusive.
void img_hline(Image* image, int32_t y, int32_t x1, int32_t x2, uint32_t colour);
// One-pixel line, both ends included; the walk starts at (x1, y1).
void img_line(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// Border / whole of the w x h rectangle at (x, y); a negative size moves the corner.
void img_rect(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
void img_fill_rect(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
// Radius |r| around (cx, cy).
void img_circle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t colour);
void img_fill_circle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t colour);
// Half-axes |rx| (horizontal) and |ry| (vertical).
void img_ellipse(Image* image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour);
void img_fill_ellipse(Image* image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour);
