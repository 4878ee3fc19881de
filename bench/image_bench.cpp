// Whole-image operations on a 256 x 256 frame, each as a ratio (x_floor) to
// the floor measured in the same run, a vector copy of the same 256 KiB
// (bench_support.h): the ratio is the figure that matters on a shared,
// noisy machine. glibc's memcpy is measured beside it, not as the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/wide.h"
#include "bench/bench_support.h"

#include "image/blit.h"
#include "image/colour.h"
#include "image/img.h"
#include "image/imgfx.h"

namespace {

constexpr size_t FRAME_BYTES = 256 * 256 * 4;

Image* frame_image()
{
    Image* image = img_new();
    img_resize(image, 256, 256);
    return image;
}

// `op` from a into b, timed per frame; the pair is released after.
template <class Op>
void pair_op(benchmark::State& state, Image* a, Image* b, Op op)
{
    bench_timed(state, [&] {
        op(a, b);
        benchmark::DoNotOptimize(b->pixels);
        benchmark::ClobberMemory();
    });
    img_destroy(&a);
    img_destroy(&b);
}

void BM_floor_copy_256KiB(benchmark::State& state)
{
    pair_op(state, frame_image(), frame_image(), [](Image* a, Image* b) { bench_floor_copy(a->pixels, b->pixels, FRAME_BYTES); });
}
BENCHMARK(BM_floor_copy_256KiB);

void BM_memcpy_256KiB(benchmark::State& state)
{
    pair_op(state, frame_image(), frame_image(), [](Image* a, Image* b) { std::memcpy(b->pixels, a->pixels, FRAME_BYTES); });
}
BENCHMARK(BM_memcpy_256KiB);

// The same between two vectors of the C library's allocation, where glibc
// takes rep movsb for this size: slow on AMD Zen 3.
void BM_memcpy_256KiB_malloc(benchmark::State& state)
{
    std::vector<unsigned char> a(FRAME_BYTES, 1), b(FRAME_BYTES);
    bench_timed(state, [&] {
        std::memcpy(b.data(), a.data(), FRAME_BYTES);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_memcpy_256KiB_malloc);

void BM_memset_256KiB(benchmark::State& state)
{
    std::vector<unsigned char> a(FRAME_BYTES);
    bench_timed(state, [&] {
        std::memset(a.data(), 0x5A, FRAME_BYTES);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_memset_256KiB);

void BM_img_copy(benchmark::State& state)
{
    pair_op(state, frame_image(), frame_image(), [](Image* a, Image* b) { img_copy(a, b); });
}
BENCHMARK(BM_img_copy);

void BM_img_fill(benchmark::State& state)
{
    Image* a = frame_image();
    bench_timed(state, [&] {
        img_fill(a, 0x123456);
        benchmark::DoNotOptimize(a->pixels);
        benchmark::ClobberMemory();
    });
    img_destroy(&a);
}
BENCHMARK(BM_img_fill);

// A frame with varied content, so that keyed and saturating paths see both cases.
Image* busy_image(uint32_t seed)
{
    Image* image = frame_image();
    uint32_t x = seed;
    for (size_t i = 0; i < img_pixel_count(image); i++) {
        x = x * 1664525u + 1013904223u;
        image->pixels[i] = (x >> 8) & ((i & 7) ? 0xFFFFFF : 0);
    }
    return image;
}

// One whole-image operation on a fresh pair of varied frames, timed per frame.
template <class Op>
void frame_op(benchmark::State& state, Op op)
{
    Image* a = busy_image(1);
    Image* b = busy_image(2);
    pair_op(state, a, b, op);
}

void BM_img_blit(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { img_blit(a, b, 0, 0, 0, 0, 256, 256); });
}
BENCHMARK(BM_img_blit);

void BM_img_blit_key(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { img_blit_key(a, b, 0, 0, 0, 0, 256, 256); });
}
BENCHMARK(BM_img_blit_key);

void BM_img_blit_at(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { img_blit_at(a, b); });
}
BENCHMARK(BM_img_blit_at);

void BM_img_blit_add(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { img_blit_add(a, b, 0, 0, 0, 0, 256, 256); });
}
BENCHMARK(BM_img_blit_add);

void BM_img_invert(benchmark::State& state)
{
    frame_op(state, [](Image*, Image* b) { img_invert(b); });
}
BENCHMARK(BM_img_invert);

void BM_img_replace_colour(benchmark::State& state)
{
    frame_op(state, [](Image*, Image* b) { img_replace_colour(b, 0, 0x0080F0); });
}
BENCHMARK(BM_img_replace_colour);

void BM_img_add_colour(benchmark::State& state)
{
    frame_op(state, [](Image*, Image* b) { img_add_colour(b, 0x010101); });
}
BENCHMARK(BM_img_add_colour);

void BM_img_sub_colour(benchmark::State& state)
{
    frame_op(state, [](Image*, Image* b) { img_sub_colour(b, 0x010101); });
}
BENCHMARK(BM_img_sub_colour);

void BM_imgfx_glow(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { imgfx_glow(a, b, 3); });
}
BENCHMARK(BM_imgfx_glow);

void BM_imgfx_glow_plain(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { imgfx_glow_plain(a, b, 3); });
}
BENCHMARK(BM_imgfx_glow_plain);

void BM_imgfx_blur(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { imgfx_blur(a, b); });
}
BENCHMARK(BM_imgfx_blur);

void BM_imgfx_blur_plain(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { imgfx_blur_plain(a, b); });
}
BENCHMARK(BM_imgfx_blur_plain);

void BM_imgfx_glow_blur(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image* b) { imgfx_glow_blur(a, b, 3); });
}
BENCHMARK(BM_imgfx_glow_blur);

// The display's post-processing of one frame with glare and blur on, as the
// driver does it: glow and blur in one pass, the copy of the shown frame
// into a 256 x 256 transfer image (the X image of a window), and the fade of
// the work image.
void BM_post_processing(benchmark::State& state)
{
    Image* work = busy_image(3);
    Image* shown = frame_image();
    Image* transfer = frame_image();
    bench_timed(state, [&] {
        imgfx_glow_blur(work, shown, 3);
        img_copy_words(shown->pixels, transfer->pixels, img_pixel_count(shown));
        img_sub_colour(work, 0x010101);
        benchmark::DoNotOptimize(transfer->pixels);
        benchmark::ClobberMemory();
    });
    img_destroy(&work);
    img_destroy(&shown);
    img_destroy(&transfer);
}
BENCHMARK(BM_post_processing);

// The same with the glow and the blur as two passes through an image
// between them, as before they were fused.
void BM_post_processing_two_passes(benchmark::State& state)
{
    Image* work = busy_image(3);
    Image* between = frame_image();
    Image* shown = frame_image();
    Image* transfer = frame_image();
    bench_timed(state, [&] {
        imgfx_glow(work, between, 3);
        imgfx_blur(between, shown);
        img_copy_words(shown->pixels, transfer->pixels, img_pixel_count(shown));
        img_sub_colour(work, 0x010101);
        benchmark::DoNotOptimize(transfer->pixels);
        benchmark::ClobberMemory();
    });
    img_destroy(&work);
    img_destroy(&between);
    img_destroy(&shown);
    img_destroy(&transfer);
}
BENCHMARK(BM_post_processing_two_passes);

// The whole-image passes under each build of the wide loops, so that the
// builds are compared in one run; a build the processor cannot run is
// skipped with a message.
struct NamedOp {
    const char* name;
    void (*op)(Image*, Image*);
};
const NamedOp BUILD_OPS[] = {
    {"fill", [](Image*, Image* b) { img_fill(b, 0x123456); }},
    {"copy", [](Image* a, Image* b) { img_copy(a, b); }},
    {"blit", [](Image* a, Image* b) { img_blit(a, b, 0, 0, 0, 0, 256, 256); }},
    {"blit_key", [](Image* a, Image* b) { img_blit_key(a, b, 0, 0, 0, 0, 256, 256); }},
    {"blit_add", [](Image* a, Image* b) { img_blit_add(a, b, 0, 0, 0, 0, 256, 256); }},
    {"invert", [](Image*, Image* b) { img_invert(b); }},
    {"replace_colour", [](Image*, Image* b) { img_replace_colour(b, 0, 0x0080F0); }},
    {"add_colour", [](Image*, Image* b) { img_add_colour(b, 0x010101); }},
    {"sub_colour", [](Image*, Image* b) { img_sub_colour(b, 0x010101); }},
    {"glow", [](Image* a, Image* b) { imgfx_glow(a, b, 3); }},
    {"blur", [](Image* a, Image* b) { imgfx_blur(a, b); }},
    {"glow_blur", [](Image* a, Image* b) { imgfx_glow_blur(a, b, 3); }},
};

void BM_by_build(benchmark::State& state)
{
    const NamedOp& op = BUILD_OPS[state.range(0)];
    const WideBuild build = static_cast<WideBuild>(state.range(1)), was = wide_build();
    state.SetLabel(std::string(op.name) + " " + wide_build_name(build));
    if (!wide_force_build(build)) {
        state.SkipWithError("this processor does not run the build");
        return;
    }
    frame_op(state, op.op);
    wide_force_build(was);
}
BENCHMARK(BM_by_build)->ArgsProduct({benchmark::CreateDenseRange(0, std::size(BUILD_OPS) - 1, 1), {0, 1, 2}});

// The keyed blit of a glyph-sized source, as the scroll text and the font
// overlays make it many times a frame.
void BM_img_blit_key_glyph(benchmark::State& state)
{
    Image* glyph = busy_image(4);
    img_resize(glyph, 16, 16);
    for (size_t i = 0; i < img_pixel_count(glyph); i++) glyph->pixels[i] = i % 3 ? 0xFFFFFF : 0;
    Image* screen = busy_image(5);
    bench_timed(state, [&] {
        for (int32_t k = 0; k < 64; k++) img_blit_key(glyph, screen, 0, 0, 4 * k - 7, 3 * k + 1, 16, 16);
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    });
    img_destroy(&glyph);
    img_destroy(&screen);
}
BENCHMARK(BM_img_blit_key_glyph);

void BM_imgfx_edges(benchmark::State& state)
{
    frame_op(state, [](Image* a, Image*) {
        Image* edges = imgfx_edges(a);
        benchmark::DoNotOptimize(edges->pixels);
        img_destroy(&edges);
    });
}
BENCHMARK(BM_imgfx_edges);

}  // namespace

BENCHMARK_MAIN();
