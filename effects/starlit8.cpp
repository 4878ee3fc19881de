#include "effects/starlit8.h"

#include <cstdlib>
#include <initializer_list>

#include "image/blit.h"
#include "image/colour.h"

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

void starlit8_glow(Image* image, GlowShape shape, uint32_t darken, int32_t reach)
{
    if (!img_usable(image)) return;
    Image*& scratch = shape == GlowShape::plus ? plus_scratch : diagonal_scratch;
    if (!scratch) scratch = img_clone(image);
    if (!scratch || scratch->width != image->width || scratch->height != image->height) {
        starlit8_error();
        return;
    }
    img_copy(image, scratch);
    const int32_t w = scratch->width, h = scratch->height;
    for (int32_t a = 1; a <= reach; a++) {
        img_sub_colour(scratch, darken);
        if (shape == GlowShape::plus) {
            img_blit_add(scratch, image, 0, 0, -a, 0, w, h);
            img_blit_add(scratch, image, 0, 0, a, 0, w, h);
            img_blit_add(scratch, image, 0, 0, 0, -a, w, h);
            img_blit_add(scratch, image, 0, 0, 0, a, w, h);
        } else {
            img_blit_add(scratch, image, 0, 0, -a, -a, w, h);
            img_blit_add(scratch, image, 0, 0, a, -a, w, h);
            img_blit_add(scratch, image, 0, 0, a, a, w, h);
            img_blit_add(scratch, image, 0, 0, -a, a, w, h);
        }
    }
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
