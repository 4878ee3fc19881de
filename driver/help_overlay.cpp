/*
 * Lays text panels over a copy of a frame: help_overlay_apply copies the frame, darkens a centred
 * box, writes the title and lines, and has the window's marks drawn last. The box and its text
 * rows are computed from the same line pitch, so they must change together. Text goes through the
 * shared small_font, which is borrowed and put back; while it is null, panels are drawn without
 * text.
 */
#include "driver/help_overlay.h"

#include <algorithm>
#include <cstring>

#include "driver/demo.h"
#include "driver/keys.h"
#include "driver/scene_menu.h"
#include "driver/window_marks.h"
#include "image/draw.h"
#include "vector/font.h"

bool help_overlay_on = false;

namespace {

constexpr int32_t CELL = 8;       // the small font's cells
constexpr int32_t PADDING = 6;
constexpr int32_t TITLE_GAP = 6;
constexpr uint32_t BORDER = 0x108020;
constexpr uint32_t MARK = 0x084010;   // the bar under a marked line, below the text's green
const char* const TITLE = "KEYS";

Image* overlay_image = nullptr;

// Ten pixels a line while they fit, down to the font's own eight.
int32_t line_pitch(size_t lines, int32_t frame_height)
{
    // What is left for lines after the rim, padding, title and gap: 320 rows leave 292, so 30
    // lines get a pitch of 9. At 200 rows the clamp holds the pitch at 8 and the panel grows
    // taller than the frame. Counting at least one line avoids a division by zero.
    const int32_t room = frame_height - 2 - 2 * PADDING - CELL - TITLE_GAP;
    return std::clamp(room / std::max(static_cast<int32_t>(lines), 1), CELL, CELL + 2);
}

// Darkens the panel to an eighth and rims it, so that the green text
// stands out on white, on colour and on black alike.
void draw_panel(Image* image, const HelpPanel& panel)
{
    // Clipped to the image, since a panel may be larger than the frame or start at a negative
    // position.
    const int32_t x1 = std::min(panel.x + panel.width, image->width);
    const int32_t y1 = std::min(panel.y + panel.height, image->height);
    for (int32_t y = std::max(panel.y, 0); y < y1; y++)
        for (int32_t x = std::max(panel.x, 0); x < x1; x++) {
            uint32_t& p = image->pixels[static_cast<size_t>(y) * static_cast<size_t>(image->width) +
                                        static_cast<size_t>(x)];
            const bool rim = x == panel.x || y == panel.y || x == x1 - 1 || y == y1 - 1;
            // The shift moves each channel's low bits into the channel below; the mask removes
            // them. White 0xFFFFFF becomes 0x1F1F1F.
            p = rim ? BORDER : (p >> 3) & 0x1F1F1F;
        }
}

void draw_line(Font* font, int32_t x, int32_t y, const char* text)
{
    font->pen_x = x;
    font->pen_y = y;
    font_draw_line(font, text);
}

constexpr int32_t TAG_PADDING = 2;

// The small font keyed onto `image`, one line at a time; the scenes keep
// using the font as they left it.
struct FontOnto {
    // Copies the whole font before changing it, so the pen moved by draw_line is restored too.
    // small_font must not be null here.
    explicit FontOnto(Image* image) : saved(*small_font)
    {
        small_font->target = image;
        small_font->mode = FONT_MODE_KEYED;
    }
    ~FontOnto() { *small_font = saved; }
    const Font saved;
};

void draw_text(Image* image, const HelpPanel& panel, const PanelText& text)
{
    if (!small_font) return;
    const FontOnto onto(image);
    const int32_t left = panel.x + PADDING;
    // Centred by character count: "KEYS" is 32 pixels wide in a 252 pixel panel, so it starts 110
    // in.
    draw_line(small_font, panel.x + (panel.width - CELL * static_cast<int32_t>(std::strlen(text.title))) / 2,
              panel.y + PADDING, text.title);
    const int32_t text_x = left + CELL * text.text_column;
    for (size_t i = 0; i < text.count; i++) {
        const int32_t y = help_overlay_line_y(text.count, i, image->height);
        // Drawn before the text so that the letters lie on it, and inset by one pixel each side to
        // spare the rim. A mark of -1 matches no line.
        if (static_cast<int32_t>(i) == text.marked)
            img_fill_rect(image, panel.x + 1, y - 1, panel.width - 2, CELL + 1, MARK);
        const PanelLine line = text.line(i);
        draw_line(small_font, left, y, line.name);
        draw_line(small_font, text_x, y, line.text);
    }
}

PanelText key_table()
{
    auto line = [](size_t i) { return PanelLine{KEY_COMMANDS[i].name, KEY_COMMANDS[i].does}; };
    // The texts start one column after the widest name: "Escape" has 6 characters, so column 7, 56
    // pixels in.
    return {TITLE, line, KEY_COMMAND_COUNT, static_cast<int32_t>(keys_name_width()) + 1, -1};
}

}  // namespace

void help_overlay_toggle() { help_overlay_on = !help_overlay_on; }

HelpPanel help_overlay_panel_of(size_t lines, int32_t frame_width, int32_t frame_height)
{
    HelpPanel panel;
    panel.width = CELL * HELP_OVERLAY_COLUMNS + 2 * PADDING;
    // The same sum places the lines in help_overlay_line_y: the first text row is 20 below the
    // panel's top.
    panel.height = 2 * PADDING + CELL + TITLE_GAP + line_pitch(lines, frame_height) * static_cast<int32_t>(lines);
    panel.x = (frame_width - panel.width) / 2;
    panel.y = (frame_height - panel.height) / 2;
    return panel;
}

int32_t help_overlay_line_y(size_t lines, size_t i, int32_t frame_height)
{
    // Only the panel's y is used, so the width passed does not affect the result.
    const HelpPanel panel = help_overlay_panel_of(lines, DEMO_WIDTH, frame_height);
    return panel.y + PADDING + CELL + TITLE_GAP + line_pitch(lines, frame_height) * static_cast<int32_t>(i);
}

HelpPanel help_overlay_panel(int32_t frame_width, int32_t frame_height)
{
    return help_overlay_panel_of(KEY_COMMAND_COUNT, frame_width, frame_height);
}

HelpPanel help_overlay_tag_size(int32_t characters)
{
    // One rim pixel and two of padding lie on each side of the text: 3 characters give 30 by 13.
    return {0, 0, CELL * characters + 2 * TAG_PADDING + 2, CELL + 2 * TAG_PADDING + 1};
}

void help_overlay_tag(Image* image, int32_t x, int32_t y, const char* text)
{
    HelpPanel panel = help_overlay_tag_size(static_cast<int32_t>(std::strlen(text)));
    panel.x = x;
    panel.y = y;
    draw_panel(image, panel);
    if (!small_font) return;
    const FontOnto onto(image);
    draw_line(small_font, x + 1 + TAG_PADDING, y + 1 + TAG_PADDING, text);
}

const Image* help_overlay_apply(const Image* frame)
{
    const bool panel_on = help_overlay_on || scene_menu_open;
    // With nothing to show, or an unusable frame, the caller gets its own pointer back and no copy
    // is made.
    if ((!panel_on && !window_marks_any()) || !img_usable(frame)) return frame;
    // Made on first need and kept for later calls; if that fails, the frame is presented without
    // an overlay.
    if (!overlay_image) overlay_image = img_new();
    if (!overlay_image) return frame;
    if (overlay_image->width != frame->width || overlay_image->height != frame->height)
        img_resize(overlay_image, frame->width, frame->height);
    // Copied afresh on each call, which also wipes the panel and marks drawn the time before.
    img_copy(frame, overlay_image);
    overlay_image->x = frame->x;
    overlay_image->y = frame->y;
    if (panel_on) {
        // One panel at a time: the menu, while it is open, over the key table.
        const PanelText text = scene_menu_open ? scene_menu_text() : key_table();
        const HelpPanel panel = help_overlay_panel_of(text.count, frame->width, frame->height);
        draw_panel(overlay_image, panel);
        draw_text(overlay_image, panel, text);
    }
    window_marks_draw(overlay_image);
    return overlay_image;
}
