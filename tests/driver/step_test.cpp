// The driver's step: one frame a call, whatever the keys ask, and nothing
// run from inside a key.
#include "driver/step.h"

#include <gtest/gtest.h>

#include <cstring>

#include "driver/demo.h"
#include "driver/requests.h"
#include "driver/schedule.h"
#include "support/headless.h"

// A scene stepped by hand with p, p and Escape fed on the way: no step shows
// more than one picture, the pause shows none, Escape's fade is 32 steps of
// one picture each, then the run is over with the scene's end step run.
TEST(Step, EveryStepShowsAtMostOneFrameThroughPauseAndEscape)
{
    EXPECT_TRUE(headless_in_fresh_start([] {
        int shown = 0;
        headless_frame_hook = [&](const Image*) { shown++; };
        step_begin(schedule_play(schedule_find("scroll", 6)));
        StepWait wait;
        int steps = 0, paused_steps = 0, after_escape = 0;
        for (; steps < 200; steps++) {
            if (steps == 5) xkbd_feed('p');
            if (steps == 9) xkbd_feed('p');
            if (steps == 12) xkbd_feed(27);   // read by this step's close
            const int before = shown;
            const bool was_paused = display_settings.demo_paused;
            const bool more = demo_step(&wait);
            // The step that pauses shows its frame, then the pause's mark over it.
            const bool pausing = !was_paused && display_settings.demo_paused;
            EXPECT_LE(shown - before, pausing ? 2 : 1) << "step " << steps;
            if (was_paused && display_settings.demo_paused) {
                paused_steps++;
                EXPECT_EQ(shown, before) << "a paused step showed a frame";
            }
            if (steps > 12) after_escape += shown - before;
            if (!more) break;
        }
        headless_frame_hook = nullptr;
        EXPECT_LT(steps, 200) << "the run did not end after Escape";
        EXPECT_GE(paused_steps, 3);
        EXPECT_EQ(after_escape, DEMO_FADE_OUT_FRAMES) << "Escape's fade, one frame a step";
        EXPECT_TRUE(run_stopping());
        EXPECT_STREQ(current_title, "") << "the scene ran its end step";
    }));
}
