// SORT: the interlude between scenes. 256 shuffled values are sorted by one
// of sixteen methods, one pass per frame, drawn as rainbow bars with the
// method's name and the pass number; then the picture fades to white.
#include "driver/scene_sort.h"

#include <cstdlib>
#include <utility>

#include "audio/sample.h"
#include "driver/scene.h"
#include "effects/rainbow.h"
#include "image/colour.h"
#include "image/draw.h"
#include "vector/font.h"

namespace {

constexpr int32_t SORT_N = 256;

// Made on the first run and kept for later ones. Setup fills it with 0 ... 255 and everything
// after only exchanges, so each value stays present once.
Sample* sort_values = nullptr;
int32_t sort_method = 0;
int32_t sort_pass = 0;
bool sort_done = false;
const char* sort_method_name = "";

// The pass of one method over A[0 .. n-1].
struct SortContext {
    int32_t* A;
    int32_t n;
    int32_t pass;    // passes made before this one
    int64_t frame;   // the global frame count

    // The modulus must be above 0; random() is never negative, so the result lies in 0 ... modulus
    // - 1.
    int32_t draw(int32_t modulus) const { return static_cast<int32_t>(random() % modulus); }

    // Leaves the smaller value at a. Callers pass a < b, so an exchange always works towards
    // ascending order, and a sorted array comes through unchanged. It is const because it writes
    // through A, not to the context.
    void cx(int32_t a, int32_t b) const
    {
        if (A[b] < A[a]) std::swap(A[a], A[b]);
    }
    // Compares s with s + g, then s + g with s + 2g, and so on, so a large value can ride the
    // whole chain in one pass. A gap of n or more does nothing.
    void gap_pass(int32_t g, int32_t s) const
    {
        for (int32_t j = s; j < n - g; j += g) cx(j, j + g);
    }
    void gap_passes(int32_t g) const
    {
        for (int32_t s = 0; s < g; s++) gap_pass(g, s);
    }
    // The pairs do not overlap, so a value moves one place at most: with n = 256, s = 0 takes 0-1
    // ... 254-255 and s = 1 takes 1-2 ... 253-254. Both starts are needed to sort.
    void pair_pass(int32_t s) const
    {
        for (int32_t j = s; j < n - 1; j += 2) cx(j, j + 1);
    }
    void bubble() const
    {
        for (int32_t i = 0; i + 1 < n; i++) cx(i, i + 1);
    }
    void random_pairs() const
    {
        for (int32_t k = 0; k < n; k++) {
            int32_t a = draw(n);
            int32_t b = draw(n);
            // Ordered first, since cx needs the lower place as a; two equal draws use up their
            // turn without a comparison.
            if (a > b) std::swap(a, b);
            if (a < b) cx(a, b);
        }
    }
};

using SortPass = void (*)(const SortContext&);

struct SortMethod {
    const char* name;
    SortPass pass;
};

// The place in this table is the method number that setup draws and that sort_run_pass and
// sort_method_label take. The first entry's gap runs 16, 15 ... 1 over sixteen passes and then
// starts again; the third runs 1 ... 16.
const SortMethod SORT_METHODS[SORT_METHOD_COUNT] = {
    {"Butterfly Dec", [](const SortContext& c) { c.gap_passes(16 - c.pass % 16); }},
    {"Butterfly Seg",
     [](const SortContext& c) {
         c.pair_pass(0);
         c.pair_pass(1);
     }},
    {"Butterfly Inc", [](const SortContext& c) { c.gap_passes(c.pass % 16 + 1); }},
    {"Butterfly Size 1", [](const SortContext& c) { c.gap_pass(1, 0); }},
    {"Butterfly Even/Odd", [](const SortContext& c) { c.pair_pass(c.frame % 2 != 0 ? 1 : 0); }},
    {"Bubble", [](const SortContext& c) { c.bubble(); }},
    {"Bubble Bidir.",
     [](const SortContext& c) {
         // i + h stays n - 1, so the two sweeps cross and each runs the full length; at h = 1, i
         // is n - 2 and i + 1 is still inside.
         for (int32_t i = 0, h = c.n - 1; h >= 1; i++, h--) {
             c.cx(i, i + 1);
             c.cx(h - 1, h);
         }
     }},
    {"Bubble Random",
     [](const SortContext& c) {
         for (int32_t i = 0; i + 1 < c.n; i++) {
             const int32_t r = i + c.draw(c.n - i);
             if (r > i) c.cx(i, r);
             c.cx(i, i + 1);
         }
     }},
    {"Bubble Random Bidir.",
     [](const SortContext& c) {
         for (int32_t i = 0, h = c.n - 1; h >= 1; i++, h--) {
             c.cx(i, i + 1);
             // As i + h is n - 1, r falls in i ... n - 1.
             int32_t r = i + c.draw(h + 1);
             if (r > i) c.cx(i, r);
             c.cx(h - 1, h);
             // draw(h) stays below h, so this pair needs no test.
             r = c.draw(h);
             c.cx(r, h);
         }
     }},
    {"Random", [](const SortContext& c) { c.random_pairs(); }},
    {"Random 2",
     [](const SortContext& c) {
         for (int32_t k = 0; k < c.n; k++) {
             const int32_t a = c.draw(c.n - 1);
             c.cx(a, a + 1);
         }
     }},
    {"Random 3",
     [](const SortContext& c) {
         for (int32_t i = 0; i < c.n; i++) {
             const int32_t r = i + c.draw(c.n - i);
             if (r > i) c.cx(i, r);
             const int32_t q = c.draw(i + 1);
             if (q < i) c.cx(q, i);
         }
     }},
    {"Biggest First",
     [](const SortContext& c) {
         // Carries the running maximum towards the end, one exchange per new
         // maximum, then puts it last.
         int32_t* A = c.A;
         // m is the maximum so far and q its place. With 3 1 5 2, the 5 at i = 2 moves 3 up beside
         // it (1 3 5 2), then the end exchanges 5 with the last value: 1 3 2 5.
         int32_t m = A[0], q = 0, w = 0;
         for (int32_t i = 0; i < c.n; i++) {
             const int32_t v = A[i];
             w = v;
             if (v > m) {
                 A[q] = A[i - 1];
                 A[i - 1] = m;
                 q = i;
                 m = v;
             }
         }
         A[c.n - 1] = m;
         // w still holds the last value, read before the line above overwrote it. If the maximum
         // was already last, q is n - 1 and w equals m, so nothing is lost.
         A[q] = w;
     }},
    {"Max. First",
     [](const SortContext& c) {
         // The last place still open: for n = 256, pass 0 fills 255 and pass 254 fills 1; pass 255
         // has nothing to do, and pass 256 starts over.
         const int32_t h = c.n - 1 - c.pass % 256;
         if (h <= 0) return;
         int32_t m = 0;
         for (int32_t i = 1; i <= h; i++)
             if (c.A[i] > c.A[m]) m = i;
         std::swap(c.A[m], c.A[h]);
     }},
    {"Min. First",
     [](const SortContext& c) {
         // Earlier passes of the round have put the smallest values below l, so the search starts
         // there.
         const int32_t l = c.pass % 256;
         if (l >= c.n - 1) return;
         int32_t m = l;
         for (int32_t i = l + 1; i < c.n; i++)
             if (c.A[i] < c.A[m]) m = i;
         std::swap(c.A[m], c.A[l]);
     }},
    {"Random + Bubble",
     [](const SortContext& c) {
         if (c.frame % 2 != 0)
             c.random_pairs();
         else
             c.bubble();
     }},
};

void sort_setup()
{
    img_fill(work_image, 0x000000);
    demo_set_look(static_cast<uint32_t>(rand() & 63) * 0x010101u + 0x404040u, 0, 1);
    display_settings.background = 0x000000;
    if (!sort_values) {
        sort_values = sample_new();
        sample_resize(sort_values, SORT_N);
    }
    for (int32_t i = 0; i < SORT_N; i++) sample_set(sort_values, i, i);
    sort_method = static_cast<int32_t>(random() % SORT_METHOD_COUNT);
    // sort_shuffle
    for (int32_t k = 0; k < 4 * SORT_N; k++) {
        // 1024 exchanges of two random places; when both are the same the value is just written
        // back.
        int32_t a = static_cast<int32_t>(random());
        int32_t b = static_cast<int32_t>(random());
        a %= SORT_N;
        b %= SORT_N;
        const int32_t va = sample_get(sort_values, a);
        sample_set(sort_values, a, sample_get(sort_values, b));
        sample_set(sort_values, b, va);
    }
    sort_pass = 0;
    sort_done = false;
    current_title = "SORT";
}

void sort_step()
{
    if (!sort_values || sort_values->count < SORT_N) return;
    sort_method_name = SORT_METHODS[sort_method].name;
    sort_run_pass(sort_values->items, SORT_N, sort_method, sort_pass, scene_frame_count());
}

bool sort_is_sorted()
{
    for (int32_t i = 0; i + 1 < SORT_N; i++)
        if (sample_get(sort_values, i) > sample_get(sort_values, i + 1)) return false;
    return true;
}

void sort_draw_bars()
{
    for (int32_t i = 0; i < SORT_N; i++) {
        const int32_t v = sample_get(sort_values, i);
        // The bar's top is row 255 - v, so value 255 reaches row 0. The colour follows the value,
        // not the place, and the remainder wraps 7 * v, which goes up to 1785.
        img_vline(work_image, i, 255 - v, 255, RAINBOW_TABLE[(7 * v) % RAINBOW_SIZE]);
    }
}

void sort_draw_text()
{
    if (!small_font) return;
    small_font->target = work_image;
    small_font->mode = FONT_MODE_KEYED;
    small_font->pen_x = 32;
    small_font->pen_y = 48;
    font_draw_line(small_font, "PASS# ");
    small_font->pen_x = 80;
    small_font->pen_y = 48;
    font_draw_number(small_font, static_cast<uint32_t>(sort_pass), 4);
    small_font->pen_x = 32;
    small_font->pen_y = 32;
    font_draw_line(small_font, sort_method_name);
}

Frames sort_fade_white()
{
    // Nothing is redrawn here, so the additions build up on the last picture: 128 steps of 2 come
    // to 256 a channel, enough to take black to white.
    for (int32_t i = 0; i < SORT_FADE_FRAMES; i++) {
        img_add_colour(work_image, 0x020202);
        co_await scene_show(work_image);
    }
}

}  // namespace

const char* sort_method_label(int32_t method)
{
    return method >= 0 && method < SORT_METHOD_COUNT ? SORT_METHODS[method].name : "";
}

void sort_run_pass(int32_t* values, int32_t n, int32_t method, int32_t pass, int64_t frame)
{
    // n must be at least 2 because "Random 2" draws below n - 1, which would be a remainder by
    // zero for a single value.
    if (!values || n < 2 || method < 0 || method >= SORT_METHOD_COUNT) return;
    SORT_METHODS[method].pass(SortContext{values, n, pass, frame});
}


Frames scene_sort()
{
    sort_setup();
    const NextFrame next_frame = scene_frame();
    while (co_await next_frame) {
        // Once sorted, the bars and the pass number stand still while the scene's remaining frames
        // run. The count goes up before the text is drawn, so the first frame shows pass 1.
        if (!sort_done) {
            sort_step();
            sort_pass += 1;
        }
        sort_draw_bars();
        sort_draw_text();
        if (sort_is_sorted()) sort_done = true;
        demo_draw_fps();
        demo_draw_group_word();
        demo_draw_title();
        demo_draw_pointer();
    }
    co_await sort_fade_white();
    current_title = "";
}
