// Long run, headless: whole passes of the schedule with every chance scene,
// under a seeded stream of key presses (every command but Escape; pause is
// always released again). It must come through every scene of every pass,
// and from the second pass on its resident memory must stay flat.
//
// QUON_SOAK_PASSES sets the number of passes (1 by default, as CI runs it);
// the memory check needs three or more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "platform/xkbd.h"
#include "support/headless.h"
#include "support/memory.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

int soak_passes()
{
    const char* text = std::getenv("QUON_SOAK_PASSES");
    const int passes = text ? std::atoi(text) : 1;
    return passes > 0 ? passes : 1;
}

// Heap bytes in use, where the allocator can tell (the sanitizer build).
long live_heap_kib()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return 0;
#endif
}

}  // namespace

TEST(Soak, PassesWithRandomKeysGoThroughEverySceneWithFlatMemory)
{
    headless_demo_start();
    const DisplaySettings saved_settings = display_settings;
    const int32_t saved_rate = frame_clock->target_rate;
    schedule_force_chances = true;

    // Space is rarer than the rest, so most scenes run long; 'p' comes as a
    // pair, so the pause loop finds its release as the very next press.
    const std::string keys = "+-014568bgfwqpp ";
    std::mt19937 stream(8);
    std::vector<std::string> titles;
    int presses = 0;
    headless_frame_hook = [&](const Image*) {
        const std::string title = current_title;
        if (!title.empty() && (titles.empty() || titles.back() != title)) titles.push_back(title);
        if (stream() % 40 != 0) return;
        const char key = keys[stream() % keys.size()];
        if (key == ' ' && stream() % 8 != 0) return;
        xkbd_feed(key);
        if (key == 'p') xkbd_feed('p');
        presses++;
    };

    const std::vector<std::string> pass_titles = {
        "STARS LIGHT 8", "SORT", "FINITE STATE", "SORT", "SCROLL", "SORT", "CLOUDS", "SORT",
        "MUSIC MIX SHOW", "FLOOD FILL\n AQUARELLA", "HEIGHT FIELD", "3D BALLS",
    };
    const int passes = soak_passes();
    std::vector<long> resident, heap;
    for (int pass = 0; pass < passes; pass++) {
        titles.clear();
        headless_step(schedule_run_pass());
        resident.push_back(resident_kib());
        heap.push_back(live_heap_kib());
        std::printf("pass %d: resident %ld KiB, heap in use %ld KiB, %d key presses so far\n", pass + 1,
                    resident.back(), heap.back(), presses);
        EXPECT_EQ(titles, pass_titles) << "pass " << pass + 1;
    }
    headless_frame_hook = nullptr;
    schedule_force_chances = false;
    display_settings = saved_settings;
    frame_clock->target_rate = saved_rate;
    EXPECT_GT(presses, 100);

    if (passes >= 3) {
        // Allocator caches settle during the first pass; after that nothing
        // may build up. A little slack for page-level noise.
        for (int pass = 2; pass < passes; pass++) {
            EXPECT_LE(resident[pass], resident[1] + 2048)
                << "resident memory grew from " << resident[1] << " KiB after pass 2 to " << resident[pass]
                << " KiB after pass " << pass + 1;
            // One screen image of slack: the aquarella's colour-cycling index
            // lives from its scene to the next one's set-up, and only when
            // that pass drew the rainbow variant.
            EXPECT_LE(heap[pass], heap[1] + 256 + 64) << "heap in use grew from " << heap[1] << " KiB after pass 2 to "
                                                << heap[pass] << " KiB after pass " << pass + 1;
        }
    }
}
