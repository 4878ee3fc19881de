/*
 * Draws the overlays on top of a scene's frame in work_image and holds the scroll text's state.
 * For the scroll text, demo_scroll_reset comes first and creates the scroller and its strip. In
 * each frame a wobble function then sets the strip's row, demo_scroll_show draws and copies the
 * strip, and demo_scroll_advance clears it and moves the text on. The other overlays stand alone
 * and take their timing, where they have any, from the global frame count.
 */
#include "driver/overlay.h"

#include <cstdlib>

#include "audio/sample.h"
#include "driver/demo.h"
#include "driver/scene.h"
#include "effects/raster.h"
#include "effects/sine.h"
#include "image/blit.h"
#include "platform/mouse.h"
#include "platform/xptr.h"
#include "vector/font.h"
#include "vector/lfont.h"
#include "vector/scroll.h"

Scroller* scroller = nullptr;
Image* scroll_strip = nullptr;
// In the order of the fields: phase, speed and amplitude of wobble a, then of b. demo_scroll_reset
// replaces both speeds, while the phases run on.
ScrollWobble scroll_wobble = {0, 11, 64, 200, 13, 32};

// The swelling discs (G) and the banner (R) are cells of the scroll font;
// runs of 1, 2 and 3 are stars, hearts and smileys.
#define G "\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x0F\x0E\x0D\x0C\x0B\x0A\x0A\x09"
#define R "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
#define SPACES8 "        "
#define SPACES40 SPACES8 SPACES8 SPACES8 SPACES8 SPACES8
#define STARS12 "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"
#define HEARTS12 "\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02\x02"
#define SMILEYS12 "\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03"

// The runs of 40 spaces at both ends put a blank stretch before the text and after it.
const char SCROLL_TEXT[] =
    SPACES40 G SPACES8
    "QUONDEMO 2026: WINTER EDITION" /* 29 */ "               " SMILEYS12 SPACES8
    "SHOWN LIVE AT THE X11 PIXEL PARTY '26" /* 37 */ "           " HEARTS12 SPACES8
    "THANKS FOR SEEING ONCE AGAIN   QUON   !         ALWAYS SOMETHING NEW." "         " G SPACES8
    "QUON DEMOSTRATIONS ARE HUMAN CREATIONS. QUON PROGRAMS AVOID A.I., N.N. AND A.L.. THE USER IS "
    "SAFE BY QUON PROGRAMS." "                 " STARS12 SPACES8
    "PRESS KEYS: 1: SCROLL 4: RASTERS 5: -1 F.P.S.  6: +1 F.P.S.  8: FRAMES PER SECOND (F.P.S.)  "
    "0: PAUSE MUSIC  ESC: EXIT  SPACE: NEXT PART  +: SCROLL FASTER  -: SCROLL SLOWER  F: FADE ON/OFF  "
    "B: BLURR ON/OFF  G: GLARE ON/OFF  P: PAUSE DEMO  W: CLEAR ON/OFF  Q: BACKGROUND COLOR"
    "          " G SPACES8 STARS12 SPACES8
    "GREETINGS TO EVERY CODER, PIXEL ARTIST AND MUSICIAN WHO STILL WRITES EACH PIXEL AND SAMPLE BY HAND!!!" /* 101 */
    "         " R SPACES8 HEARTS12 SPACES8
    "UNIVERSAL DECLARATION OF HUMAN RIGHTS, 1948-12-10, UNITED NATIONS OF EARTH: ARTICLE 1 - ALL HUMAN "
    "BEINGS ARE BORN FREE AND EQUAL IN DIGNITY AND RIGHTS. THEY ARE ENDOWED WITH REASON AND CONSCIENCE AND "
    "SHOULD ACT TOWARDS ONE ANOTHER IN A SPIRIT OF BROTHERHOOD."
    "         " G SPACES8
    "WEB: HTTPS://QUON.EXAMPLE.ORG  MAIL: CREW@QUON.EXAMPLE.ORG  (C) 2026 THE QUON CREW - FREE TO WATCH, "
    "COPY AND SHARE - WITH THIS LINE INTACT." /* 139 */
    "         " G SPACES8 R SPACES8 G SPACES40;

// sizeof counts the terminating zero byte, which is not part of the text.
const size_t SCROLL_TEXT_LENGTH = sizeof SCROLL_TEXT - 1;

#undef G
#undef R
#undef SPACES8
#undef SPACES40
#undef STARS12
#undef HEARTS12
#undef SMILEYS12

// Changes every 512 frames: hidden for frames 0 to 511, shown for 512 to 1023, then hidden again.
bool demo_title_visible() { return frame_clock && (frame_clock->frame_count & 0x200) != 0; }

void demo_draw_title()
{
    if (!demo_title_visible() || !title_font || !current_title || !current_title[0]) return;
    // Pen, mode and target are fields of the shared font, so all of them are set again before each
    // draw.
    title_font->pen_x = 0;
    title_font->pen_y = 0;
    title_font->mode = FONT_MODE_KEYED;
    title_font->target = work_image;
    font_draw_text(title_font, current_title);
}

void demo_draw_fps()
{
    if (!display_settings.fps_overlay || !line_font16 || !frame_clock) return;
    // No colour is set: the counter shows in whatever colour the font has.
    scene_place_wire_font(0, 0, 1, 1);
    // Only the low byte of the rate is passed on: 300 would show as 44, in hexadecimal.
    lfont_draw_hex8(line_font16, static_cast<uint32_t>(frame_clock->achieved_rate) & 0xFF);
    lfont_draw_line(line_font16, "fps");
    line_font16->pen->x = 128;
    line_font16->pen->y = 0;
    lfont_draw_hex32(line_font16, static_cast<uint32_t>(frame_clock->frame_count));
}

void demo_draw_group_word()
{
    if (!line_font16 || !frame_clock) return;
    // Taken modulo the table sizes first, so that the indices stay the
    // residues of the rule however long the demo runs.
    const int32_t hue = static_cast<int32_t>(frame_clock->frame_count % 1536);
    // Since 17 * 512 is a multiple of 512, the reduced count gives the same table index as the
    // full one and keeps the product small.
    const int32_t hop = static_cast<int32_t>(frame_clock->frame_count % 512);
    scene_place_wire_font(176, 0, 1, 1);
    for (int32_t k = 0; k < 4; k++) {
        // Each letter trails the one before it by 64 colours. The largest k gives hue + 0, so the
        // index can't go negative; a fifth letter would need a larger offset than 192.
        lfont_set_colour(line_font16, static_cast<uint32_t>(sample_get(rainbow_ramp, (hue + 192 - 64 * k) % 1536)));
        // A table value of 16384 lifts a letter 16 rows, from 240 to 224. Neighbouring letters are
        // 32 entries apart, so the movement runs through the word as a wave.
        line_font16->pen->y = 240 - (SINE_TABLE[(17 * hop + 96 - 32 * k) & 511] >> 10);
        lfont_draw_char(line_font16, DEMO_GROUP_WORD[k]);
    }
}

// Each call also moves the bars, so a second call in the same frame would double their speed.
void demo_draw_rasters()
{
    if (!raster_bars) return;
    raster_advance(raster_bars);
    raster_draw_rows(raster_bars, work_image);
}

// Resets the speed only; the bars go on from where they are.
void demo_reset_rasters()
{
    if (raster_bars) raster_bars->speed = -0x20000;
}

void demo_draw_pointer()
{
    xptr_poll(pointer);
    mouse_update(pointer_sprite);
    mouse_draw(pointer_sprite);
    xptr_drain(pointer);
}

// Creates the strip and the scroller once. Later calls keep them, along with the scroll speed
// chosen by key, and only set y to 0 and draw new wobble speeds.
void demo_scroll_reset()
{
    if (!scroller) {
        scroll_strip = img_new();
        img_resize(scroll_strip, 512, 32);
        scroller = scroll_new();
        scroll_set_text(scroller, SCROLL_TEXT, scroll_font, scroll_strip);
        if (scroller) scroller->speed = 5;
    }
    if (scroller) scroller->y = 0;
    // Speed a becomes 12 to 27 and speed b 8 to 23, each negated about half the time, so neither
    // wobble can stand still.
    scroll_wobble.speed_a = static_cast<int32_t>(random() % 16) + 12;
    scroll_wobble.speed_b = static_cast<int32_t>(random() % 16) + 8;
    if (random() & 1) scroll_wobble.speed_a = -scroll_wobble.speed_a;
    if (random() & 1) scroll_wobble.speed_b = -scroll_wobble.speed_b;
}

void demo_scroll_wobble_wide()
{
    ScrollWobble& w = scroll_wobble;
    // The mask also wraps a phase that runs backwards: 5 with speed -20 gives -15, which becomes
    // 1009.
    w.phase_a = (w.phase_a + w.speed_a) & 1023;
    w.phase_b = (w.phase_b + w.speed_b) & 1023;
    if (scroll_strip)
        scroll_strip->y = ((SINE_TABLE[w.phase_b] * w.amplitude_b + SINE_TABLE[w.phase_a] * w.amplitude_a) >> 15) + 128;
}

// Unlike the wide wobble, it takes the row from wobble a alone, though both phases move on. The
// strip swings around row 223, where its 32 rows end at 254; a table value of 16384 with amplitude
// 64 puts it at 191.
void demo_scroll_wobble_low()
{
    ScrollWobble& w = scroll_wobble;
    w.phase_a = (w.phase_a + w.speed_a) & 511;
    w.phase_b = (w.phase_b + w.speed_b) & 511;
    if (scroll_strip) scroll_strip->y = 223 - ((SINE_TABLE[w.phase_a] * w.amplitude_a) >> 15);
}

void demo_scroll_show()
{
    if (!scroller) return;
    scroll_draw(scroller);
    // Copies the left 256 of the strip's 512 columns to the row that the last wobble call stored
    // in y.
    img_blit_key(scroll_strip, work_image, 0, 0, 0, scroll_strip->y, 256, 32);
}

void demo_scroll_advance()
{
    if (!scroller) return;
    // Must come after demo_scroll_show, as it wipes the text just drawn. It leaves the strip black
    // for the next scroll_draw.
    img_fill(scroll_strip, 0x000000);
    scroll_step(scroller);
}
