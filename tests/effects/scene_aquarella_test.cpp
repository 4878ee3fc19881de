/*
 * Plays the flood fill scene headless with fixed seeds and checks its length, titles and final
 * picture. One helper records a whole run as copied frames, and the others reduce frames to a
 * ground colour, a comparison of the middle rows or a share of rainbow colours. The first test
 * uses these to find when the fill ends, then checks the frames after it by the kind of picture.
 * The second test checks an early exit by key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "effects/rainbow.h"
#include "image/pnm.h"
#include "platform/xkbd.h"
#include "support/headless.h"

namespace {

// The hook appends to both vectors on each call, so frames[k] and titles[k] belong to the same
// presented frame. The clock's advance is kept apart so that it can be compared with the number of
// frames.
struct AquarellaRun {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::string> titles;
    int32_t counted = 0;
};

AquarellaRun run_aquarella(unsigned seed)
{
    headless_demo_start();
    AquarellaRun run;
    headless_frame_hook = [&](const Image* frame) {
        run.frames.emplace_back(frame->pixels, frame->pixels + img_pixel_count(frame));
        run.titles.emplace_back(current_title);
    };
    // Seeding comes after the headless start, so numbers drawn during the start cannot shift the
    // scene's sequence.
    srand(seed);
    srandom(seed);
    const int32_t before = frame_clock->frame_count;
    headless_play(scene_aquarella);
    run.counted = frame_clock->frame_count - before;
    // The hook refers to the local run, so it must be gone before this function returns.
    headless_frame_hook = nullptr;
    // Set QUON_AQUARELLA_FRAMES to a folder to look at every 50th frame.
    if (const char* dir = std::getenv("QUON_AQUARELLA_FRAMES")) {
        Image* image = img_new();
        // The copy below writes a full recorded frame, so the image must have the size of the
        // frames.
        img_resize(image, DEMO_WIDTH, DEMO_HEIGHT);
        for (size_t k = 0; k < run.frames.size(); k += 50) {
            std::copy(run.frames[k].begin(), run.frames[k].end(), image->pixels);
            img_save_ppm(image, (std::string(dir) + "/aq" + std::to_string(seed) + "_" + std::to_string(k) + ".ppm").c_str());
        }
        img_destroy(&image);
    }
    return run;
}

// The canvas colour: the commonest one of the first frame.
uint32_t ground_of(const std::vector<uint32_t>& frame)
{
    std::map<uint32_t, int> counts;
    for (uint32_t p : frame) counts[p]++;
    // The frame must not be empty, since the result is dereferenced. On a tie the lowest colour
    // value wins, because the map is ordered and max_element keeps the first maximum.
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// Rows clear of the title (top) and the group word (bottom right).
bool same_middle(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Compares rows 40 to 199, so both frames need at least 200 rows of DEMO_WIDTH pixels.
    return std::equal(a.begin() + 40 * DEMO_WIDTH, a.begin() + 200 * DEMO_WIDTH, b.begin() + 40 * DEMO_WIDTH);
}

// Returns the fraction, 0 to 1, of pixels in rows 40 to 199 whose exact colour occurs in the
// rainbow table. The divisor's 160 is the number of those rows and must change with the loop
// bounds.
double rainbow_share(const std::vector<uint32_t>& frame)
{
    static const std::vector<uint32_t> table(RAINBOW_TABLE.begin(), RAINBOW_TABLE.end());
    size_t hits = 0;
    for (size_t i = 40 * DEMO_WIDTH; i < 200 * DEMO_WIDTH; i++)
        hits += std::find(table.begin(), table.end(), frame[i]) != table.end();
    return static_cast<double>(hits) / (160.0 * DEMO_WIDTH);
}

}  // namespace

TEST(SceneAquarella, FillsEveryRegionThenHoldsThePictureForTheCountdown)
{
    bool saw_rainbow = false, saw_drift = false;
    // The seed picks the kind of picture, so seeds are tried until both kinds have turned up,
    // twelve at most.
    for (unsigned seed = 1; seed <= 12 && !(saw_rainbow && saw_drift); seed++) {
        AquarellaRun run = run_aquarella(seed);
        const int32_t presented = static_cast<int32_t>(run.frames.size());
        // Stops the test here if fewer than two frames came, because the code below reads the last
        // two.
        ASSERT_GT(presented, 1) << "seed " << seed;
        EXPECT_LE(presented, 1250) << "seed " << seed;
        EXPECT_EQ(run.counted, presented) << "seed " << seed;
        for (const std::string& title : run.titles) ASSERT_EQ(title, "FLOOD FILL\n AQUARELLA");
        EXPECT_STREQ(current_title, "");

        // The first frame whose canvas holds no pixel of the ground colour:
        // the fill ends in it or in the next frame, and 499 frames follow.
        const uint32_t ground = ground_of(run.frames[0]);
        // Holds a count of frames, not an index: if frames[99] is the first without the ground
        // colour, done is 100. It stays -1 when no frame qualifies.
        int32_t done = -1;
        for (int32_t k = 0; k < presented && done < 0; k++)
            if (std::find(run.frames[static_cast<size_t>(k)].begin(), run.frames[static_cast<size_t>(k)].end(),
                          ground) == run.frames[static_cast<size_t>(k)].end())
                done = k + 1;
        ASSERT_GT(done, 0) << "seed " << seed << ": the fill never finished";
        EXPECT_GT(done, 20) << "a fill frays over many frames";
        // With done at 100 the run must present 599 or 600 frames. The largest done whose hold
        // still fits is 751, where both bounds meet at 1250; from 752 on the cap decides the
        // length.
        if (done + 499 <= 1250) {
            EXPECT_GE(presented, done + 499) << "seed " << seed;
            EXPECT_LE(presented, std::min(1250, done + 500)) << "seed " << seed;
        } else {
            EXPECT_EQ(presented, 1250) << "seed " << seed;
        }

        const std::vector<uint32_t>& last = run.frames.back();
        const std::vector<uint32_t>& before_last = run.frames[run.frames.size() - 2];
        if (rainbow_share(last) > 0.99) {
            // Rainbow: the finished picture keeps cycling (unless its shift is 0).
            saw_rainbow = true;
            // Two equal last frames mean a shift of 0, so the count of changes is skipped, though
            // the seed still counts as a rainbow.
            if (!same_middle(last, before_last)) {
                int changed = 0;
                // The fill may end as late as frames[done], so the first pair compared is done + 1
                // with done + 2. For done 100 and 600 frames, k runs from 102 to 599, which gives
                // the 498 changes expected below.
                for (size_t k = static_cast<size_t>(done) + 2; k < run.frames.size(); k++)
                    changed += !same_middle(run.frames[k], run.frames[k - 1]);
                EXPECT_EQ(changed, presented - done - 2) << "seed " << seed;
            }
        } else {
            // Drift: the picture stands still once filled.
            saw_drift = true;
            EXPECT_LT(rainbow_share(last), 0.5) << "seed " << seed;
            // Starts one past frames[done], which may still receive the last of the fill.
            for (size_t k = static_cast<size_t>(done) + 1; k < run.frames.size(); k++)
                ASSERT_TRUE(same_middle(run.frames[k], last)) << "seed " << seed << " frame " << k;
        }
    }
    // Without these two checks, twelve seeds of one kind would pass and leave the other branch
    // untested.
    EXPECT_TRUE(saw_rainbow);
    EXPECT_TRUE(saw_drift);
}

TEST(SceneAquarella, SpaceEndsItAfterTheFirstFrame)
{
    headless_demo_start();
    int presented = 0;
    headless_frame_hook = [&](const Image*) { presented++; };
    const int32_t before = frame_clock->frame_count;
    // The key is queued before play, so the scene finds it in its first frame.
    xkbd_feed(' ');
    headless_play(scene_aquarella);
    headless_frame_hook = nullptr;
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(frame_clock->frame_count, before);   // that frame is not counted
    EXPECT_STREQ(current_title, "");
    // Read after the scene has returned, so these are the settings it leaves behind on an early
    // exit.
    EXPECT_EQ(display_settings.clear, 1);
    EXPECT_EQ(display_settings.fade, 0);
    EXPECT_EQ(display_settings.blur, 0);
    EXPECT_EQ(display_settings.glare, 0);
}
