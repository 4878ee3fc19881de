// Every scene, run headless after a fresh start with fixed seeds, hashed
// frame by frame: a change of one pixel in any drawing path fails here. The
// hashes were recorded from the plain per-pixel code before the fast paths
// existed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "driver/demo.h"
#include "driver/schedule.h"
#include "support/headless.h"

TEST(FrameHashes, EveryScenesFramesStayAsRecorded)
{
    // The hashes hold from a fresh start only: after other tests, run again alone.
    if (work_image) {
        EXPECT_TRUE(headless_rerun_alone("FrameHashes.EveryScenesFramesStayAsRecorded"));
        return;
    }
    headless_demo_start();
    uint64_t hash = 0;
    int32_t frames = 0;
    headless_frame_hook = [&](const Image* frame) {
        for (size_t i = 0; i < img_pixel_count(frame); i++) hash = (hash ^ frame->pixels[i]) * 1099511628211ull;
        frames++;
    };
    struct Case {
        const char* name;
        Frames (*scene)();
        int32_t frames;
        uint64_t hash;
    };
    // In schedule order: each scene starts from the state the previous one left.
    const Case cases[] = {
        {"stars", scene_stars_light_8, 407, 0x8b511152544e3630ull},
        {"sort", scene_sort, 378, 0x3ad25f450fd97d75ull},
        {"finite state", scene_finite_state, 2500, 0xbb0016e95559f2f5ull},
        {"scroll", scene_scroll, 1500, 0xc03e67153b2ecf62ull},
        {"clouds", scene_clouds, 1282, 0xf19b3fefac1d3f19ull},
        {"music mix show", scene_music_mix_show, 1500, 0xb69a3b223be1b99aull},
        {"aquarella", scene_aquarella, 679, 0x86d2ecf438f4263bull},
        {"height field", scene_height_field, 533, 0x04522b375dc51d44ull},
        {"3d balls", scene_3d_balls, 750, 0xacee48a11ca8e2ecull},
    };
    for (const Case& c : cases) {
        srand(1);
        srandom(1);
        hash = 1469598103934665603ull;   // FNV-1a offset basis
        frames = 0;
        headless_play(c.scene);
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(hash, c.hash) << c.name;
    }
    headless_frame_hook = nullptr;
}
