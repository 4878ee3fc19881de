// Test helper: the demo started headless (no X server) once per test process,
// with pacing switched off and every presented frame reported to the test.
#pragma once

#include <functional>

#include "image/img.h"

// Starts the demo headless on the first call; later calls do nothing.
void headless_demo_start();

// Called with every presented frame; replace it per test (null: ignore).
extern std::function<void(const Image*)> headless_frame_hook;
