// The two built-in fonts, stored as readable data (font8x8.cpp,
// stroked_font.cpp). Both cover the printable ASCII codes 32..126; other
// codes draw as nothing and take no room.
#pragma once

#include <cstdint>
#include <span>

namespace zelmor {

constexpr int font_first_code = 32;
constexpr int font_last_code = 126;
constexpr int font_glyph_count = font_last_code - font_first_code + 1;

// Whether code has a glyph in both fonts.
constexpr bool has_glyph(unsigned char code) { return code >= font_first_code && code <= font_last_code; }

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
constexpr int stroked_max_advance = 16;  // the widest glyph's

// One straight stroke of font 2 in design units, from (x0, y0) to (x1, y1);
// a dot has both ends on the same point.
struct StrokedSegment {
    std::int8_t x0, y0, x1, y1;
    constexpr bool operator==(const StrokedSegment&) const = default;
};

// The largest coordinate a path may hold; no glyph comes near it, and a
// longer number is refused before it could overflow.
constexpr int stroked_path_max_unit = 127;

// Reads one glyph's path, the one reader of font 2's data: polylines of
// "x,y" points, unsigned numbers up to stroked_path_max_unit, one space
// between points and ';' between polylines. Each two neighbouring points of
// a polyline make a segment, and a polyline of one point a dot; on_segment
// gets them in order. Returns -1 when the whole path reads, else the offset
// of the first character that does not (the segments before it were given
// already). An empty path is a glyph without strokes.
template <class OnSegment>
constexpr int read_stroked_path(const char* path, OnSegment&& on_segment) {
    const char* p = path;
    if (!*p) return -1;
    auto number = [&p](int& value) {
        if (*p < '0' || *p > '9') return false;
        value = 0;
        while (*p >= '0' && *p <= '9') {
            const int longer = value * 10 + (*p - '0');
            if (longer > stroked_path_max_unit) return false;
            value = longer;
            ++p;
        }
        return true;
    };
    bool in_polyline = false;  // a point of this polyline came before
    int px = 0, py = 0;
    for (;;) {
        int x = 0, y = 0;
        if (!number(x) || *p != ',') return static_cast<int>(p - path);
        ++p;
        if (!number(y)) return static_cast<int>(p - path);
        const auto x8 = static_cast<std::int8_t>(x), y8 = static_cast<std::int8_t>(y);
        if (in_polyline)
            on_segment(StrokedSegment{static_cast<std::int8_t>(px), static_cast<std::int8_t>(py), x8, y8});
        else if (*p == ';' || *p == '\0')
            on_segment(StrokedSegment{x8, y8, x8, y8});
        px = x;
        py = y;
        in_polyline = true;
        if (*p == '\0') return -1;
        if (*p == ';')
            in_polyline = false;
        else if (*p != ' ')
            return static_cast<int>(p - path);
        ++p;
    }
}

// The segments of code's glyph, read from its path when the program was
// built and held back to back in one fixed store (stroked_font.cpp); empty
// for a code outside 32..126 and for the space.
std::span<const StrokedSegment> stroked_segments(int code);

}  // namespace zelmor
