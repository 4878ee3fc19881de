// HELP_OVERLAY: the key table over the running scene while `h` has it on.
//
// It is drawn on a copy of the picture about to be presented, never on the
// work image, so the scene, its trails and its fades go on exactly as they
// would without it. The lines come from KEY_COMMANDS in the small font, over
// a dark panel that keeps them readable on any background.
#pragma once

#include <cstdint>

#include "image/img.h"

// Characters of one overlay line: a key's name column and its text fit here.
constexpr int32_t HELP_OVERLAY_COLUMNS = 30;

extern bool help_overlay_on;

void help_overlay_toggle();

// The picture to present: `frame` itself while the overlay is off; else a
// copy of it with the key table laid over, owned by this module and valid
// until the next call.
const Image* help_overlay_apply(const Image* frame);

// Where the panel lies in a frame of the given size (for tests).
struct HelpPanel {
    int32_t x, y, width, height;
};
HelpPanel help_overlay_panel(int32_t frame_width, int32_t frame_height);
