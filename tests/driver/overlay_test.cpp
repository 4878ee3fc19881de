/*
 * The demo's overlays are drawn into the shared work image, or stepped through the shared
 * scroller, and then checked by pixels and positions. Each test first brings the demo up headless,
 * except the one that reads only the constant scroll text. The frame count, title, key and speed
 * are globals that the drawing code reads, so a test sets them just before the call and clears the
 * image before looking for lit pixels.
 */
#include "driver/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "driver/demo.h"
#include "driver/present.h"
#include "vector/scroll.h"
#include "support/headless.h"

namespace {

// True when a pixel in the rectangle is not 0. x1 and y1 are outside it, so neighbouring areas can
// share an edge without overlapping. It means something only on an image filled with 0 beforehand.
bool any_lit(const Image* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++)
            if (img_get_pixel(image, x, y) != 0) return true;
    return false;
}

}  // namespace

TEST(Overlay, ScrollTextHoldsItsFixedLinesInLayout)
{
    // Built with the stated length, so a NUL inside would be kept here and show up as a shorter
    // strlen below.
    const std::string text(SCROLL_TEXT, SCROLL_TEXT_LENGTH);
    EXPECT_EQ(SCROLL_TEXT_LENGTH, 1475u);
    EXPECT_EQ(std::strlen(SCROLL_TEXT), SCROLL_TEXT_LENGTH) << "no NUL inside the text";
    // Sixteen control bytes, climbing from 8 to 15 and falling back to 9, which must follow
    // directly on the 40 leading blanks.
    const std::string swell = "\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x0F\x0E\x0D\x0C\x0B\x0A\x0A\x09";
    EXPECT_EQ(text.substr(0, 40), std::string(40, ' '));
    EXPECT_EQ(text.substr(40, 16), swell);
    EXPECT_EQ(text.substr(text.size() - 40), std::string(40, ' '));
    for (const char* line :
         {"THANKS FOR SEEING ONCE AGAIN   QUON   !         ALWAYS SOMETHING NEW.         ",
          "QUON DEMOSTRATIONS ARE HUMAN CREATIONS. QUON PROGRAMS AVOID A.I., N.N. AND A.L.. THE USER IS SAFE BY "
          "QUON PROGRAMS.                 \x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01",
          "PRESS KEYS: 1: SCROLL 4: RASTERS 5: -1 F.P.S.  6: +1 F.P.S.  8: FRAMES PER SECOND (F.P.S.)  0: PAUSE "
          "MUSIC  ESC: EXIT  SPACE: NEXT PART  +: SCROLL FASTER  -: SCROLL SLOWER  F: FADE ON/OFF  B: BLURR ON/OFF  "
          "G: GLARE ON/OFF  P: PAUSE DEMO  W: CLEAR ON/OFF  Q: BACKGROUND COLOR          ",
          "ARTICLE 1 - ALL HUMAN BEINGS ARE BORN FREE AND EQUAL IN DIGNITY AND RIGHTS."})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Control bytes belong to the text, so only 0 and values from 128 up are refused. As unsigned
    // char, a high byte reads as 128 or more and not as a negative number.
    for (unsigned char ch : text) EXPECT_TRUE(ch >= 1 && ch < 128) << int(ch);
}

// The counts lie on both sides of each change: 511 is the last hidden frame, 512 to 1023 show the
// title, 1024 hides it again, and 1536 (1024 + 512) shows it once more. The predicate and the
// drawn pixels are checked separately, so the two can't drift apart.
TEST(Overlay, TitleShowsInTheUpperHalfOfEach1024Frames)
{
    headless_demo_start();
    const char* saved = current_title;
    current_title = "SORT";
    struct Case {
        int32_t count;
        bool visible;
    } cases[] = {{511, false}, {512, true}, {1023, true}, {1024, false}, {1536, true}};
    for (const Case& c : cases) {
        frame_clock->frame_count = c.count;
        img_fill(work_image, 0);
        demo_draw_title();
        EXPECT_EQ(demo_title_visible(), c.visible) << c.count;
        // The four letters of SORT in cells of 16 pixels take 64 by 16.
        EXPECT_EQ(any_lit(work_image, 0, 0, 64, 16), c.visible) << c.count;
    }
    // The title is a global that outlives the test. The checks above don't end the test when they
    // fail, so this line is still reached.
    current_title = saved;
}

TEST(Overlay, TwoLineTitleStartsItsSecondLineAtTheLeftEdge)
{
    headless_demo_start();
    const char* saved = current_title;
    current_title = "FLOOD FILL\n AQUARELLA";
    // The first count at which a title is shown; in the lower half nothing would be drawn.
    frame_clock->frame_count = 512;
    img_fill(work_image, 0);
    demo_draw_title();
    EXPECT_TRUE(any_lit(work_image, 0, 0, 16, 16)) << "F in the first cell";
    EXPECT_FALSE(any_lit(work_image, 0, 16, 16, 32)) << "the leading space of the second line";
    EXPECT_TRUE(any_lit(work_image, 16, 16, 32, 32)) << "A in the second cell of the second line";
    current_title = saved;
}

TEST(Overlay, ScrollSpeedKeysClampAt16)
{
    headless_demo_start();
    demo_scroll_reset();
    ASSERT_NE(scroller, nullptr);
    scroller->speed = 5;
    // If a press changes the speed by one, 11 presses reach 16 from 5 and the other 9 push against
    // the limit. Going down, 32 of the 40 lead from 16 to -16.
    for (int i = 0; i < 20; i++) {
        keyboard->key = key_of_text('+');
        demo_handle_keys(keyboard);
    }
    EXPECT_EQ(scroller->speed, 16);
    const int32_t offset = scroller->offset;
    demo_scroll_advance();
    // The offset wraps at 32: from 20, a step of 16 gives 36 and so 4.
    EXPECT_EQ(scroller->offset, (offset + 16) % 32);
    for (int i = 0; i < 40; i++) {
        keyboard->key = key_of_text('-');
        demo_handle_keys(keyboard);
    }
    EXPECT_EQ(scroller->speed, -16);
    scroller->speed = 5;
}

TEST(Overlay, WobblesKeepTheStripInItsRows)
{
    headless_demo_start();
    demo_scroll_reset();
    // Starting values outside the picture, so the first position measured replaces them.
    int32_t low_min = 999, low_max = -999, wide_min = 999, wide_max = -999;
    for (int i = 0; i < 4096; i++) {
        demo_scroll_wobble_low();
        // Both wobbles write the same y, so it has to be read before the other one is called.
        low_min = std::min(low_min, scroll_strip->y);
        low_max = std::max(low_max, scroll_strip->y);
        demo_scroll_wobble_wide();
        wide_min = std::min(wide_min, scroll_strip->y);
        wide_max = std::max(wide_max, scroll_strip->y);
    }
    EXPECT_GE(low_min, 160);
    EXPECT_LE(low_max, 223);
    EXPECT_GE(wide_min, 32);
    EXPECT_LE(wide_max, 223);
}

TEST(Overlay, GroupWordHopsBetweenRows209And240)
{
    headless_demo_start();
    for (int32_t n : {0, 100, 333, 777}) {
        frame_clock->frame_count = n;
        img_fill(work_image, 0);
        demo_draw_group_word();
        // This and the next check leave only the lower right corner, 80 pixels wide and 47 high,
        // where the last one wants something lit. Without that one, a word not drawn at all would
        // pass.
        EXPECT_FALSE(any_lit(work_image, 0, 0, 176, 256)) << "nothing left of x = 176";
        EXPECT_FALSE(any_lit(work_image, 176, 0, 256, 209)) << "nothing above row 209";
        EXPECT_TRUE(any_lit(work_image, 176, 209, 256, 256));
    }
}
