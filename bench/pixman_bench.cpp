// The additive blit beside pixman's ADD operator on the same 256 x 256
// frames (a8r8g8b8 over the same words), and memcpy of 256 KiB, in one run.
#include <benchmark/benchmark.h>

#if defined(QUON_HAVE_PIXMAN)
#include <pixman.h>

#include <chrono>

#include "bench/bench_support.h"
#include "image/blit.h"
#include "image/img.h"

namespace {

Image* noisy_frame(uint32_t seed)
{
    Image* image = img_new();
    img_resize(image, 256, 256);
    for (size_t i = 0; i < img_pixel_count(image); i++) {
        seed = seed * 1664525u + 1013904223u;
        // The lowest eight bits of such a generator repeat after short periods, so they are
        // shifted out. The mask leaves the top byte of the word zero.
        image->pixels[i] = (seed >> 8) & 0xFFFFFF;
    }
    return image;
}

template <class Op>
void timed(benchmark::State& state, Op op)
{
    double us = 0;
    for (auto _ : state) {
        // The clock is read around the operation alone, inside the loop, so the loop's own
        // bookkeeping is not counted.
        const auto t0 = std::chrono::steady_clock::now();
        op();
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    state.counters["x_floor"] = us / static_cast<double>(state.iterations()) / bench_floor_us();
}

void BM_pixman_add(benchmark::State& state)
{
    Image* a = noisy_frame(1);
    Image* b = noisy_frame(2);
    // Pixman works directly on the pixels of the Image and does not take them over. The stride is
    // in bytes, 1024 a row, and the pixman images must be released before the frames beneath them
    // are destroyed.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, a->pixels, 256 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, b->pixels, 256 * 4);
    timed(state, [&] { pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 256, 256); });
    pixman_image_unref(src);
    pixman_image_unref(dst);
    img_destroy(&a);
    img_destroy(&b);
}
BENCHMARK(BM_pixman_add);

void BM_img_blit_add_beside_pixman(benchmark::State& state)
{
    Image* a = noisy_frame(1);
    Image* b = noisy_frame(2);
    // The seeds match those of the pixman run, so both add the same frames. The target is not
    // reset between iterations and its channels soon saturate, in both runs alike.
    timed(state, [&] { img_blit_add(a, b, 0, 0, 0, 0, 256, 256); });
    img_destroy(&a);
    img_destroy(&b);
}
BENCHMARK(BM_img_blit_add_beside_pixman);

}  // namespace
#endif
