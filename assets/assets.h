// The compiled-in pictures and texts. Each file under assets/ is embedded by
// the build as the Asset asset_<file name without extension>; the bytes are
// followed by a NUL that `size` does not count, so texts can be read as C
// strings.
#pragma once

#include <cstddef>

struct Asset {
    const unsigned char* data;
    size_t size;
};

// 128 x 64 P4 start-up logo: the group word cut out of a plate (bit 1 lets
// the picture beneath show once the logo is inverted and added on).
extern const Asset asset_splash_logo;

// 16 x 16 wire font in the object text format: 256 glyph blocks in
// character-code order, white segments within 0..14.
extern const Asset asset_wire_font;

// 8 x 8 line font in the object text format: 256 glyph blocks, segments in
// 0xAACCEE within 0..7.
extern const Asset asset_line_font8;

// 128 x 128 P4 small font: 8 x 8 cells, code n in cell n, glyph bits 1.
extern const Asset asset_small_font;

// 128 x 256 P5 title font: 16 x 16 cells, eight to a row, codes 0..127;
// shaded letters on exact black.
extern const Asset asset_title_font;

// 512 x 288 P4 scroll font: 32 x 32 cells, sixteen to a row, codes 0..143.
// Shapes are bit 0 on bit 1: the program inverts the sheet and rims the
// shapes in blue. Cells 1-3 star, heart, smiley; 8-15 growing discs; 16-31
// one banner picture.
extern const Asset asset_scroll_font;

// 16 x 16 P6 pointer arrow; tip (the hot spot) at the top-left, black is
// transparent.
extern const Asset asset_pointer;

// 256 x 64 P5 logo, one letter of the group word per 64-pixel slice, grey on
// black.
extern const Asset asset_wobble_logo;

// 256 x 128 P6 colour logo of the group word on black, keyed over the balls.
extern const Asset asset_ball_texture;

// 8 x 256 P6 colour strip, one colour per row, a seamless loop.
extern const Asset asset_colour_strip;

// 87 clip-art line drawings in the object text format, white, within 0..15.
extern const Asset asset_clipart;
