// Months of running, headless: the frame count started just below each
// count at which a product of it would leave 32 bits (17 n, 11 n, 10 n,
// n + 192 and the count itself), every scene run across it, and every
// presented frame equal to the one the same scene shows with the count at
// the same residue. 3072 is a multiple of every period the rules take the
// count by (1536, 1024, 512, the title's 1024, the sort's 2).
//
// Each run is made in a child process forked from the same state, so that
// both runs of a pair start from the very same demo.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "platform/xkbd.h"
#include "support/headless.h"
#include "support/frames.h"

namespace {

constexpr int64_t RESIDUE_PERIOD = 3072;
constexpr int32_t COUNTED_FRAMES = 24;   // frames run from the start count on

// The hashes of every frame `scene` presents from `start` on, with the
// frame count set to `start` first; the scene is ended by the next-scene key
// after COUNTED_FRAMES counted frames. Empty when the child did not finish.
std::vector<uint64_t> frame_hashes_from(Frames (*scene)(), int64_t start)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        frame_clock->frame_count = start;
        srand(1);
        srandom(1);
        std::vector<uint64_t> hashes;
        hashes.reserve(4096);
        headless_frame_hook = [&](const Image* frame) {
            hashes.push_back(frame_hash(frame));
            if (frame_clock->frame_count == start + COUNTED_FRAMES - 1) xkbd_feed(' ');
        };
        headless_play(scene);
        const size_t bytes = hashes.size() * sizeof(uint64_t);
        const bool sent = write(channel[1], hashes.data(), bytes) == static_cast<ssize_t>(bytes);
        _exit(sent ? 0 : 3);
    }
    close(channel[1]);
    std::vector<uint64_t> hashes;
    uint64_t hash;
    while (read(channel[0], &hash, sizeof hash) == static_cast<ssize_t>(sizeof hash)) hashes.push_back(hash);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return hashes;
}

struct Scene {
    const char* name;
    Frames (*run)();
};

const Scene SCENES[] = {
    {"stars", scene_stars_light_8},   {"sort", scene_sort},         {"finite state", scene_finite_state},
    {"scroll", scene_scroll},         {"clouds", scene_clouds},     {"music mix show", scene_music_mix_show},
    {"aquarella", scene_aquarella},   {"height field", scene_height_field}, {"3d balls", scene_3d_balls},
};

void expect_same_frames_as_small_counts(const Scene& scene, int64_t start)
{
    const int64_t small = start % RESIDUE_PERIOD + RESIDUE_PERIOD;
    const std::vector<uint64_t> expected = frame_hashes_from(scene.run, small);
    const std::vector<uint64_t> got = frame_hashes_from(scene.run, start);
    ASSERT_FALSE(expected.empty()) << scene.name << " did not finish from count " << small;
    ASSERT_FALSE(got.empty()) << scene.name << " did not finish from count " << start;
    ASSERT_GE(got.size(), static_cast<size_t>(COUNTED_FRAMES)) << scene.name;
    ASSERT_EQ(got.size(), expected.size()) << scene.name << " from " << start;
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(got[i], expected[i]) << scene.name << " from count " << start << ": presented frame " << i;
}

}  // namespace

// Where a 32-bit product of the count would overflow: the raster scene's
// slices (17 n, 11 n), the group word (17 n + 96, n + 192) in the scenes that
// show it, the height field's colours (10 n and more).
TEST(LongRun, ScenesCrossTheCountsWhereProductsLeft32Bits)
{
    headless_demo_start();
    const struct {
        const char* scene;
        int64_t start;
    } cases[] = {
        {"scroll", 126322560},     {"scroll", 195225780},     {"sort", 126322560},
        {"sort", 2147483450},      {"clouds", 126322560},     {"aquarella", 2147483450},
        {"height field", 214748160}, {"height field", 214748360},
    };
    for (const auto& c : cases)
        for (const Scene& scene : SCENES)
            if (std::string(scene.name) == c.scene) expect_same_frames_as_small_counts(scene, c.start);
}

// Every scene across 2^31 and 2^32, where a 32-bit count itself would wrap.
TEST(LongRun, EverySceneCrossesTheCountsWhereA32BitCountWouldWrap)
{
    headless_demo_start();
    for (const Scene& scene : SCENES)
        for (int64_t start : {(int64_t{1} << 31) - 8, (int64_t{1} << 32) - 8})
            expect_same_frames_as_small_counts(scene, start);
}
