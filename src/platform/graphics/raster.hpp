// The rasterisers of the drawing layer: each draws into the screen it is
// given, clipped to that screen's edges, and keeps nothing between calls but
// the glyph masks it makes once, each when its glyph is first drawn. The BGI-style calls
// (graphics.hpp) draw the game's screen through them; they mark no rows
// changed, which is the caller's part.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "screen.hpp"

namespace zelmor {

// Text sizes run from 1 to this.
constexpr int max_text_size = 10;

// Fills the rectangle [x0, x1] x [y0, y1] with colour, clipped to target.
// Taken in 64 bits, so that text placed far off the screen cannot overflow.
void fill_rect(Screen& target, long long x0, long long y0, long long x1, long long y1, int colour);

// The pixels of a one-pixel line from (x0, y0) to (x1, y1), both ends
// included, stepped from the first end to the second: plot(x, y) for each.
// The caller clips.
template <class Plot>
void walk_line(int x0, int y0, int x1, int y1, Plot&& plot) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Font 2's design units as pixels at size, rounded to nearest.
long long stroked_pixels(long long units, int size);

// Font 0 at size n (1..max_text_size): each set dot of a glyph an n x n
// square of colour, the text's top-left corner at (x, y). Only the letters'
// pixels change.
void draw_bitmap_text(Screen& target, long long x, long long y, int size, int colour, const char* text);

// Font 2 at size (1..max_text_size): one-pixel strokes in colour, the top of
// capitals at y. Only the strokes' pixels change.
void draw_stroked_text(Screen& target, long long x, long long y, int size, int colour, const char* text);

// How many glyph masks this program has made so far, of font 0 (one glyph
// at one size) and of font 2 (one glyph at one size and pen phase): each is
// made when its glyph is first drawn there, and kept.
int glyph_masks_made_so_far();

// Text in font 0 or font 2 at size (1..max_text_size), as outtextxy draws
// it: its top-left corner at (x, y), only the letters' pixels in colour.
void draw_text(Screen& target, long long x, long long y, int font, int size, int colour, const char* text);

// Width in pixels of text in font 0 or 2 at size: the glyphs' advances,
// codes without a glyph taking no room.
long long text_width(int font, int size, const char* text);

// Line height of font 0 or 2 at size: font 0's cell, font 2's capitals.
int text_height(int font, int size);

// How a block's pixels meet those under them, after putimage's COPY_PUT,
// XOR_PUT, OR_PUT, AND_PUT and NOT_PUT: inverted_copy puts the block's
// colours with their four bits inverted.
enum class BlockOp { copy, exclusive_or, inclusive_or, bitwise_and, inverted_copy };

// Draws an image block (its two words, then four bit planes per row) with
// its top-left corner at (x, y). A block that would reach past the right
// edge, or starts left of or above the screen, is not drawn at all; rows
// past the bottom are left out. The caller guarantees the block holds all
// the rows its two words announce. Gives the rows drawn, 0 when none.
int put_block(Screen& target, int x, int y, const std::uint8_t* block, BlockOp op);

}  // namespace zelmor
