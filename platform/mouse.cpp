/*
 * Shows a pointer picture for a limited number of frames after the pointer last moved. The caller
 * fills in the source, picture and target after creation; each update then copies the state
 * through the source and runs the countdown that drawing tests. Updating before drawing gives the
 * frame the current position.
 */
#include "platform/mouse.h"

#include <cstdlib>

#include "image/blit.h"
#include "platform/xdpy_backend.h"

Diagnostics mouse_diagnostics = {"MOUSE error", false};

static void mouse_error() { diag_report(mouse_diagnostics); }

PointerSprite* mouse_new()
{
    if (!xdpy_is_open()) {
        mouse_error();
        return nullptr;
    }
    // Zeroed memory means a countdown of 0, so nothing is drawn until an update sees a position
    // other than the stored one, at first (0, 0).
    PointerSprite* sprite = static_cast<PointerSprite*>(std::calloc(1, sizeof(PointerSprite)));
    if (!sprite) {
        mouse_error();
        return nullptr;
    }
    sprite->timeout = 100;
    return sprite;
}

void mouse_update(PointerSprite* sprite)
{
    if (!sprite || !sprite->source) {
        mouse_error();
        return;
    }
    // Counting down before the movement test leaves a moving frame the full timeout: 100 at the
    // movement, 1 after 99 still updates, hidden at the next.
    if (sprite->countdown > 0) sprite->countdown -= 1;
    // Must compare before the copy below overwrites the old position. A button change alone does
    // not restart the countdown.
    if (sprite->state.x != sprite->source->x || sprite->state.y != sprite->source->y)
        sprite->countdown = sprite->timeout;
    sprite->state = *sprite->source;
}

void mouse_draw(PointerSprite* sprite)
{
    if (!sprite) {
        mouse_error();
        return;
    }
    if (sprite->countdown <= 0 || !sprite->sprite) return;
    img_blit_key(sprite->sprite, sprite->target, 0, 0, sprite->state.x, sprite->state.y,
                 sprite->sprite->width, sprite->sprite->height);
}

void mouse_copy(const PointerSprite* source, PointerSprite* destination)
{
    if (!source || !destination) {
        mouse_error();
        return;
    }
    *destination = *source;
}

bool mouse_equal(const PointerSprite* a, const PointerSprite* b)
{
    if (!a || !b) {
        mouse_error();
        return false;
    }
    return a->state.x == b->state.x && a->state.y == b->state.y && a->state.buttons == b->state.buttons &&
           a->source == b->source && a->sprite == b->sprite && a->target == b->target &&
           a->timeout == b->timeout && a->countdown == b->countdown;
}

void mouse_free(PointerSprite** sprite)
{
    if (!sprite || !*sprite) {
        mouse_error();
        return;
    }
    // Frees the record alone; the source, picture and target it points to are left untouched.
    std::free(*sprite);
    *sprite = nullptr;
}

const char* mouse_name(const PointerSprite* sprite)
{
    if (!sprite) mouse_error();
    return "";
}
