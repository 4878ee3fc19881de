// PRESENT: the display pipeline and the key handler that close every frame.
//
// demo_present turns work_image into the picture on screen (glare and blur
// on copies, then the window) and readies work_image for the next frame
// (clear, fade or keep), as display_settings say. demo_handle_keys obeys
// the key the keyboard delivered; demo_pause_loop runs while the demo is
// paused. The look a scene chooses is set through driver/scene.h.
#pragma once

#include "platform/xkbd.h"

void demo_present();
void demo_handle_keys(Keyboard* keyboard);
void demo_pause_loop();
