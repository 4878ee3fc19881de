// WINDOW_MARKS: the small marks in the window's corners that say what the
// picture cannot: the demo is paused, the volume just set, a clip being
// saved or a recording of what follows running.
//
// They go on the window's picture only, after the help overlay
// (driver/help_overlay.h lays them), never on the frames that screenshots,
// recordings and saved clips take. Each mark is one line of the small font
// on a dark rimmed tag.
//
// Leaves out: what sets the volume or saves a clip (driver/keys.cpp,
// driver/moment.h); it only shows what they said.
#pragma once

#include <cstdint>

#include "driver/help_overlay.h"
#include "image/img.h"

// The volume mark stays this long after the last volume key.
constexpr int32_t WINDOW_MARKS_VOLUME_MS = 2000;

// The level in whole dB and the mute switch, shown for a while from now.
void window_marks_volume(int32_t gain_db, bool muted);
// A clip being written (until its encoder is done), and a recording of
// what follows running.
void window_marks_saving(bool on);
void window_marks_recording(bool on);

// Whether any mark is to be drawn now, and a number that changes when
// what they show changes (the paused step shows the picture again then).
bool window_marks_any();
int32_t window_marks_state();

// Draws the marks on `image`, the window's copy of the picture.
void window_marks_draw(Image* image);

// Where the pause's mark lies on the picture (for tests).
HelpPanel window_marks_pause_area();

// The volume mark's words for a level: "VOLUME +3 DB", "MUTE".
void window_marks_volume_text(int32_t gain_db, bool muted, char* text, int32_t size);
