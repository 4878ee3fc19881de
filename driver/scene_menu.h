// SCENE_MENU: the list of scenes over the running one while `m` has it
// open; the scene chosen there plays next (driver/schedule.h).
//
// Drawn by the help overlay's panel, on the presented picture only. While
// it is open the menu takes the keys 1 to 9 (the scene of that number),
// the cursor keys up and down (move the bar), Return (the scene under the
// bar) and Escape (closes it); every other key does what it always does,
// `m` among them, which closes it again.
#pragma once

#include <cstdint>

#include "driver/help_overlay.h"
#include "platform/xkbd.h"

extern bool scene_menu_open;

// Opens the menu with the bar on the running scene, or closes it.
void scene_menu_toggle();

// Obeys a key while the menu is open; false for a key the menu leaves to
// the key table (and for every key while it is closed).
bool scene_menu_take_key(Key key);

// The menu's panel: one line a scene, numbered, with its name and title.
PanelText scene_menu_text();
