/*
 * Checks when and where the pointer overlay paints, by reading pixels back from a small off-screen
 * target. The fixture ties a pointer, a 4 x 4 sprite and a 32 x 32 target together; a test moves
 * the pointer by writing its fields, then runs whole frames, each of which clears the target,
 * updates and draws.
 */
#include "platform/mouse.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace {

struct SpriteFixture {
    Pointer pointer{};
    Image* sprite = img_new();
    Image* target = img_new();
    PointerSprite* mouse = nullptr;

    SpriteFixture()
    {
        headless_demo_start();   // the sprite needs the display open
        img_resize(sprite, 4, 4);
        img_fill(sprite, 0x00FF00);
        img_put_pixel(sprite, 0, 0, 0);   // transparent corner
        img_resize(target, 32, 32);
        mouse = mouse_new();
        mouse->source = &pointer;
        mouse->sprite = sprite;
        mouse->target = target;
    }
    ~SpriteFixture()
    {
        mouse_free(&mouse);
        img_destroy(&sprite);
        img_destroy(&target);
    }
    // One frame of the overlay: update, then draw on a cleared target.
    bool frame_shows_sprite()
    {
        img_fill(target, 0);
        mouse_update(mouse);
        mouse_draw(mouse);
        // Probes one pixel in from the corner, because sprite pixel (0, 0) is black and would look
        // the same as the cleared target.
        return img_get_pixel(target, pointer.x + 1, pointer.y + 1) == 0x00FF00;
    }
};

}  // namespace

TEST(Mouse, NoSpriteBeforeTheFirstMovement)
{
    SpriteFixture f;
    EXPECT_EQ(f.mouse->timeout, 100);
    EXPECT_FALSE(f.frame_shows_sprite());
}

TEST(Mouse, ShownForExactly100FramesAfterTheLastMovement)
{
    SpriteFixture f;
    f.pointer.x = 10;
    f.pointer.y = 12;
    int shown = 0;
    for (int frame = 0; frame < 150; frame++) shown += f.frame_shows_sprite();
    EXPECT_EQ(shown, 100);
    EXPECT_EQ(img_get_pixel(f.target, 10, 12), 0u) << "black sprite pixels are transparent";
    f.pointer.x = 11;   // moving again shows it again
    EXPECT_TRUE(f.frame_shows_sprite());
}

TEST(Mouse, ClippedAtTheTargetsEdges)
{
    SpriteFixture f;
    f.pointer.x = 30;
    f.pointer.y = 30;
    f.frame_shows_sprite();
    // The sprite would span 30 to 33 on both axes, so only columns and rows 30 and 31 fit; (31,
    // 31) takes sprite pixel (1, 1).
    EXPECT_EQ(img_get_pixel(f.target, 31, 31), 0x00FF00u);
}
