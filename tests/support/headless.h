// Test helper: the demo started headless (no X server) once per test process,
// with pacing switched off and every presented frame reported to the test.
#pragma once

#include <functional>

#include "driver/frames.h"
#include "image/img.h"

// Starts the demo headless on the first call; later calls do nothing.
void headless_demo_start();

// Steps one scene of the scene table to its end, as the schedule plays it
// (its loop as long as the table says), waiting as a native host does.
void headless_play(Frames (*scene)());
// Steps any run (a pass of the schedule, say) to its end.
void headless_step(Frames run);
// Steps a loop of `frames` frames that draws nothing: the frame's close
// (presentation, music, key, pause) as every scene has it.
void headless_loop(int32_t frames);

// Called with every presented frame; replace it per test (null: ignore).
extern std::function<void(const Image*)> headless_frame_hook;

// Runs `checks` in a child process that has just made the start-up again,
// so that they see the demo as start-up leaves it, whatever the tests before
// them did in this process. True when the child came through without a
// failed assertion (its failures are printed as usual).
bool headless_in_fresh_start(const std::function<void()>& checks);

// Runs the one test `name` (Suite.Test) again in a new process of this test
// program, for a test that needs the whole process to itself; true when it
// passed there.
bool headless_rerun_alone(const char* name);

// For a test that needs the process to itself (it opens the X display in
// this process, or needs the start-up untouched): true when this process
// runs that one test; otherwise it runs the test again alone, counts that
// run's outcome as this test's, and returns false.
bool test_has_process_to_itself();
