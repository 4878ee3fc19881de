// SORT: the sort visualiser's passes, exposed for the tests: sixteen
// in-place methods, each one pass per frame, comparing with < only and only
// exchanging values. The scene itself is reached through its entry point.
#pragma once

#include <cstdint>

constexpr int32_t SORT_METHOD_COUNT = 16;
// The frames of the fade to white that ends the scene.
constexpr int32_t SORT_FADE_FRAMES = 128;

// The name shown for a method (0 ... 15).
const char* sort_method_label(int32_t method);

// One pass of `method` over values[0 .. n-1]; `pass` is the number of passes
// made before this one and `frame` the global frame count. Random choices
// draw from libc's random().
void sort_run_pass(int32_t* values, int32_t n, int32_t method, int32_t pass, int64_t frame);
