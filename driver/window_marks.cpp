/*
 * Holds what the window's marks show in one static record: the setters fill it, and the drawing
 * and the state number read it. The pause is not kept there but read from display_settings each
 * time. No timer ends the volume mark; its deadline is checked whenever a caller asks, so even a
 * query may switch it off.
 */
#include "driver/window_marks.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "driver/help_overlay.h"
#include "driver/scene.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Marks {
    bool volume_shown = false;
    int32_t gain_db = 0;
    bool muted = false;
    // Read only while volume_shown is set, so its starting value does not matter.
    Clock::time_point volume_until;
    bool saving = false;
    bool recording = false;
};

Marks marks;

constexpr int32_t EDGE = 3;   // from the frame's edge to a tag
const char* const PAUSED = "PAUSED";

bool volume_showing()
{
    if (marks.volume_shown && Clock::now() >= marks.volume_until) marks.volume_shown = false;
    return marks.volume_shown;
}

HelpPanel tag_size(const char* text) { return help_overlay_tag_size(static_cast<int32_t>(std::strlen(text))); }

}  // namespace

void window_marks_volume(int32_t gain_db, bool muted)
{
    marks.volume_shown = true;
    marks.gain_db = gain_db;
    marks.muted = muted;
    // Each call moves the deadline on, so repeated volume changes keep the mark up.
    marks.volume_until = Clock::now() + std::chrono::milliseconds(WINDOW_MARKS_VOLUME_MS);
}

void window_marks_saving(bool on) { marks.saving = on; }
void window_marks_recording(bool on) { marks.recording = on; }

bool window_marks_any()
{
    return display_settings.demo_paused || volume_showing() || marks.saving || marks.recording;
}

int32_t window_marks_state()
{
    const bool volume = volume_showing();
    // The level sits above the five flag bits: an unmuted +3 dB alone gives 8 + 67 * 32 = 2152.
    // Adding 64 keeps levels down to -64 from being negative when shifted. An expired volume adds
    // 0, so the number also changes when the mark goes out.
    return (display_settings.demo_paused ? 1 : 0) | (marks.saving ? 2 : 0) | (marks.recording ? 4 : 0) |
           (volume ? 8 | (marks.muted ? 16 : 0) | ((marks.gain_db + 64) << 5) : 0);
}

HelpPanel window_marks_pause_area()
{
    HelpPanel area = tag_size(PAUSED);
    area.x = EDGE;
    area.y = EDGE;
    return area;
}

void window_marks_volume_text(int32_t gain_db, bool muted, char* text, int32_t size)
{
    if (muted)
        std::snprintf(text, static_cast<size_t>(size), "MUTE");
    else
        std::snprintf(text, static_cast<size_t>(size), "VOLUME %+d DB", static_cast<int>(gain_db));
}

void window_marks_draw(Image* image)
{
    if (!img_usable(image)) return;
    const int32_t top = EDGE;
    if (display_settings.demo_paused) help_overlay_tag(image, EDGE, top, PAUSED);
    // Saving and recording share the right corner: saving says more.
    const char* writing = marks.saving ? "SAVING" : marks.recording ? "REC" : nullptr;
    if (writing) help_overlay_tag(image, image->width - EDGE - tag_size(writing).width, top, writing);
    if (volume_showing()) {
        char text[24];
        window_marks_volume_text(marks.gain_db, marks.muted, text, sizeof text);
        const HelpPanel size = tag_size(text);
        help_overlay_tag(image, (image->width - size.width) / 2, image->height - EDGE - size.height, text);
    }
}
