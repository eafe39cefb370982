// What a text leaves on the screen, for the font tests: every text is drawn
// with the real graphics layer and its pixels are read back.
#pragma once

#include <climits>
#include <string>
#include <vector>

struct Point {
    int x, y;
    bool operator<(const Point& o) const { return y != o.y ? y < o.y : x < o.x; }
    bool operator==(const Point& o) const = default;
};

// The smallest rectangle around a set of pixels; empty when right < left.
struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool empty() const { return right < left; }
    void add(int x, int y);
};

// The pixels text covers when drawn at (x, y) in the given font and size, as
// if the screen had no edges: the text is drawn at offsets of half a screen
// so that every part of it lands on the screen in one of the draws. Sorted.
std::vector<Point> ink(int font, int size, int x, int y, const std::string& text);

Extent extent_of(const std::vector<Point>& pixels);

// The same for short texts (a glyph or two) drawn at a corner of the
// screen, fast enough to run over every pair of glyphs. Coordinates are
// from the text's top-left corner.
constexpr int small_area_width = 160;
constexpr int small_area_height = 48;
std::vector<Point> small_ink(int font, int size, const std::string& text);
