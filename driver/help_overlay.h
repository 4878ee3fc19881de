// HELP_OVERLAY: the key table over the running scene while `h` has it on,
// and the scene menu's panel (driver/scene_menu.h) while that is open.
//
// It is drawn on a copy of the picture about to be presented, never on the
// work image, so the scene, its trails and its fades go on exactly as they
// would without it. The lines come from KEY_COMMANDS (or the menu) in the
// small font, over a dark panel that keeps them readable on any background.
// The window's marks (driver/window_marks.h) go over both, on the same copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/img.h"

// Characters of one overlay line: a key's name column and its text fit here.
constexpr int32_t HELP_OVERLAY_COLUMNS = 30;

extern bool help_overlay_on;

void help_overlay_toggle();

// The picture to present: `frame` itself while the overlay, the menu and
// the marks are off; else a copy of it with the menu (or else the key table) laid
// over, owned by this module and valid until the next call.
const Image* help_overlay_apply(const Image* frame);

// Where the panel lies in a frame of the given size (for tests): the key
// table's, or one of `lines` lines.
struct HelpPanel {
    int32_t x, y, width, height;
};
HelpPanel help_overlay_panel(int32_t frame_width, int32_t frame_height);
HelpPanel help_overlay_panel_of(size_t lines, int32_t frame_width, int32_t frame_height);
// The top row of line i's text in a panel of `lines` lines; a marked line's
// bar starts one row above it.
int32_t help_overlay_line_y(size_t lines, size_t i, int32_t frame_height);

// A small tag: one line of `characters` characters on a dark rimmed
// panel (the window's marks, driver/window_marks.h); its size, and the tag
// drawn with its top-left corner at (x, y).
HelpPanel help_overlay_tag_size(int32_t characters);
void help_overlay_tag(Image* image, int32_t x, int32_t y, const char* text);

// What a panel shows: a title, then lines of a name column and a text
// that starts `text_column` characters in; the `marked` line (or none, -1)
// lies on a lit bar.
struct PanelLine {
    const char* name;
    const char* text;
};
struct PanelText {
    const char* title;
    PanelLine (*line)(size_t i);
    size_t count;
    int32_t text_column;
    int32_t marked;
};
