// MOUSE: the pointer sprite drawn into the frame.
//
// Keeps a copy of the pointer state and draws the sprite at the pointer for
// `timeout` frames after the last movement, keyed (black is transparent).
#pragma once

#include <cstdint>

#include "base/diag.h"
#include "image/img.h"
#include "platform/xptr.h"

struct PointerSprite {
    Pointer state;       // the pointer as seen at the last update
    Pointer* source;     // where the state is copied from
    Image* sprite;       // the picture; black pixels are transparent
    Image* target;       // where it is drawn
    int32_t timeout;     // frames of visibility after the last movement, 100
    int32_t countdown;   // frames of visibility left
};

extern Diagnostics mouse_diagnostics;   // "MOUSE error"

PointerSprite* mouse_new();              // needs the display to be open
void mouse_update(PointerSprite* sprite);
void mouse_draw(PointerSprite* sprite);

void mouse_copy(const PointerSprite* source, PointerSprite* destination);
bool mouse_equal(const PointerSprite* a, const PointerSprite* b);
void mouse_free(PointerSprite** sprite);
const char* mouse_name(const PointerSprite* sprite);
