// The two fonts' glyphs: well-formed data, letters on a common baseline,
// every glyph inside its box, and even, untouching spacing as drawn by the
// graphics layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ink.hpp"
#include "platform/fonts.hpp"
#include "platform/graphics.hpp"

namespace {

constexpr int bitmap_font = 0;
constexpr int stroked_font = 2;
// Font 2's sizes in the game: the questions, the prompt, the feedback.
constexpr int stroked_sizes[] = {6, 7, 8};

std::string glyph(int code) { return std::string(1, static_cast<char>(code)); }

std::string name_of(int code) {
    return "code " + std::to_string(code) + " '" + glyph(code) + "'";
}

// Reads one path the strict way: "x,y" points of unsigned numbers, one
// space between points, ';' between polylines, nothing else.
struct ParsedPath {
    bool ok = true;
    std::string problem;
    std::vector<std::vector<Point>> polylines;
};

ParsedPath parse_path(const char* path) {
    ParsedPath out;
    if (!*path) return out;
    out.polylines.emplace_back();
    const char* p = path;
    auto number = [&](int& value) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) value = value * 10 + (*p++ - '0');
        return true;
    };
    for (;;) {
        Point pt{};
        if (!number(pt.x) || *p++ != ',' || !number(pt.y)) {
            out.ok = false;
            out.problem = "bad point near offset " + std::to_string(p - path);
            return out;
        }
        out.polylines.back().push_back(pt);
        if (*p == '\0') return out;
        if (*p == ';') out.polylines.emplace_back();
        else if (*p != ' ') {
            out.ok = false;
            out.problem = std::string("stray '") + *p + "'";
            return out;
        }
        ++p;
    }
}

TEST(StrokedFontData, EveryGlyphParsesAndKeepsInsideItsBox) {
    constexpr int bottom = stroked_cap_height + stroked_descent;
    for (int code = font_first_code; code <= font_last_code; ++code) {
        SCOPED_TRACE(name_of(code));
        const StrokedGlyph& g = stroked_glyphs[code - font_first_code];
        ASSERT_NE(g.path, nullptr);
        EXPECT_GT(g.advance, 0);
        const ParsedPath parsed = parse_path(g.path);
        ASSERT_TRUE(parsed.ok) << parsed.problem << " in \"" << g.path << "\"";
        EXPECT_EQ(parsed.polylines.empty(), code == ' ') << "only the space has no strokes";
        for (const auto& polyline : parsed.polylines)
            for (const Point& pt : polyline) {
                EXPECT_LE(pt.x, g.advance) << "x " << pt.x;
                EXPECT_LE(pt.y, bottom) << "y " << pt.y;
            }
    }
}

TEST(StrokedFontData, TheStrictReaderRefusesMalformedPaths) {
    // The reader above is what the data is held to; it must catch these.
    for (const char* bad : {"1,2 ", "1,2  3,4", "1,2;;3,4", "1 2", "1,", ",2", "1,2,3", "1,2 x", "-1,2"})
        EXPECT_FALSE(parse_path(bad).ok) << bad;
    const ParsedPath good = parse_path("0,0 4,0;2,9");
    ASSERT_TRUE(good.ok);
    ASSERT_EQ(good.polylines.size(), 2u);
    EXPECT_EQ(good.polylines[0].size(), 2u);
    EXPECT_EQ(good.polylines[1], (std::vector<Point>{{2, 9}}));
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
