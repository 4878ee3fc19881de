/*
 * Tests the sorting methods apart from the scene, then the scene itself. Methods are looked up by
 * label, so the cases don't depend on their numbering, and each pass works in place on an array of
 * plain integers. The pass tests need no demo start, while the scene test starts the demo and
 * watches the presented frames through the hook.
 */
#include "driver/scene_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "platform/xkbd.h"
#include "support/headless.h"

namespace {

// An unknown label records a failure without stopping the test, which then goes on with method 0.
int32_t method_named(const std::string& name)
{
    for (int32_t m = 0; m < SORT_METHOD_COUNT; m++)
        if (name == sort_method_label(m)) return m;
    ADD_FAILURE() << "no method " << name;
    return 0;
}

// Takes the values by copy, so the caller's array stays as it was and can be compared with the
// result.
std::vector<int32_t> one_pass(const std::string& name, std::vector<int32_t> values, int32_t pass = 0,
                              int32_t frame = 0)
{
    sort_run_pass(values.data(), static_cast<int32_t>(values.size()), method_named(name), pass, frame);
    return values;
}

}  // namespace

TEST(SortPass, KnownSmallArrays)
{
    // Each case is a single pass, not a full sort. With gap 2, {3, 1, 2, 0} compares 3 with 2 and
    // 1 with 0, swaps both pairs and gives {2, 0, 3, 1}. "Max. First" at pass 1 of four values has
    // h = 3 - 1 = 2: the 3 at index 0 changes places with the 1 at index 2, and the last value is
    // left alone.
    struct Case {
        const char* method;
        std::vector<int32_t> in;
        int32_t pass, frame;
        std::vector<int32_t> out;
    } cases[] = {
        {"Bubble", {3, 1, 2, 0}, 0, 0, {1, 2, 0, 3}},
        {"Butterfly Size 1", {3, 1, 2, 0}, 0, 0, {1, 2, 0, 3}},
        {"Butterfly Seg", {3, 1, 2, 0}, 0, 0, {1, 0, 3, 2}},
        {"Butterfly Dec", {3, 1, 2, 0}, 14, 0, {2, 0, 3, 1}},    // gap 16 - 14 = 2
        {"Butterfly Inc", {3, 1, 2, 0}, 17, 0, {2, 0, 3, 1}},    // gap 17 % 16 + 1 = 2
        {"Butterfly Even/Odd", {0, 2, 1, 3}, 0, 1, {0, 1, 2, 3}},  // odd frame: pairs from 1
        {"Butterfly Even/Odd", {0, 2, 1, 3}, 0, 2, {0, 2, 1, 3}},  // even frame: pairs from 0
        {"Random + Bubble", {3, 1, 2, 0}, 0, 2, {1, 2, 0, 3}},     // even frame: a bubble pass
        {"Bubble Bidir.", {3, 1, 2, 0}, 0, 0, {0, 1, 2, 3}},
        {"Biggest First", {1, 3, 2}, 0, 0, {1, 2, 3}},
        {"Biggest First", {3, 1, 2}, 0, 0, {2, 1, 3}},
        {"Max. First", {2, 3, 1, 0}, 0, 0, {2, 0, 1, 3}},
        {"Max. First", {3, 0, 1, 2}, 1, 0, {1, 0, 3, 2}},          // h = 2: the prefix A[0 .. 2]
        {"Min. First", {3, 2, 0, 1}, 1, 0, {3, 0, 2, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(one_pass(c.method, c.in, c.pass, c.frame), c.out) << c.method << " pass " << c.pass;
}

TEST(SortPass, LastPassesOfSelectionMethodsDoNothing)
{
    std::vector<int32_t> values(256);
    // Filling from the back gives 255 down to 0, an order in which any swap by the last pass would
    // show.
    std::iota(values.rbegin(), values.rend(), 0);
    EXPECT_EQ(one_pass("Max. First", values, 255), values);   // h = 0
    EXPECT_EQ(one_pass("Min. First", values, 255), values);   // l = 255
}

TEST(SortPass, EveryMethodPermutesAndTheSimpleOnesSortIn255Passes)
{
    // The fixed seed makes the shuffles repeatable, along with whatever a method itself draws from
    // random().
    srandom(4242);
    for (int32_t m = 0; m < SORT_METHOD_COUNT; m++) {
        std::vector<int32_t> values(256);
        std::iota(values.begin(), values.end(), 0);
        for (int k = 0; k < 1024; k++) std::swap(values[random() % 256], values[random() % 256]);
        // 255 passes are enough for 256 values: each bubble or selection pass puts at least one
        // more value in its final place, and the last one left has no other place to go. Even
        // frame numbers matter to "Random + Bubble", which makes a bubble pass on them.
        for (int32_t pass = 0; pass < 255; pass++)
            sort_run_pass(values.data(), 256, m, pass, 2 * pass);   // even frames throughout
        // Sorts a copy, because the order the method left is still needed for the is_sorted check
        // below.
        std::vector<int32_t> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int32_t> identity(256);
        std::iota(identity.begin(), identity.end(), 0);
        EXPECT_EQ(sorted, identity) << sort_method_label(m) << " lost or duplicated values";
        const std::string name = sort_method_label(m);
        // The other methods are only required to keep the set of values, not to finish within
        // these passes.
        if (name == "Bubble" || name == "Butterfly Size 1" || name == "Random + Bubble" || name == "Max. First" ||
            name == "Min. First") {
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << name;
        }
    }
}

TEST(SceneSort, RunsItsFramesThenFadesToWhite)
{
    headless_demo_start();
    std::vector<std::string> frames;
    bool last_white = false;
    int presented = 0;
    headless_frame_hook = [&](const Image* frame) {
        presented++;
        // Overwritten on every presentation, so after the run it tells whether the final frame was
        // white throughout.
        last_white = std::all_of(frame->pixels, frame->pixels + img_pixel_count(frame),
                                 [](uint32_t p) { return p == 0xFFFFFF; });
    };
    const int32_t count_before = frame_clock->frame_count;
    headless_play(scene_sort);
    // The 128 frames of the fade are presented but, as the next check shows, not counted by the
    // frame clock.
    EXPECT_EQ(presented, 250 + 128);
    EXPECT_EQ(frame_clock->frame_count, count_before + 250);
    EXPECT_TRUE(last_white);
    EXPECT_STREQ(current_title, "");

    // Space ends it after its first frame, and the fade still runs.
    presented = 0;
    xkbd_feed(' ');
    headless_play(scene_sort);
    // The hook holds references to this test's locals and must be gone before they are.
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 1 + 128);
    EXPECT_TRUE(last_white);
}
