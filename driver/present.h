// PRESENT: the display pipeline and the key handler that close every frame.
//
// demo_present turns work_image into the picture on screen (glare and blur
// on copies, then the window through demo_show) and readies work_image for
// the next frame (clear, fade or keep), as display_settings say. demo_handle_keys obeys
// the key the keyboard delivered; demo_pause_loop runs while the demo is
// paused. The look a scene chooses is set through driver/scene.h.
#pragma once

#include "image/img.h"
#include "platform/xkbd.h"

void demo_present();
// Presents one picture as it is, with the help overlay over it while that is on.
void demo_show(const Image* picture);
void demo_handle_keys(Keyboard* keyboard);
void demo_pause_loop();
