// MUSIC MIX SHOW: the scene's two views and their drawing records, exposed
// for the tests. The scene itself is reached through its entry point.
#pragma once

#include "image/img.h"

struct SamDraw;
struct SampleFile;

// Kept between runs, made on the first.
extern Image* loop_view;      // the whole loop, with the play position marked
extern Image* window_view;    // the 256 elements from the play position on
extern SamDraw* loop_draw;
extern SamDraw* window_draw;
extern SampleFile* loop_source;
extern SampleFile* window_source;
