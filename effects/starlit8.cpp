#include "effects/starlit8.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "image/blit.h"
#include "image/colour.h"
#include "image/rgb.h"

Diagnostics starlit8_diagnostics = {"STARLIT8 error", false};

namespace {

void starlit8_error() { diag_report(starlit8_diagnostics); }

bool starlit8_usable(const StarField* field)
{
    if (field && field->positions && field->brightness && field->upper && field->lower && field->speed)
        return true;
    starlit8_error();
    return false;
}

int32_t random_below(int32_t modulus) { return static_cast<int32_t>(random() % modulus); }

// The cross glows share one scratch image, the diagonal glows another.
Image* plus_scratch = nullptr;
Image* diagonal_scratch = nullptr;

enum class GlowShape { plus, diagonal };

// The four directions of a glow's rays, as (x, y) steps. The additions
// commute, so every way of doing the glow may take them in this order.
using Directions = int32_t[4][2];
const Directions& directions(GlowShape shape)
{
    static constexpr Directions PLUS = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr Directions DIAGONAL = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    return shape == GlowShape::plus ? PLUS : DIAGONAL;
}

// The glow as passes: per step a darken of the copy and four additive blits.
void glow_passes(Image* image, Image* scratch, GlowShape shape, uint32_t darken, int32_t reach)
{
    img_copy(image, scratch);
    const int32_t w = scratch->width, h = scratch->height;
    for (int32_t a = 1; a <= reach; a++) {
        img_sub_colour(scratch, darken);
        for (const auto& d : directions(shape)) img_blit_add(scratch, image, 0, 0, a * d[0], a * d[1], w, h);
    }
}

// The same glow in one pass. Saturating adds of non-negative channels
// commute and associate, and a darken repeated a times is one darken by
// a * darken (clamped at 255), so each pixel is its old value plus, for every
// step a, its four neighbours at distance a darkened by a * darken. The
// original lies in a copy with a black margin of reach words, so the
// neighbours past the edges add nothing and the inner loop has no bounds
// tests. Every pixel of an image at least 2 x 2 is written by some blit of
// the first step, so every result has its top byte cleared.
struct GlowTerms {
    int32_t count = 0;
    int64_t offset[64];     // word offsets into the bordered copy
    uint32_t level[16];     // darken of each step; four terms per step
};

// One row more than the copy needs, for the alignment of the interior.
Image* bordered = nullptr;

uint32_t step_level(uint32_t darken, int32_t a)
{
    uint32_t level = 0;
    for (int c = 0; c < 3; c++) level |= std::min<uint32_t>(255, a * ((darken >> (8 * c)) & 0xFF)) << (8 * c);
    return level;
}

// Pixels [x, w) of one row, one at a time.
void glow_row_plain(const uint32_t* o, uint32_t* d, int64_t x, int64_t w, const GlowTerms& t)
{
    for (; x < w; x++) {
        uint32_t v = d[x];
        for (int32_t k = 0; k < t.count; k++) v = imgfx_add_rgb(v, imgfx_sub_rgb(o[x + t.offset[k]], t.level[k / 4]));
        d[x] = v;
    }
}

// A sparse image (a star field: a few hundred lit pixels) glows faster from
// its lit pixels outwards than by the whole-image sum; see glow_sparse.
struct LitPixel {
    uint32_t at;
    uint32_t value;
};

}  // namespace

#define WIDE_LOOPS "effects/starlit8_loops.inc"
#include "base/wide_builds.h"

namespace {

constexpr WideTable<int64_t(const uint32_t*, uint32_t*, int64_t, const GlowTerms&)> glow_row_table =
    WIDE_TABLE(glow_row_terms);
constexpr WideTable<int64_t(const uint32_t*, size_t, uint32_t, LitPixel*, size_t, uint32_t*)> find_lit_table =
    WIDE_TABLE(find_lit);

// False when the bordered copy cannot be had.
bool glow_fused(Image* image, GlowShape shape, uint32_t darken, int32_t reach)
{
    const int64_t w = image->width, h = image->height, r = reach;
    // Margins and row pitch in whole 32-byte blocks, and the interior on a
    // 64-byte boundary: the loads straight above and below stay aligned.
    const int64_t left = (r + 15) & ~int64_t{15};
    const int64_t bw = (left + w + r + 15) & ~int64_t{15}, bh = h + 2 * r;
    if (!bordered) bordered = img_new();
    if (!bordered) return false;
    if (bordered->width != bw || bordered->height != bh + 1 || !bordered->pixels)
        img_resize(bordered, static_cast<int32_t>(bw), static_cast<int32_t>(bh + 1));
    if (!bordered->pixels) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(bordered->pixels);
    uint32_t* const origin = bordered->pixels + ((64 - address % 64) % 64) / 4 + r * bw + left;
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* s = image->pixels + y * w;
        uint32_t* o = origin + y * bw;
        for (int64_t x = 0; x < w; x++) o[x] = s[x] & 0xFFFFFFu;
    }
    GlowTerms t;
    for (int32_t a = 1; a <= reach; a++) {
        t.level[a - 1] = step_level(darken, a);
        for (const auto& d : directions(shape)) t.offset[t.count++] = a * (d[1] * bw + d[0]);
    }
    for (int64_t y = 0; y < h; y++) {
        const uint32_t* o = origin + y * bw;
        uint32_t* d = image->pixels + y * w;
        glow_row_plain(o, d, glow_row_table.in_use()(o, d, w, t), w, t);
    }
    return true;
}

// A sparse image glows from its lit pixels outwards. A pixel adds nothing
// at any distance unless a channel of it is above the first step's level,
// since the levels only grow with the distance; the lit ones add their
// darkened copies to their neighbours, and as saturating adds of
// non-negative channels commute, the result is the fused one. False, with
// nothing written, when more than 1 pixel in 32 is lit: the whole-image sum
// is then cheaper.
std::vector<LitPixel> lit;

bool glow_sparse(Image* image, GlowShape shape, uint32_t darken, int32_t reach)
{
    const int64_t w = image->width, h = image->height;
    // The list is bounded, so that a huge image cannot ask for a huge one.
    const size_t n = img_pixel_count(image), limit = std::min<size_t>(n / 32, size_t{1} << 16);
    if (n > UINT32_MAX) return false;
    uint32_t* const pixels = image->pixels;
    if (lit.size() < limit) lit.resize(limit);
    uint32_t tops = 0;
    const int64_t count = find_lit_table.in_use()(pixels, n, step_level(darken, 1), lit.data(), limit, &tops);
    if (count < 0) return false;
    // Every pixel ends with its top byte 0, as the whole-image sum leaves it.
    if (tops & 0xFF000000u)
        for (size_t k = 0; k < n; k++) pixels[k] &= 0xFFFFFFu;

    uint32_t levels[16];
    for (int32_t a = 1; a <= reach; a++) levels[a - 1] = step_level(darken, a);
    for (int64_t i = 0; i < count; i++) {
        const LitPixel& p = lit[static_cast<size_t>(i)];
        const int64_t x = p.at % w, y = p.at / w;
        for (int32_t a = 1; a <= reach; a++) {
            const uint32_t glow = imgfx_sub_rgb_bytes(p.value, levels[a - 1]);
            if (glow == 0) break;   // and so for every farther step
            for (const auto& step : directions(shape)) {
                const int64_t tx = x + a * step[0], ty = y + a * step[1];
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                uint32_t& target = pixels[ty * w + tx];
                target = imgfx_add_rgb_bytes(target, glow);
            }
        }
    }
    return true;
}

void starlit8_glow(Image* image, GlowShape shape, uint32_t darken, int32_t reach)
{
    if (!img_usable(image)) return;
    Image*& scratch = shape == GlowShape::plus ? plus_scratch : diagonal_scratch;
    // The scratch follows its source: a field of another size gets a
    // scratch of its size rather than a refusal.
    if (!scratch) scratch = img_new();
    if (scratch && (scratch->width != image->width || scratch->height != image->height || !scratch->pixels))
        img_resize(scratch, image->width, image->height);
    if (!scratch || !scratch->pixels) {
        starlit8_error();
        return;
    }
    const bool fused = image->width >= 2 && image->height >= 2 && reach >= 1 && reach <= 16 &&
                       (glow_sparse(image, shape, darken, reach) || glow_fused(image, shape, darken, reach));
    if (!fused) glow_passes(image, scratch, shape, darken, reach);
}

}  // namespace

StarField* starlit8_new()
{
    StarField* field = static_cast<StarField*>(std::calloc(1, sizeof(StarField)));
    if (!field) {
        starlit8_error();
        return nullptr;
    }
    starlit8_set_count(field, 256);
    if (!starlit8_usable(field)) {
        starlit8_free(&field);
        return nullptr;
    }
    return field;
}

void starlit8_set_count(StarField* field, int32_t count)
{
    if (!field || count < 0) {
        starlit8_error();
        return;
    }
    field->count = count;
    for (Sample** s : {&field->positions, &field->brightness, &field->upper, &field->lower, &field->speed})
        if (!*s) *s = sample_new();
    if (!starlit8_usable(field)) return;
    sample_resize(field->positions, 2 * count);
    sample_resize(field->brightness, count);
    sample_resize(field->upper, count);
    sample_resize(field->lower, count);
    sample_resize(field->speed, count);
    for (int32_t i = 0; i < count; i++) {
        const int32_t x = random_below(256) * 65536;
        const int32_t y = random_below(256) * 65536;
        const int32_t b = random_below(256) * 65536;
        sample_set(field->positions, 2 * i, x);
        sample_set(field->positions, 2 * i + 1, y);
        sample_set(field->brightness, i, b);
        sample_set(field->lower, i, 0);
        sample_set(field->upper, i, 0xFF0000);
        int32_t speed = static_cast<int32_t>(random() & 0x3FFFF) + 0x10000;
        if (random() & 1) speed = -speed;
        sample_set(field->speed, i, speed);
    }
}

void starlit8_set_twinkle(StarField* field, int32_t factor)
{
    if (!starlit8_usable(field) || factor < 1) return;
    const int64_t modulus = static_cast<int64_t>(factor) * 65536;
    for (int32_t i = 0; i < field->count; i++) {
        int32_t speed = static_cast<int32_t>(random() % modulus) + 65536;
        if (random() & 1) speed = -speed;
        sample_set(field->speed, i, speed);
    }
}

void starlit8_step(StarField* field)
{
    if (!starlit8_usable(field)) return;
    int32_t* b = field->brightness->items;
    int32_t* s = field->speed->items;
    const int32_t* hi = field->upper->items;
    const int32_t* lo = field->lower->items;
    const int32_t n = field->brightness->count;
    if (field->speed->count < n || field->upper->count < n || field->lower->count < n) return;
    for (int32_t i = 0; i < n; i++) {
        int32_t a = b[i] + s[i];
        int32_t speed = s[i];
        if (a > hi[i]) {
            a = hi[i];
            speed = -speed;
        }
        if (a < lo[i]) {
            a = lo[i];
            speed = -speed;
        }
        b[i] = a;
        s[i] = speed;
    }
}

void starlit8_draw(StarField* field)
{
    if (!starlit8_usable(field) || !img_usable(field->image)) return;
    for (int32_t i = 0; i < field->count; i++) {
        const uint32_t v = static_cast<uint32_t>(sample_get(field->brightness, i) >> 16) & 0xFF;
        img_put_pixel(field->image, sample_get(field->positions, 2 * i) >> 16,
                      sample_get(field->positions, 2 * i + 1) >> 16, v << 16 | v << 8 | v);
    }
}

void starlit8_free(StarField** field)
{
    if (!field || !*field) {
        starlit8_error();
        return;
    }
    for (Sample** s : {&(*field)->positions, &(*field)->brightness, &(*field)->upper, &(*field)->lower,
                       &(*field)->speed})
        if (*s) sample_free(s);
    std::free(*field);
    *field = nullptr;
}

void starlit8_glow_plus3(Image* image) { starlit8_glow(image, GlowShape::plus, 0x505050, 3); }
void starlit8_glow_plus7(Image* image) { starlit8_glow(image, GlowShape::plus, 0x202020, 7); }
void starlit8_glow_plus15(Image* image) { starlit8_glow(image, GlowShape::plus, 0x101010, 15); }
void starlit8_glow_x3(Image* image) { starlit8_glow(image, GlowShape::diagonal, 0x505050, 3); }
void starlit8_glow_x7(Image* image) { starlit8_glow(image, GlowShape::diagonal, 0x202020, 7); }
void starlit8_glow_x15(Image* image) { starlit8_glow(image, GlowShape::diagonal, 0x101010, 15); }
