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

#include "base/diag.h"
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

// Shared with IMGFX, which carries copies of some of these operations that
// report through its own line.

// True when the image can be drawn on; reports through diag otherwise.
inline bool img_usable_as(const Image* image, const Diagnostics& diag)
{
    if (image && image->pixels) return true;
    diag_report(diag);
    return false;
}

void img_vline_as(const Diagnostics& diag, Image* image, int32_t x, int32_t y1, int32_t y2,
                  uint32_t colour);
void img_fill_rect_as(const Diagnostics& diag, Image* image, int32_t x, int32_t y, int32_t w,
                      int32_t h, uint32_t colour);

// The walk of img_line: calls plot(x, y) for each of the max(|dx|, |dy|) + 1
// points from (x1, y1) to (x2, y2). The error term starts at half the long
// axis; the walk is not symmetric, swapping the ends can pick other pixels.
template <class Plot>
void img_line_walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Plot&& plot)
{
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    int64_t x = x1, y = y1;
    if (ax > ay) {
        int64_t e = ax >> 1;
        for (int64_t k = 0; k <= ax; k++) {
            plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
            x += sx;
            e -= ay;
            if (e <= 0) {
                e += ax;
                y += sy;
            }
        }
    } else {
        int64_t e = ay >> 1;
        for (int64_t k = 0; k <= ay; k++) {
            plot(static_cast<int32_t>(x), static_cast<int32_t>(y));
            y += sy;
            e -= ax;
            if (e <= 0) {
                e += ay;
                x += sx;
            }
        }
    }
}
