// SINELINE: three-term sine curves and their filled height profile.
#include "effects/sineline.h"

#include <cstdlib>

#include "effects/sine.h"
#include "image/draw.h"

Diagnostics sineline_diagnostics = {"SINELINE error", false};

namespace {

// A failed sineline_set_points leaves the points null, so later calls that check here report the
// error and do nothing.
bool sineline_usable(const SineLine* curve)
{
    if (curve && curve->points) return true;
    diag_report(sineline_diagnostics);
    return false;
}

// Angles stay in 0 .. 1023 whatever the sign of the change.
int32_t wrap_angle(int32_t angle)
{
    // The remainder takes the sign of the angle: -2 stays -2 and is lifted to 1022.
    int32_t r = angle % SINE_SIZE;
    return r < 0 ? r + SINE_SIZE : r;
}

// s1, s2 and s3 index the table directly, so callers must pass angles already wrapped to 0 ..
// 1023. An amplitude of 128 at the table's peak gives 128 * 32766 >> 16 = 63, about half the
// amplitude.
int32_t sine_sum(int32_t a1, int32_t s1, int32_t a2, int32_t s2, int32_t a3, int32_t s3)
{
    // 64-bit so that large amplitudes cannot overflow; the shift by 16 halves
    // the swing on purpose.
    const int64_t sum = int64_t{a1} * SINE_TABLE[static_cast<size_t>(s1)] +
                        int64_t{a2} * SINE_TABLE[static_cast<size_t>(s2)] +
                        int64_t{a3} * SINE_TABLE[static_cast<size_t>(s3)];
    return static_cast<int32_t>(sum >> 16);
}

}  // namespace

SineLine* sineline_new()
{
    SineLine* curve = static_cast<SineLine*>(std::calloc(1, sizeof(SineLine)));
    if (!curve) {
        diag_report(sineline_diagnostics);
        return nullptr;
    }
    // Must be set before sineline_set_points, whose sineline_randomize call derives the amplitudes
    // from the size.
    curve->size = {256, 256, 256};
    sineline_set_points(curve, 16);
    if (!curve->points) {
        std::free(curve);
        return nullptr;
    }
    curve->colour = 0xFF0000;
    sineline_randomize(curve);
    return curve;
}

// Replaces the point buffer, then redraws the phases, speeds, steps and amplitudes, so values set
// by hand must come after this call. A bad count leaves the curve as it was.
void sineline_set_points(SineLine* curve, int32_t n)
{
    if (!curve || n <= 0) {
        diag_report(sineline_diagnostics);
        return;
    }
    std::free(curve->points);
    curve->count = n;
    // Two values per point, x then y, all 0 until sineline_compute fills them.
    curve->points = static_cast<int32_t*>(std::calloc(2 * static_cast<size_t>(n), sizeof(int32_t)));
    if (!curve->points) {
        curve->count = 0;
        diag_report(sineline_diagnostics);
        return;
    }
    sineline_randomize(curve);
}

void sineline_randomize(SineLine* curve)
{
    if (!sineline_usable(curve)) return;
    const int32_t w = curve->size.x, h = curve->size.y;
    // The draws go in field order, x before y.
    curve->phase1.x = rand() % 1024;
    curve->phase1.y = rand() % 1024;
    curve->speed1.x = rand() % 16 + 3;
    curve->speed1.y = rand() % 16 + 3;
    curve->step1.x = rand() % 8 + 3;
    curve->step1.y = rand() % 8 + 4;
    // The three amplitudes add up to 7/8 of the size and sine_sum halves the swing, so the curve
    // stays inside its box. For h = 256 they are 128, 64 and 32, a swing of up to 112 about the
    // centre 128, which keeps y within 16 .. 239.
    curve->amplitude1.x = w / 2;
    curve->amplitude1.y = h / 2;
    curve->phase2.x = rand() % 1024;
    curve->phase2.y = rand() % 1024;
    // Negative speeds and steps make the second term run against the other two.
    curve->speed2.x = -2 - rand() % 8;
    curve->speed2.y = -2 - rand() % 8;
    curve->step2.x = -4 - rand() % 16;
    curve->step2.y = -5 - rand() % 16;
    curve->amplitude2.x = w / 4;
    curve->amplitude2.y = h / 4;
    curve->phase3.x = rand() % 1024;
    curve->phase3.y = rand() % 1024;
    curve->speed3.x = rand() % 4 + 1;
    curve->speed3.y = rand() % 4 + 1;
    curve->step3.x = rand() % 32 + 5;
    curve->step3.y = rand() % 32 + 6;
    curve->amplitude3.x = w / 8;
    curve->amplitude3.y = h / 8;
}

// Moves only the phases; the points keep their old shape until sineline_compute runs again.
void sineline_advance(SineLine* curve)
{
    if (!sineline_usable(curve)) return;
    curve->phase1.x = wrap_angle(curve->phase1.x + curve->speed1.x);
    curve->phase1.y = wrap_angle(curve->phase1.y + curve->speed1.y);
    curve->phase2.x = wrap_angle(curve->phase2.x + curve->speed2.x);
    curve->phase2.y = wrap_angle(curve->phase2.y + curve->speed2.y);
    curve->phase3.x = wrap_angle(curve->phase3.x + curve->speed3.x);
    curve->phase3.y = wrap_angle(curve->phase3.y + curve->speed3.y);
}

// Steps local copies of the angles from point to point and leaves the stored phases alone, so
// repeated calls without sineline_advance give the same points.
void sineline_compute(SineLine* curve)
{
    if (!sineline_usable(curve)) return;
    // Phases set by hand may lie outside 0 .. 1023; wrapping keeps the table reads inside.
    int32_t a1 = wrap_angle(curve->phase1.x), a2 = wrap_angle(curve->phase1.y);
    int32_t a3 = wrap_angle(curve->phase2.x), a4 = wrap_angle(curve->phase2.y);
    int32_t a5 = wrap_angle(curve->phase3.x), a6 = wrap_angle(curve->phase3.y);
    const int32_t cx = curve->size.x >> 1, cy = curve->size.y >> 1;
    for (int32_t k = 0; k < curve->count; k++) {
        curve->points[2 * k] = cx + sine_sum(curve->amplitude1.x, a1, curve->amplitude2.x, a3,
                                             curve->amplitude3.x, a5);
        curve->points[2 * k + 1] = cy + sine_sum(curve->amplitude1.y, a2, curve->amplitude2.y, a4,
                                                 curve->amplitude3.y, a6);
        a1 = wrap_angle(a1 + curve->step1.x);
        a2 = wrap_angle(a2 + curve->step1.y);
        a3 = wrap_angle(a3 + curve->step2.x);
        a4 = wrap_angle(a4 + curve->step2.y);
        a5 = wrap_angle(a5 + curve->step3.x);
        a6 = wrap_angle(a6 + curve->step3.y);
    }
}

// Uses only the y of each point: point k is drawn at x = k * w, and position.x is ignored. Each
// column runs from the curve down to the fixed bottom row, for example 64 + 224 - 1 = 287 for top
// 64 and height 224. With w = 1 neighbouring columns touch and the area is solid.
void sineline_draw_filled(const SineLine* curve, Image* image, int32_t w)
{
    if (!sineline_usable(curve)) return;
    const int32_t top = curve->position.y;
    const int32_t bottom = top + curve->size.y - 1;
    const int32_t* p = curve->points;
    // Stops one point early because each segment also reads the next point's y.
    for (int32_t k = 0; k + 1 < curve->count; k++) {
        img_line(image, k * w, top + p[2 * k + 1], (k + 1) * w, top + p[2 * k + 3], curve->colour);
        img_vline(image, k * w, top + p[2 * k + 1], bottom, curve->colour);
    }
    // The last point starts no segment, so its column is drawn here; a curve of one point gets
    // just this column.
    const int32_t last = curve->count - 1;
    img_vline(image, last * w, top + p[2 * last + 1], bottom, curve->colour);
}

// Unlike raster_free, a null curve is reported as an error here.
void sineline_free(SineLine** curve)
{
    if (!curve || !*curve) {
        diag_report(sineline_diagnostics);
        return;
    }
    std::free((*curve)->points);
    std::free(*curve);
    *curve = nullptr;
}
