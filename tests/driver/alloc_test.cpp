// Heap allocations per frame, headless, for every scene: a frame may only
// allocate what is known to allocate, listed below; anything else is a fault
// (and at 50 frames a second, a leak or a stutter in the making).
//
// Counting: in the sanitizer build the allocator's own hooks see every
// malloc, calloc, realloc and operator new; elsewhere this binary stands in
// for malloc itself over glibc's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "audio/music.h"
#include "driver/demo.h"
#include "driver/schedule.h"
#include "support/headless.h"

namespace {
std::atomic<long> allocations{0};
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void count_malloc(const volatile void*, size_t) { allocations.fetch_add(1, std::memory_order_relaxed); }
void ignore_free(const volatile void*) {}
void install_counter() { __sanitizer_install_malloc_and_free_hooks(count_malloc, ignore_free); }
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
namespace {
void install_counter() {}
}  // namespace
#endif

namespace {

// What one scene allocated, frame by frame (between one presentation and
// the next), split by whether the music changed its pattern in that frame.
// What one scene allocated in each of its counted frames (from one
// presentation to the next), and whether the music changed its pattern then.
struct FrameCount {
    long allocations;
    bool pattern_change;
};
struct SceneCount {
    std::vector<FrameCount> per_frame;
};

SceneCount count_scene(Frames (*scene)())
{
    SceneCount result;
    result.per_frame.reserve(4096);   // so the hook itself allocates nothing
    long last = allocations.load();
    int32_t last_step = music ? music->step : 0;
    int32_t last_frame = frame_clock->frame_count;
    headless_frame_hook = [&](const Image*) {
        const long now = allocations.load();
        const int32_t step = music ? music->step : 0;
        // The music ticks once a frame; the pattern changes when its step
        // reaches a multiple of the period.
        bool changed = false;
        if (music && music->period > 0)
            for (int32_t s = last_step + 1; s <= step; s++) changed = changed || s % music->period == 0;
        // Only a counted frame lies between two presentations: fade-outs
        // and the scene's setup after them count none.
        if (frame_clock->frame_count == last_frame + 1 && result.per_frame.size() < result.per_frame.capacity())
            result.per_frame.push_back({now - last, changed});
        last = now;
        last_step = step;
        last_frame = frame_clock->frame_count;
    };
    headless_play(scene);
    headless_frame_hook = nullptr;
    return result;
}

// "frames x allocations" for every count seen, for the record.
std::string describe(const SceneCount& count, bool pattern_change)
{
    std::map<long, int> seen;
    for (const FrameCount& f : count.per_frame)
        if (f.pattern_change == pattern_change) seen[f.allocations]++;
    std::string text;
    for (const auto& [n, frames] : seen) text += std::to_string(frames) + " x " + std::to_string(n) + "  ";
    return text;
}

}  // namespace

// The known allocations of a frame:
// - a scene's first frame makes what is made on first use: the star field's
//   two glow scratch images, the flood fill's two fronts;
// - a pattern change (every 100 frames) builds the new pattern with its
//   temporaries (sample_rotate's copy, sound_fade_out's buffer);
// - the music mix show makes its normalised copy of the loop on first use;
// - the aquarella's fill fronts double their storage up to the largest wave,
//   and its colour cycling makes its index image once (a record and pixels);
// - the sort's fade to white is a coroutine of its own, its frame made as it
//   starts, just after the loop's last frame.
// Nothing else: every other frame of every scene allocates nothing.
constexpr long FIRST_FRAME_LIMIT = 8;
constexpr long PATTERN_CHANGE_LIMIT = 16;

TEST(Allocations, FramesAllocateOnlyWhatIsKnown)
{
    headless_demo_start();
    install_counter();
    // A warm-up scene, uncounted: the sound queue's storage grows once to
    // the four loops it holds, whichever scene comes first.
    count_scene(scene_sort);
    const struct {
        const char* name;
        Frames (*run)();
        long per_frame;   // every frame's known allocations
        long growth;      // known allocations beyond those, over the whole run
    } scenes[] = {
        {"stars light 8", scene_stars_light_8, 0, 0},
        {"sort", scene_sort, 0, 1},
        {"finite state", scene_finite_state, 0, 0},
        {"scroll", scene_scroll, 0, 0},
        {"clouds", scene_clouds, 0, 0},
        {"music mix show", scene_music_mix_show, 0, 0},
        // Two fronts doubling to at most 64 K points each, and the index image.
        {"aquarella", scene_aquarella, 0, 2 * 2 * 16 + 2},
        {"height field", scene_height_field, 0, 0},
        {"3d balls", scene_3d_balls, 0, 0},
    };
    for (const auto& scene : scenes) {
        const SceneCount count = count_scene(scene.run);
        std::printf("%-15s %5zu frames; plain: %s; pattern changes: %s\n", scene.name, count.per_frame.size(),
                    describe(count, false).c_str(), describe(count, true).c_str());
        ASSERT_GT(count.per_frame.size(), 100u) << scene.name;
        EXPECT_LE(count.per_frame[0].allocations, scene.per_frame + FIRST_FRAME_LIMIT + PATTERN_CHANGE_LIMIT)
            << scene.name << ": first frame";
        long beyond = 0;
        for (size_t i = 1; i < count.per_frame.size(); i++) {
            const FrameCount& f = count.per_frame[i];
            const long extra = f.allocations - scene.per_frame;
            EXPECT_GE(extra, 0) << scene.name << ": frame " << i + 1 << " allocated only " << f.allocations;
            if (f.pattern_change)
                EXPECT_LE(extra, PATTERN_CHANGE_LIMIT) << scene.name << ": pattern change at frame " << i + 1;
            else
                beyond += extra;
        }
        EXPECT_LE(beyond, scene.growth) << scene.name << ": frames allocated beyond the known ones";
    }
}
