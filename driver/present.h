// PRESENT: the display pipeline and the key handler that close every frame.
//
// demo_present turns work_image into the picture on screen (glare and blur
// on copies) and hands it to the frame road; demo_ready_work_image then
// readies work_image for the next frame (clear, fade or keep), as
// display_settings said when the picture was presented. The frame close
// readies it only after obeying its key, so the picture on screen is whole
// for the screenshot key, during a pause too. demo_handle_keys obeys the key
// the keyboard delivered (what it asks of the run goes to driver/requests.h,
// which the step obeys). The look a scene chooses is set through
// driver/scene.h.
#pragma once

#include "image/img.h"
#include "platform/xkbd.h"

void demo_present();
// Clears, fades or keeps work_image as the last demo_present found the
// settings; nothing when it was done already.
void demo_ready_work_image();
void demo_handle_keys(Keyboard* keyboard);
// What the overlay shows (the key table, the menu and its bar), to see
// whether a key changed it.
int32_t demo_overlay_state();
