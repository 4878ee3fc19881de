// IMG drawing primitives. Runs and rectangles clip their extent once and
// write the buffer directly; outlines and lines plot through img_put_pixel;
// filled shapes are made of runs. Ends and radii are widened to 64 bits so
// that no coordinate sum can overflow.
#include "image/draw.h"

#include <algorithm>

namespace {

__extension__ typedef __int128 Wide;   // ellipse products grow with the fourth power of the radii

// Coordinates beyond 32 bits lie outside every image; clamping keeps them there.
int32_t clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void plot(Image* image, int64_t x, int64_t y, uint32_t colour)
{
    img_put_pixel(image, clamp32(x), clamp32(y), colour);
}

// Row y, columns x1 .. x2 (either order), clipped.
void span(const Diagnostics& diag, Image* image, int64_t y, int64_t x1, int64_t x2, uint32_t colour)
{
    if (!img_usable_as(image, diag)) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y < 0 || y >= image->height) return;
    x1 = std::max<int64_t>(x1, 0);
    x2 = std::min<int64_t>(x2, int64_t{image->width} - 1);
    if (x1 > x2) return;
    uint32_t* row = image->pixels + static_cast<size_t>(y) * static_cast<size_t>(image->width);
    std::fill(row + x1, row + x2 + 1, colour);
}

// Column x, rows y1 .. y2 (either order), clipped.
void column(const Diagnostics& diag, Image* image, int64_t x, int64_t y1, int64_t y2, uint32_t colour)
{
    if (!img_usable_as(image, diag)) return;
    if (y1 > y2) std::swap(y1, y2);
    if (x < 0 || x >= image->width) return;
    y1 = std::max<int64_t>(y1, 0);
    y2 = std::min<int64_t>(y2, int64_t{image->height} - 1);
    const size_t stride = static_cast<size_t>(image->width);
    uint32_t* p = image->pixels + static_cast<size_t>(x);
    for (int64_t y = y1; y <= y2; y++) p[static_cast<size_t>(y) * stride] = colour;
}

// A rectangle with a negative size has its corner moved; false when empty.
bool normalise(int64_t& x, int64_t& y, int64_t& w, int64_t& h)
{
    if (w == 0 || h == 0) return false;
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return true;
}

}  // namespace

void img_vline_as(const Diagnostics& diag, Image* image, int32_t x, int32_t y1, int32_t y2, uint32_t colour)
{
    column(diag, image, x, y1, y2, colour);
}

void img_vline(Image* image, int32_t x, int32_t y1, int32_t y2, uint32_t colour)
{
    column(img_diagnostics, image, x, y1, y2, colour);
}

void img_hline(Image* image, int32_t y, int32_t x1, int32_t x2, uint32_t colour)
{
    span(img_diagnostics, image, y, x1, x2, colour);
}

void img_line(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
    // Without pixels every point is refused and reported, as img_put_pixel does.
    if (!image || !image->pixels) {
        img_line_walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) { img_put_pixel(image, x, y, colour); });
        return;
    }
    // The walk stays within the box of its ends: a box wholly outside plots
    // nothing, one wholly inside needs no test per point.
    const int64_t width = image->width, height = image->height;
    const int64_t left = std::min(x1, x2), right = std::max(x1, x2);
    const int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right < 0 || bottom < 0 || left >= width || top >= height) return;
    uint32_t* const pixels = image->pixels;
    const size_t stride = static_cast<size_t>(width);
    auto at = [&](int32_t x, int32_t y) -> uint32_t& {
        return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * stride];
    };
    if (left >= 0 && top >= 0 && right < width && bottom < height) {
        img_line_walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) { at(x, y) = colour; });
        return;
    }
    img_line_walk(x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height) at(x, y) = colour;
    });
}

void img_fill_rect_as(const Diagnostics& diag, Image* image, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t colour)
{
    if (!img_usable_as(image, diag)) return;
    int64_t x0 = x, y0 = y, ww = w, hh = h;
    if (!normalise(x0, y0, ww, hh)) return;
    const int64_t top = std::max<int64_t>(y0, 0);
    const int64_t bottom = std::min<int64_t>(y0 + hh, image->height);
    for (int64_t row = top; row < bottom; row++) span(diag, image, row, x0, x0 + ww - 1, colour);
}

void img_fill_rect(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    img_fill_rect_as(img_diagnostics, image, x, y, w, h, colour);
}

void img_rect(Image* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    if (!img_usable(image)) return;
    int64_t x0 = x, y0 = y, ww = w, hh = h;
    if (!normalise(x0, y0, ww, hh)) return;
    const int64_t x1 = x0 + ww - 1, y1 = y0 + hh - 1;
    span(img_diagnostics, image, y0, x0, x1, colour);
    if (hh > 1) span(img_diagnostics, image, y1, x0, x1, colour);
    if (hh > 2) {
        column(img_diagnostics, image, x0, y0 + 1, y1 - 1, colour);
        if (ww > 1) column(img_diagnostics, image, x1, y0 + 1, y1 - 1, colour);
    }
}

// Traces one octant, keeping i^2 + y^2 closest to R^2; a tie keeps y.
template <class Step>
static void circle_walk(const Image* image, int32_t cx, int32_t cy, int32_t r, Step&& step)
{
    const int64_t R = r < 0 ? -int64_t{r} : r;
    if (image && image->pixels &&
        (cx + R < 0 || cy + R < 0 || cx - R >= image->width || cy - R >= image->height))
        return;
    const int64_t R2 = R * R;
    int64_t i = 0, y = R;
    int64_t E = y * y, F = (y - 1) * (y - 1);
    while (y >= i) {
        step(i, y);
        i++;
        const int64_t in = F + i * i - R2, stay = E + i * i - R2;
        if ((in < 0 ? -in : in) < (stay < 0 ? -stay : stay)) {
            y--;
            E = F;
            F = (y - 1) * (y - 1);
        }
    }
}

void img_circle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t colour)
{
    circle_walk(image, cx, cy, r, [&](int64_t i, int64_t y) {
        plot(image, cx + i, cy + y, colour);
        plot(image, cx - i, cy + y, colour);
        plot(image, cx + i, cy - y, colour);
        plot(image, cx - i, cy - y, colour);
        plot(image, cx + y, cy + i, colour);
        plot(image, cx + y, cy - i, colour);
        plot(image, cx - y, cy + i, colour);
        plot(image, cx - y, cy - i, colour);
    });
}

void img_fill_circle(Image* image, int32_t cx, int32_t cy, int32_t r, uint32_t colour)
{
    circle_walk(image, cx, cy, r, [&](int64_t i, int64_t y) {
        span(img_diagnostics, image, cy + y, cx - i, cx + i, colour);
        span(img_diagnostics, image, cy - y, cx - i, cx + i, colour);
        span(img_diagnostics, image, cy + i, cx - y, cx + y, colour);
        span(img_diagnostics, image, cy - i, cx - y, cx + y, colour);
    });
}

// Traces the quarter from (0, ry) to (rx, 0), choosing the move whose point
// keeps ry^2 x^2 + rx^2 y^2 - rx^2 ry^2 closest to 0. W holds those terms.
template <class W, class Step>
static void ellipse_quarter(W rx, W ry, Step&& step)
{
    const W a2 = rx * rx, b2 = ry * ry, T = a2 * b2;
    auto mag = [](W v) { return v < 0 ? -v : v; };
    W x = 0, y = ry;
    // The squares kept up to date by their differences:
    // ry^2 x^2, ry^2 (x + 1)^2, rx^2 y^2, rx^2 (y - 1)^2.
    W x_now = 0, x_next = b2, y_now = a2 * y * y, y_next = a2 * (y - 1) * (y - 1);
    auto down = [&] {
        y--;
        y_now = y_next;
        y_next -= a2 * (2 * y - 1);
    };
    while (y >= 0 && x <= rx) {
        step(static_cast<int64_t>(x), static_cast<int64_t>(y));
        const W eH = mag(x_next + y_now - T);
        const W eD = mag(x_next + y_next - T);
        const W eV = mag(x_now + y_next - T);
        if (eH < eV || eD < eV) {
            x++;
            x_now = x_next;
            x_next += b2 * (2 * x + 1);
            if (!(eH < eD || eV < eD)) down();
        } else {
            down();
        }
    }
}

// Up to 32767 every term fits 64 bits (each product below 2^61), which is
// several times faster than 128-bit arithmetic; the walk is the same.
template <class Step>
static void ellipse_walk(int32_t rx_in, int32_t ry_in, Step&& step)
{
    const Wide rx = rx_in < 0 ? -Wide{rx_in} : rx_in;
    const Wide ry = ry_in < 0 ? -Wide{ry_in} : ry_in;
    if (rx <= 32767 && ry <= 32767)
        ellipse_quarter(static_cast<int64_t>(rx), static_cast<int64_t>(ry), step);
    else
        ellipse_quarter(rx, ry, step);
}

void img_ellipse(Image* image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour)
{
    ellipse_walk(rx, ry, [&](int64_t x, int64_t y) {
        plot(image, cx + x, cy + y, colour);
        plot(image, cx - x, cy + y, colour);
        plot(image, cx + x, cy - y, colour);
        plot(image, cx - x, cy - y, colour);
    });
}

void img_fill_ellipse(Image* image, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t colour)
{
    // The walk widens a row's span step by step before it moves to the next
    // row, and each span holds the one before; filling only the widest span
    // of each row gives the same pixels without filling a row rx times.
    int64_t row = -1, widest = 0;
    auto fill_rows = [&] {
        span(img_diagnostics, image, cy + row, cx - widest, cx + widest, colour);
        span(img_diagnostics, image, cy - row, cx - widest, cx + widest, colour);
    };
    ellipse_walk(rx, ry, [&](int64_t x, int64_t y) {
        if (y != row && row >= 0) fill_rows();
        row = y;
        widest = x;
    });
    if (row >= 0) fill_rows();
}
