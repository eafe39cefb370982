// Font 2: the small stroked font, one glyph per printable ASCII code.
//
// Units as in fonts.hpp: capitals from y 0 to the baseline at y 12, the
// lower-case body from y 4, descenders to y 16. Every advance is a multiple
// of 4 units, so at size 6 (3/4 pixel a unit, the size of the questions)
// each glyph starts on a whole pixel and looks the same wherever it stands.
// Points keep to the units 4k, 4k + 1 and 4k + 3, which land on three
// distinct pixels at size 6 (4k + 2 would share a pixel with 4k + 3), so no
// two strokes of a glyph merge there; 4k + 3 rather than 4k + 2 keeps the
// two sides of round letters mirrored at sizes 7 and 8.
#include "fonts.hpp"

#include <iterator>

namespace zelmor {

constexpr StrokedGlyph stroked_glyphs[font_glyph_count] = {
    /* 32 ' ' */ {4, ""},
    /* 33 '!' */ {4, "0,0 0,8;0,12"},
    /* 34 '"' */ {8, "0,0 0,3;3,0 3,3"},
    /* 35 '#' */ {12, "1,1 1,11;5,1 5,11;0,4 7,4;0,8 7,8"},
    /* 36 '$' */ {12, "7,3 5,1 1,1 0,3 0,4 1,5 5,5 7,7 7,9 5,11 1,11 0,9;4,0 4,12"},
    /* 37 '%' */ {12, "0,0 1,0 1,1 0,1 0,0;7,0 0,12;5,11 7,11 7,12 5,12 5,11"},
    /* 38 '&' */ {12, "8,12 1,5 1,1 3,0 4,0 5,1 5,3 0,8 0,11 1,12 4,12 7,9"},
    /* 39 "'" */ {4, "0,0 0,3"},
    /* 40 '(' */ {8, "4,0 3,1 1,4 1,9 3,12 4,13"},
    /* 41 ')' */ {8, "1,0 3,1 4,4 4,9 3,12 1,13"},
    /* 42 '*' */ {8, "3,1 3,7;0,3 5,5;0,5 5,3"},
    /* 43 '+' */ {8, "3,5 3,11;0,8 5,8"},
    /* 44 ',' */ {4, "1,11 1,12 0,13"},
    /* 45 '-' */ {8, "0,8 4,8"},
    /* 46 '.' */ {4, "0,12"},
    /* 47 '/' */ {8, "5,0 0,12"},
    /* 48 '0' */ {12, "1,0 5,0 7,1 7,11 5,12 1,12 0,11 0,1 1,0"},
    /* 49 '1' */ {12, "1,3 4,0 4,12;1,12 7,12"},
    /* 50 '2' */ {12, "0,1 1,0 5,0 7,1 7,4 0,11 0,12 7,12"},
    /* 51 '3' */ {12, "0,1 1,0 5,0 7,1 7,4 5,5 3,5;5,5 7,7 7,11 5,12 1,12 0,11"},
    /* 52 '4' */ {12, "5,12 5,0 0,8 7,8"},
    /* 53 '5' */ {12, "7,0 0,0 0,5 5,5 7,7 7,11 5,12 1,12 0,11"},
    /* 54 '6' */ {12, "5,0 3,0 0,3 0,11 1,12 5,12 7,11 7,7 5,5 0,5"},
    /* 55 '7' */ {12, "0,0 7,0 7,1 3,9 3,12"},
    /* 56 '8' */ {12, "1,0 5,0 7,1 7,4 5,5 1,5 0,4 0,1 1,0;1,5 0,7 0,11 1,12 5,12 7,11 7,7 5,5"},
    /* 57 '9' */ {12, "1,12 4,12 7,9 7,1 5,0 1,0 0,1 0,5 1,7 7,7"},
    /* 58 ':' */ {4, "0,5;0,12"},
    /* 59 ';' */ {4, "1,5;1,11 1,12 0,13"},
    /* 60 '<' */ {8, "5,4 0,8 5,12"},
    /* 61 '=' */ {8, "0,7 5,7;0,9 5,9"},
    /* 62 '>' */ {8, "0,4 5,8 0,12"},
    /* 63 '?' */ {12, "0,1 1,0 5,0 7,1 7,4 4,7 4,8;4,12"},
    /* 64 '@' */ {16, "8,12 1,12 0,11 0,1 1,0 9,0 11,1 11,8 9,9 8,9 8,4 4,4 3,5 3,8 4,9 8,9"},
    /* 65 'A' */ {12, "0,12 0,4 4,0 8,4 8,12;0,7 8,7"},
    /* 66 'B' */ {12, "0,12 0,0 7,0 8,1 8,4 7,5 0,5;7,5 8,7 8,11 7,12 0,12"},
    /* 67 'C' */ {12, "8,3 5,0 3,0 0,3 0,9 3,12 5,12 8,9"},
    /* 68 'D' */ {12, "0,0 5,0 8,3 8,9 5,12 0,12 0,0"},
    /* 69 'E' */ {12, "8,0 0,0 0,12 8,12;0,5 5,5"},
    /* 70 'F' */ {8, "5,0 0,0 0,12;0,5 4,5"},
    /* 71 'G' */ {12, "8,3 5,0 3,0 0,3 0,9 3,12 5,12 8,9 8,7 4,7"},
    /* 72 'H' */ {12, "0,0 0,12;8,0 8,12;0,5 8,5"},
    /* 73 'I' */ {8, "1,0 4,0;3,0 3,12;1,12 4,12"},
    /* 74 'J' */ {12, "7,0 7,11 5,12 1,12 0,11"},
    /* 75 'K' */ {12, "0,0 0,12;8,0 1,7;3,7 8,12"},
    /* 76 'L' */ {8, "0,0 0,12 5,12"},
    /* 77 'M' */ {16, "0,12 0,0 5,5 7,5 12,0 12,12"},
    /* 78 'N' */ {12, "0,12 0,0 8,12 8,0"},
    /* 79 'O' */ {12, "3,0 5,0 8,3 8,9 5,12 3,12 0,9 0,3 3,0"},
    /* 80 'P' */ {12, "0,12 0,0 7,0 8,1 8,5 7,7 0,7"},
    /* 81 'Q' */ {12, "3,0 5,0 8,3 8,9 5,12 3,12 0,9 0,3 3,0;5,9 9,13"},
    /* 82 'R' */ {12, "0,12 0,0 7,0 8,1 8,5 7,7 0,7;4,7 8,11 8,12"},
    /* 83 'S' */ {12, "8,1 7,0 1,0 0,1 0,4 1,5 7,5 8,7 8,11 7,12 1,12 0,11"},
    /* 84 'T' */ {12, "0,0 8,0;4,0 4,12"},
    /* 85 'U' */ {12, "0,0 0,11 1,12 7,12 8,11 8,0"},
    /* 86 'V' */ {12, "0,0 0,4 4,12 8,4 8,0"},
    /* 87 'W' */ {16, "0,0 0,12 5,7 7,7 12,12 12,0"},
    /* 88 'X' */ {12, "0,0 0,1 8,11 8,12;8,0 8,1 0,11 0,12"},
    /* 89 'Y' */ {12, "0,0 0,1 4,5 8,1 8,0;4,5 4,12"},
    /* 90 'Z' */ {12, "0,0 8,0 8,1 0,11 0,12 8,12"},
    /* 91 '[' */ {4, "1,0 0,0 0,13 1,13"},
    /* 92 backslash */ {8, "0,0 5,12"},
    /* 93 ']' */ {4, "0,0 1,0 1,13 0,13"},
    /* 94 '^' */ {8, "0,3 3,0 5,3"},
    /* 95 '_' */ {12, "0,15 8,15"},
    /* 96 '`' */ {8, "0,0 3,3"},
    /* 97 'a' */ {8, "1,4 4,4 5,5 5,12;5,8 1,8 0,9 0,11 1,12 4,12 5,11"},
    /* 98 'b' */ {8, "0,0 0,12;0,5 1,4 4,4 5,5 5,11 4,12 0,12"},
    /* 99 'c' */ {8, "5,5 4,4 1,4 0,5 0,11 1,12 4,12 5,11"},
    /* 100 'd' */ {8, "5,0 5,12;5,5 4,4 1,4 0,5 0,11 1,12 5,12"},
    /* 101 'e' */ {8, "0,8 5,8 5,5 4,4 1,4 0,5 0,11 1,12 5,12"},
    /* 102 'f' */ {8, "1,12 1,1 3,0 5,0;0,4 4,4"},
    /* 103 'g' */ {8, "5,4 5,15 4,16 1,16 0,15;5,5 4,4 1,4 0,5 0,11 1,12 5,12"},
    /* 104 'h' */ {8, "0,0 0,12;0,5 1,4 4,4 5,5 5,12"},
    /* 105 'i' */ {4, "0,1;0,4 0,12"},
    /* 106 'j' */ {4, "1,1;1,4 1,15 0,16"},
    /* 107 'k' */ {8, "0,0 0,12;5,4 1,8 5,12"},
    /* 108 'l' */ {4, "0,0 0,11 1,12"},
    /* 109 'm' */ {12, "0,4 0,12;0,5 1,4 3,4 4,5 4,12;4,5 5,4 7,4 8,5 8,12"},
    /* 110 'n' */ {8, "0,4 0,12;0,5 1,4 4,4 5,5 5,12"},
    /* 111 'o' */ {8, "1,4 4,4 5,5 5,11 4,12 1,12 0,11 0,5 1,4"},
    /* 112 'p' */ {8, "0,4 0,16;0,5 1,4 4,4 5,5 5,11 4,12 0,12"},
    /* 113 'q' */ {8, "5,4 5,16;5,5 4,4 1,4 0,5 0,11 1,12 5,12"},
    /* 114 'r' */ {8, "0,4 0,12;0,7 3,4 5,4"},
    /* 115 's' */ {8, "5,4 1,4 0,5 0,7 1,8 4,8 5,9 5,11 4,12 0,12"},
    /* 116 't' */ {8, "1,1 1,11 3,12 4,12;0,4 4,4"},
    /* 117 'u' */ {8, "0,4 0,11 1,12 4,12 5,11;5,4 5,12"},
    /* 118 'v' */ {8, "0,4 0,7 3,12 5,7 5,4"},
    /* 119 'w' */ {12, "0,4 0,11 1,12 3,12 4,11 5,12 7,12 8,11 8,4;4,7 4,11"},
    /* 120 'x' */ {8, "0,4 0,5 5,11 5,12;5,4 5,5 0,11 0,12"},
    /* 121 'y' */ {8, "0,4 0,11 1,12 5,12;5,4 5,15 4,16 0,16"},
    /* 122 'z' */ {8, "0,4 5,4 5,5 0,11 0,12 5,12"},
    /* 123 '{' */ {8, "4,0 3,0 1,1 1,5 0,7 1,8 1,12 3,13 4,13"},
    /* 124 '|' */ {4, "0,0 0,15"},
    /* 125 '}' */ {8, "0,0 1,0 3,1 3,5 4,7 3,8 3,12 1,13 0,13"},
    /* 126 '~' */ {12, "0,8 1,7 3,7 5,9 7,9 8,8"},
};

namespace {

// True when every advance is at most stroked_max_advance, and every path
// reads and each of its points lies inside its glyph's box (0 <= x <=
// advance, 0 <= y <= the descent line).
constexpr bool glyph_paths_well_formed() {
    constexpr int bottom = stroked_cap_height + stroked_descent;
    for (const StrokedGlyph& glyph : stroked_glyphs) {
        if (!glyph.path || glyph.advance <= 0 || glyph.advance > stroked_max_advance) return false;
        bool inside = true;
        const int stopped = read_stroked_path(glyph.path, [&](const StrokedSegment& s) {
            inside = inside && s.x0 <= glyph.advance && s.x1 <= glyph.advance && s.y0 <= bottom && s.y1 <= bottom;
        });
        if (stopped >= 0 || !inside) return false;
    }
    return true;
}

// How many segments all the paths hold.
constexpr int segments_in_paths() {
    int count = 0;
    for (const StrokedGlyph& glyph : stroked_glyphs)
        read_stroked_path(glyph.path, [&](const StrokedSegment&) { ++count; });
    return count;
}

// Room for every segment of the font, so that no glyph is cut.
constexpr int segment_capacity = segments_in_paths();

// Every glyph's segments back to back, in code order, read at compile time.
// A segment that found no room would be left out (the store never writes
// past its end); the font tests compare each glyph here with its path.
struct SegmentStore {
    struct Span {
        int first = 0, count = 0;
    };
    StrokedSegment segments[segment_capacity] = {};
    Span glyphs[font_glyph_count] = {};
};

constexpr SegmentStore segment_store = [] {
    SegmentStore store;
    int used = 0;
    for (int g = 0; g < font_glyph_count; ++g) {
        store.glyphs[g].first = used;
        read_stroked_path(stroked_glyphs[g].path, [&](const StrokedSegment& segment) {
            if (used < segment_capacity) store.segments[used++] = segment;
        });
        store.glyphs[g].count = used - store.glyphs[g].first;
    }
    return store;
}();

}  // namespace

static_assert(std::size(stroked_glyphs) == font_glyph_count, "one glyph per printable code");
static_assert(glyph_paths_well_formed(), "every path reads and keeps inside its glyph's box");

std::span<const StrokedSegment> stroked_segments(int code) {
    if (code < font_first_code || code > font_last_code) return {};
    const SegmentStore::Span& glyph = segment_store.glyphs[code - font_first_code];
    return {segment_store.segments + glyph.first, static_cast<std::size_t>(glyph.count)};
}

}  // namespace zelmor
