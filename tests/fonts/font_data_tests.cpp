// The two fonts' glyphs: well-formed data, font 2's one reader of its paths
// and the store that holds every glyph's segments whole, letters on a common
// baseline, every glyph inside its box, strokes where their points land,
// and even, untouching spacing as drawn by the graphics layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "ink.hpp"
#include "platform/graphics/fonts.hpp"
#include "platform/graphics/graphics.hpp"

using zelmor::font8x8_bit;
using zelmor::font_first_code;
using zelmor::font_glyph_count;
using zelmor::font_last_code;
using zelmor::read_stroked_path;
using zelmor::stroked_cap_height;
using zelmor::stroked_descent;
using zelmor::stroked_glyphs;
using zelmor::stroked_segments;
using zelmor::stroked_units_per_size;
using zelmor::StrokedGlyph;
using zelmor::StrokedSegment;

// A segment as failures show it: "x0,y0-x1,y1".
void PrintTo(const StrokedSegment& s, std::ostream* os) {
    *os << int{s.x0} << ',' << int{s.y0} << '-' << int{s.x1} << ',' << int{s.y1};
}

namespace {

constexpr int bitmap_font = 0;
constexpr int stroked_font = 2;
// Font 2's sizes in the game: the questions, the prompt, the feedback.
constexpr int stroked_sizes[] = {6, 7, 8};

std::string glyph(int code) { return std::string(1, static_cast<char>(code)); }

std::string name_of(int code) { return "code " + std::to_string(code) + " '" + glyph(code) + "'"; }

// A path as font 2's reader reads it: its segments, and -1 or the offset
// where reading stopped.
struct ReadPath {
    int stopped = -1;
    std::vector<StrokedSegment> segments;
};

ReadPath read_path(const char* path) {
    ReadPath out;
    out.stopped = read_stroked_path(path, [&](const StrokedSegment& s) { out.segments.push_back(s); });
    return out;
}

StrokedSegment segment(int x0, int y0, int x1, int y1) {
    return {static_cast<std::int8_t>(x0), static_cast<std::int8_t>(y0), static_cast<std::int8_t>(x1),
            static_cast<std::int8_t>(y1)};
}

TEST(StrokedFontData, EveryGlyphReadsAndKeepsInsideItsBox) {
    constexpr int bottom = stroked_cap_height + stroked_descent;
    for (int code = font_first_code; code <= font_last_code; ++code) {
        SCOPED_TRACE(name_of(code));
        const StrokedGlyph& g = stroked_glyphs[code - font_first_code];
        ASSERT_NE(g.path, nullptr);
        EXPECT_GT(g.advance, 0);
        const ReadPath read = read_path(g.path);
        ASSERT_EQ(read.stopped, -1) << "in \"" << g.path << "\"";
        EXPECT_EQ(read.segments.empty(), code == ' ') << "only the space has no strokes";
        for (const StrokedSegment& s : read.segments) {
            EXPECT_LE(std::max(s.x0, s.x1), g.advance) << ::testing::PrintToString(s);
            EXPECT_LE(std::max(s.y0, s.y1), bottom) << ::testing::PrintToString(s);
        }
    }
}

TEST(StrokedFontData, TheReaderRefusesMalformedPaths) {
    struct Bad {
        const char* path;
        int stopped;  // where the reader gives up
    };
    for (const Bad& bad :
         {Bad{"1,2 ", 4}, Bad{"1,2  3,4", 4}, Bad{"1,2;;3,4", 4}, Bad{"1 2", 1}, Bad{"1,", 2}, Bad{",2", 0},
          Bad{"1,2,3", 3}, Bad{"1,2 x", 4}, Bad{"-1,2", 0}, Bad{"0,0 128,0", 6}, Bad{"0,0 99999999999,0", 6}})
        EXPECT_EQ(read_path(bad.path).stopped, bad.stopped) << bad.path;
}

TEST(StrokedFontData, TheReaderTurnsPolylinesIntoSegmentsAndLonePointsIntoDots) {
    struct Good {
        const char* path;
        std::vector<StrokedSegment> segments;
    };
    const Good cases[] = {
        {"", {}},
        {"3,4", {segment(3, 4, 3, 4)}},
        {"0,0 4,0;2,9", {segment(0, 0, 4, 0), segment(2, 9, 2, 9)}},
        {"0,0 4,0 4,8", {segment(0, 0, 4, 0), segment(4, 0, 4, 8)}},
        {"1,1;0,4 0,12;127,16", {segment(1, 1, 1, 1), segment(0, 4, 0, 12), segment(127, 16, 127, 16)}},
    };
    for (const Good& c : cases) {
        const ReadPath read = read_path(c.path);
        EXPECT_EQ(read.stopped, -1) << c.path;
        EXPECT_EQ(read.segments, c.segments) << c.path;
    }
}

TEST(StrokedFontData, TheSegmentStoreHoldsEveryGlyphWhole) {
    // The graphics layer draws from the store; a glyph it cut would lose
    // strokes on the screen.
    for (int code = font_first_code; code <= font_last_code; ++code) {
        SCOPED_TRACE(name_of(code));
        const std::span<const StrokedSegment> stored = stroked_segments(code);
        const std::vector<StrokedSegment> held(stored.begin(), stored.end());
        EXPECT_EQ(held, read_path(stroked_glyphs[code - font_first_code].path).segments);
    }
    for (int code : {0, font_first_code - 1, font_last_code + 1, 255, -1})
        EXPECT_TRUE(stroked_segments(code).empty()) << code;
}

// Rows and columns where drawn glyphs are expected to start and end, in
// pixels from the text's top: font 0 at size 1, font 2 at size 8 (one pixel
// a unit, so the rows are the design units).
struct BaselineCase {
    const char* what;
    int font, size;
    const char* letters;
    int top;     // first row with ink
    int bottom;  // last row with ink
};

const BaselineCase baseline_cases[] = {
    {"font 0 capitals and digits", bitmap_font, 1, "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", 0, 6},
    {"font 0 x-height letters", bitmap_font, 1, "acemnorsuvwxz", 2, 6},
    {"font 0 ascenders", bitmap_font, 1, "bdhkl", 0, 6},
    {"font 0 descenders", bitmap_font, 1, "gpqy", 2, 7},
    {"font 2 capitals and digits", stroked_font, 8, "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789", 0, 12},
    {"font 2 x-height letters", stroked_font, 8, "acemnorsuvwxz", 4, 12},
    {"font 2 ascenders", stroked_font, 8, "bdhkl", 0, 12},
    {"font 2 descenders", stroked_font, 8, "gpqy", 4, 16},
};

TEST(FontShapes, LettersShareTheirBaselineAndHeights) {
    for (const BaselineCase& c : baseline_cases) {
        SCOPED_TRACE(c.what);
        for (const char* s = c.letters; *s; ++s) {
            const Extent e = extent_of(small_ink(c.font, c.size, glyph(*s)));
            ASSERT_FALSE(e.empty()) << "'" << *s << "' draws nothing";
            EXPECT_EQ(e.top, c.top) << "top of '" << *s << "'";
            EXPECT_EQ(e.bottom, c.bottom) << "bottom of '" << *s << "'";
        }
    }
}

TEST(FontShapes, EveryVisibleGlyphOfFontZeroDrawsInsideItsCell) {
    for (int code = font_first_code; code <= font_last_code; ++code) {
        SCOPED_TRACE(name_of(code));
        const Extent e = extent_of(small_ink(bitmap_font, 2, glyph(code)));
        if (code == ' ') {
            EXPECT_TRUE(e.empty());
            continue;
        }
        ASSERT_FALSE(e.empty());
        // Eight by eight dots of two pixels, the last column left clear.
        EXPECT_GE(e.left, 0);
        EXPECT_GE(e.top, 0);
        EXPECT_LE(e.right, 13);
        EXPECT_LE(e.bottom, 15);
    }
}

TEST(FontShapes, EveryGlyphOfFontTwoDrawsInsideItsBoxAtEverySize) {
    for (int size : stroked_sizes) {
        for (int code = font_first_code; code <= font_last_code; ++code) {
            SCOPED_TRACE("size " + std::to_string(size) + ", " + name_of(code));
            const Extent e = extent_of(small_ink(stroked_font, size, glyph(code)));
            if (code == ' ') {
                EXPECT_TRUE(e.empty());
                continue;
            }
            ASSERT_FALSE(e.empty());
            settextstyle(stroked_font, 0, size);
            EXPECT_GE(e.left, 0);
            EXPECT_GE(e.top, 0);
            EXPECT_LE(e.right, textwidth(glyph(code).c_str()));
            EXPECT_LE(e.bottom, 2 * size) << "the descent line lies 16 units, 2 x size pixels, down";
        }
    }
}

TEST(FontShapes, FontTwoStrokesRunBetweenWhereTheirPointsLandAtEverySize) {
    // A point (u, v) of a glyph whose pen stands p units into the line lands
    // on the pixel nearest ((p + u) * size / 8, v * size / 8), halves
    // rounding up. Every stroke's two ends are drawn, and nothing outside
    // the box of the glyph's points. After a space (4 units) the pen of an
    // odd size stands half a pixel on, the other rounding every advance of
    // the font can give.
    auto land = [](int units, int size) {
        return (units * size + stroked_units_per_size / 2) / stroked_units_per_size;
    };
    for (int size = 1; size <= 10; ++size)
        for (int pen : {0, 4}) {
            for (int code = font_first_code + 1; code <= font_last_code; ++code) {
                SCOPED_TRACE("size " + std::to_string(size) + ", pen " + std::to_string(pen) + ", " + name_of(code));
                const std::vector<Point> drawn = small_ink(stroked_font, size, std::string(pen / 4, ' ') + glyph(code));
                Extent box;
                for (const StrokedSegment& s : stroked_segments(code))
                    for (const Point& end : {Point{land(pen + s.x0, size), land(s.y0, size)},
                                             Point{land(pen + s.x1, size), land(s.y1, size)}}) {
                        box.add(end.x, end.y);
                        EXPECT_TRUE(std::binary_search(drawn.begin(), drawn.end(), end))
                            << "no pixel at " << end.x << "," << end.y;
                    }
                for (const Point& p : drawn)
                    EXPECT_TRUE(p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom)
                        << "a pixel at " << p.x << "," << p.y;
            }
        }
}

// True when some pixel of b is one of a's pixels or one of their eight neighbours.
bool touches(const std::vector<Point>& a, const std::vector<Point>& b) {
    for (const Point& q : b)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (std::binary_search(a.begin(), a.end(), Point{q.x + dx, q.y + dy})) return true;
    return false;
}

std::vector<Point> minus(const std::vector<Point>& all, const std::vector<Point>& part) {
    std::vector<Point> rest;
    std::set_difference(all.begin(), all.end(), part.begin(), part.end(), std::back_inserter(rest));
    return rest;
}

TEST(FontSpacing, NeighbouringGlyphsOfFontTwoNeverTouch) {
    for (int size : stroked_sizes) {
        for (int first = font_first_code + 1; first <= font_last_code; ++first) {
            const std::vector<Point> alone = small_ink(stroked_font, size, glyph(first));
            for (int second = font_first_code + 1; second <= font_last_code; ++second) {
                const std::string pair = glyph(first) + glyph(second);
                const std::vector<Point> next = minus(small_ink(stroked_font, size, pair), alone);
                EXPECT_FALSE(touches(alone, next)) << "\"" << pair << "\" at size " << size;
            }
        }
    }
}

TEST(FontSpacing, FontTwoGlyphsLookTheSameWhereverTheyStandAtSize6) {
    // At size 6 a unit is 3/4 pixel; a glyph after any other must still be
    // the same pixels, moved by the width of what stands before it.
    constexpr int size = 6;
    settextstyle(stroked_font, 0, size);
    std::vector<std::vector<Point>> alone(font_glyph_count);
    for (int code = font_first_code; code <= font_last_code; ++code)
        alone[code - font_first_code] = small_ink(stroked_font, size, glyph(code));
    for (int first = font_first_code; first <= font_last_code; ++first) {
        settextstyle(stroked_font, 0, size);
        const int shift = textwidth(glyph(first).c_str());
        for (int second = font_first_code; second <= font_last_code; ++second) {
            std::vector<Point> expected = alone[first - font_first_code];
            for (const Point& p : alone[second - font_first_code]) expected.push_back({p.x + shift, p.y});
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            const std::string pair = glyph(first) + glyph(second);
            EXPECT_EQ(small_ink(stroked_font, size, pair), expected) << "\"" << pair << "\"";
        }
    }
}

TEST(FontData, BitmapLookupIsFalseOutsideTheGlyphs) {
    struct Case {
        int code, x, y;
    };
    for (const Case& c : {Case{31, 0, 0}, Case{127, 0, 0}, Case{0, 0, 0}, Case{-1, 0, 0}, Case{'H', -1, 0},
                          Case{'H', 8, 0}, Case{'H', 0, -1}, Case{'H', 0, 8}})
        EXPECT_FALSE(font8x8_bit(c.code, c.x, c.y)) << c.code << " " << c.x << "," << c.y;
    // The same letter's stem inside the cell is set, so the lookup is not
    // simply false everywhere.
    EXPECT_TRUE(font8x8_bit('H', 0, 0));
    EXPECT_TRUE(font8x8_bit('H', 0, 6));
}

}  // namespace
