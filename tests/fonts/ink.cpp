/*
 * Draws text through the real graphics calls into the shared screen buffer and reads the nonzero
 * pixels back with the drawing offset taken off. ink blanks the screen and redraws for each of 25
 * shifts, while small_ink draws once and scans one corner; both leave their last drawing, text
 * style and colour behind.
 */
#include "ink.hpp"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"

using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;

void Extent::add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

std::vector<Point> ink(int font, int size, int x, int y, const std::string& text) {
    std::set<Point> seen;
    // On a 640 x 480 screen the shifts reach columns -640 to 1279 and rows -480 to 959; the set
    // merges pixels seen in several draws.
    for (int dy : {-screen_height, -screen_height / 2, 0, screen_height / 2, screen_height})
        for (int dx : {-screen_width, -screen_width / 2, 0, screen_width / 2, screen_width}) {
            clearviewport();
            settextstyle(font, 0, size);
            setcolor(15);
            outtextxy(x + dx, y + dy, text.c_str());
            for (int py = 0; py < screen_height; ++py)
                for (int px = 0; px < screen_width; ++px)
                    if (screen.pixels[py][px]) seen.insert({px - dx, py - dy});
        }
    return {seen.begin(), seen.end()};
}

Extent extent_of(const std::vector<Point>& pixels) {
    // With no pixels, right stays below left, so empty() holds.
    Extent e;
    for (const Point& p : pixels) e.add(p.x, p.y);
    return e;
}

std::vector<Point> small_ink(int font, int size, const std::string& text) {
    constexpr int margin = 8;  // room for anything drawn left of or above the corner
    // Clearing just the scanned corner is enough: results span x -8 to 151 and y -8 to 39.
    for (int y = 0; y < small_area_height; ++y) std::memset(screen.pixels[y], 0, small_area_width);
    settextstyle(font, 0, size);
    setcolor(15);
    outtextxy(margin, margin, text.c_str());
    std::vector<Point> found;
    for (int y = 0; y < small_area_height; ++y)
        for (int x = 0; x < small_area_width; ++x)
            if (screen.pixels[y][x]) found.push_back({x - margin, y - margin});
    return found;
}
