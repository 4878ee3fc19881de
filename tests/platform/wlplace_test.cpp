// Where the frame goes in a Wayland window: buffer, block and offset for
// window sizes, output scales and zooms; pointer positions into frame pixels.
#include "platform/wlplace.h"

#include <gtest/gtest.h>

namespace {

// One window and the placement expected for it. Window sizes are in logical units; the buffer
// sizes, x and y are in buffer pixels.
struct LayoutCase {
    const char* what;
    int32_t window_width, window_height;
    int32_t scale;   // 120ths
    // True sizes the buffer by the exact scale; false uses only the whole part of scale / 120, so
    // 150 counts as 1.
    bool fractional;
    // block is the side in buffer pixels of one frame pixel; x and y are the border left of and
    // above the centred frame.
    int32_t buffer_width, buffer_height, buffer_scale, block, x, y;
};

// The rows fit one calculation. For 800 x 600 at scale 1, the smaller of 800 / 256 and 600 / 256
// rounds down to block 2, the frame covers 512 x 512, and the borders are (800 - 512) / 2 = 144
// and (600 - 512) / 2 = 44.
const LayoutCase LAYOUTS[] = {
    {"zoom 1 at scale 1", 256, 256, 120, false, 256, 256, 1, 1, 0, 0},
    {"zoom 2 at scale 1", 512, 512, 120, false, 512, 512, 1, 2, 0, 0},
    {"zoom 1 at output scale 2", 256, 256, 240, false, 512, 512, 2, 2, 0, 0},
    {"zoom 3 at output scale 2", 768, 768, 240, false, 1536, 1536, 2, 6, 0, 0},
    {"fullscreen 800 x 600", 800, 600, 120, false, 800, 600, 1, 2, 144, 44},
    {"fullscreen 800 x 600 at output scale 2", 400, 300, 240, false, 800, 600, 2, 2, 144, 44},
    {"maximised, wider than high", 1000, 300, 120, false, 1000, 300, 1, 1, 372, 22},
    {"125 % without fractional-scale: the integer part", 256, 256, 150, false, 256, 256, 1, 1, 0, 0},
    {"zoom 1 at 125 %", 256, 256, 150, true, 320, 320, 1, 1, 32, 32},
    {"zoom 2 at 125 %", 512, 512, 150, true, 640, 640, 1, 2, 64, 64},
    {"zoom 2 at 150 %", 512, 512, 180, true, 768, 768, 1, 3, 0, 0},
    {"zoom 1 at 150 %", 256, 256, 180, true, 384, 384, 1, 1, 64, 64},
    {"a 4K output at scale 3: the block stops at 8", 1280, 720, 360, false, 3840, 2160, 3, 8, 896, 56},
    {"shrunk below the frame: the buffer still holds it", 200, 200, 120, false, 256, 256, 1, 1, 0, 0},
    {"shrunk below the frame at scale 2", 100, 300, 240, false, 256, 600, 2, 1, 0, 172},
};

TEST(WlPlace, LayoutTable)
{
    for (const LayoutCase& c : LAYOUTS) {
        const WlPlacement p = wlplace_layout(c.window_width, c.window_height, c.scale, c.fractional, 256, 256);
        EXPECT_EQ(p.buffer_width, c.buffer_width) << c.what;
        EXPECT_EQ(p.buffer_height, c.buffer_height) << c.what;
        // With fractional scaling this stays 1 even at 150 %, because the viewport does the
        // scaling instead.
        EXPECT_EQ(p.buffer_scale, c.buffer_scale) << c.what;
        EXPECT_EQ(p.viewport, c.fractional) << c.what;
        EXPECT_EQ(p.block, c.block) << c.what;
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
        // The frame lies inside the buffer whatever the case.
        EXPECT_LE(p.x + 256 * p.block, p.buffer_width) << c.what;
        EXPECT_LE(p.y + 256 * p.block, p.buffer_height) << c.what;
    }
}

// A pointer position in logical window units, which may have a fraction, and the frame pixel it
// falls on.
struct PointerCase {
    const char* what;
    int32_t window_width, window_height, scale;
    bool fractional;
    double x, y;
    int32_t frame_x, frame_y;
};

// Positions are scaled to buffer pixels, moved by the border, divided by the block and rounded
// down: 143.5 - 144 = -0.5, over block 2 is -0.25, which gives -1, where truncation would give 0.
// Results are not clamped: 230.4 * 1.25 - 32 = 256, one past the last pixel.
const PointerCase POINTERS[] = {
    {"zoom 2: halved", 512, 512, 120, false, 101.0, 61.5, 50, 30},
    {"fullscreen: the frame's corner", 800, 600, 120, false, 144.0, 44.0, 0, 0},
    {"fullscreen: the border's last pixel is -1", 800, 600, 120, false, 143.5, 43.9, -1, -1},
    {"fullscreen: the frame's last pixel", 800, 600, 120, false, 655.9, 555.9, 255, 255},
    {"output scale 2: logical positions doubled first", 400, 300, 240, false, 72.0, 22.0, 0, 0},
    {"output scale 2: the middle", 400, 300, 240, false, 200.0, 150.0, 128, 128},
    {"125 %: the frame's corner", 256, 256, 150, true, 25.6, 25.6, 0, 0},
    {"125 %: past the frame's right edge", 256, 256, 150, true, 230.4, 100.0, 256, 93},
};

TEST(WlPlace, PointerToFramePixel)
{
    for (const PointerCase& c : POINTERS) {
        const WlPlacement p = wlplace_layout(c.window_width, c.window_height, c.scale, c.fractional, 256, 256);
        int32_t x = 0, y = 0;
        // The window size goes in beside the placement. At 125 % buffer_scale is 1, and only
        // buffer width over window width, 320 / 256, gives the 1.25.
        wlplace_to_frame(p, c.window_width, c.window_height, c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.frame_x) << c.what;
        EXPECT_EQ(y, c.frame_y) << c.what;
    }
}

}  // namespace
