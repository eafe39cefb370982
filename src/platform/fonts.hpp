// The two built-in fonts, stored as readable data (font8x8.cpp,
// stroked_font.cpp). Both cover the printable ASCII codes 32..126; other
// codes draw as nothing and take no room.
#pragma once

#include <cstdint>

constexpr int font_first_code = 32;
constexpr int font_last_code = 126;
constexpr int font_glyph_count = font_last_code - font_first_code + 1;

// Font 0: 8 x 8 bitmap. Each glyph is eight rows of eight characters,
// '#' for a set dot and '.' for a clear one, top row first.
extern const char* const font8x8_glyphs[font_glyph_count][8];

// True when the dot at column x, row y (0..7) of code's glyph is set.
bool font8x8_bit(int code, int x, int y);

// Font 2: the small stroked font. Coordinates are in design units: the
// top of capitals at y 0, the baseline at y 12, the x-height at y 4 and
// descenders down to y 16; x from 0 at the glyph's left edge. At size n a
// unit is n / 8 pixels, so capitals stand 9 pixels at size 6 and 12 at 8.
struct StrokedGlyph {
    int advance;       // design units from this glyph's left edge to the next one's
    const char* path;  // polylines "x,y x,y ...", separated by ';' (empty: no strokes)
};
extern const StrokedGlyph stroked_glyphs[font_glyph_count];

// Design-unit metrics of font 2.
constexpr int stroked_cap_height = 12;
constexpr int stroked_descent = 4;
constexpr int stroked_units_per_size = 8;
