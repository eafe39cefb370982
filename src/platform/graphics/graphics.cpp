// The BGI-style operations over the one in-memory screen: the settings a
// program makes and later calls use, drawn through the rasterisers.
#include "graphics.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fonts.hpp"
#include "raster.hpp"
#include "screen.hpp"

using zelmor::BlockOp;
using zelmor::draw_text;
using zelmor::DrawingObserver;
using zelmor::fill_rect;
using zelmor::image_block_length;
using zelmor::max_image_block_length;
using zelmor::max_text_size;
using zelmor::put_block;
using zelmor::reset_screen;
using zelmor::rows_touched;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_touched;
using zelmor::screen_width;
using zelmor::stroked_cap_height;
using zelmor::stroked_descent;
using zelmor::stroked_pixels;
using zelmor::text_height;
using zelmor::text_width;

namespace {

// The state a BGI program sets and later operations use.
int result_code = grOk;
int draw_colour = 15;
int text_font = 0;
int text_size = 1;
int fill_pattern = SOLID_FILL;
int fill_colour = 15;
// Not owned, and reset_graphics leaves it in place, so a listener set before the reset also hears
// that reset's clear.
const DrawingObserver* observer = nullptr;

// The bounds check that getpixel and putpixel rely on before they index the pixel array directly.
inline bool on_screen(int x, int y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

}  // namespace

void zelmor::reset_graphics() {
    if (observer && observer->clear) observer->clear();
    reset_screen(screen);
    draw_colour = 15;
    text_font = 0;
    text_size = 1;
    fill_pattern = SOLID_FILL;
    fill_colour = 15;
    result_code = grOk;
}

// Operations that succeed leave the code alone, so an error stays until it is read here, replaced
// by another code or wiped by reset_graphics; a second call in a row gives grOk.
int graphresult() {
    const int code = result_code;
    result_code = grOk;
    return code;
}

void zelmor::set_graph_result(int code) { result_code = code; }

void zelmor::set_drawing_observer(const DrawingObserver* chosen) { observer = chosen; }

void clearviewport() {
    if (observer && observer->clear) observer->clear();
    // Only the pixels are zeroed; the palette registers keep their values, unlike in
    // reset_graphics.
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    screen_touched();
}

// Only the low four bits count: 16 becomes 0 and -1 becomes 15.
void setcolor(int colour) { draw_colour = colour & 15; }
int getcolor() { return draw_colour; }

void settextstyle(int font, int, int size) {
    if (font != 0 && font != 2) {
        result_code = grFontNotFound;
        text_font = 0;
        text_size = 1;
        return;
    }
    text_font = font;
    // The rasterisers index their glyph mask caches by size, with room up to max_text_size, so an
    // unclamped size would reach outside them.
    text_size = std::clamp(size, 1, max_text_size);
}

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    if (observer && observer->text) observer->text(x, y, draw_colour, text_font, text_size, text);
    draw_text(screen, x, y, text_font, text_size, draw_colour, text);
    // Every glyph lies within its font's rows below y.
    const long long rows =
        text_font == 0 ? 8LL * text_size : stroked_pixels(stroked_cap_height + stroked_descent, text_size) + 1;
    // The end row is exclusive. Font 2 at size 8 gives 16 + 1 = 17 rows, since a stroke may ink
    // the descent line's own row, y + 16. The sum is widened because y may lie near the limit of
    // int.
    rows_touched(y, static_cast<long long>(y) + rows);
}

int textheight(const char*) { return text_height(text_font, text_size); }

int textwidth(const char* text) {
    if (!text) return 0;
    return static_cast<int>(
        std::min<long long>(text_width(text_font, text_size, text), std::numeric_limits<int>::max()));
}

void setfillstyle(int pattern, int colour) {
    // A refused pattern leaves both the old pattern and the old colour in force.
    if (pattern != EMPTY_FILL && pattern != SOLID_FILL) {
        result_code = grError;
        return;
    }
    fill_pattern = pattern;
    fill_colour = colour & 15;
}

void bar(int left, int top, int right, int bottom) {
    // The corners are put in order first, because the observer is promised ordered ones and
    // fill_rect draws nothing when they are reversed.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int colour = fill_pattern == EMPTY_FILL ? 0 : fill_colour;
    if (observer && observer->bar) observer->bar(left, top, right, bottom, colour);
    fill_rect(screen, left, top, right, bottom, colour);
    rows_touched(top, static_cast<long long>(bottom) + 1);
}

unsigned imagesize(int left, int top, int right, int bottom) {
    // Widened before subtracting, since corners far apart would overflow int; the 1 is added
    // because both corners belong to the rectangle.
    const long long width = std::llabs(static_cast<long long>(right) - left) + 1;
    const long long height = std::llabs(static_cast<long long>(bottom) - top) + 1;
    // Every row takes at least 4 bytes and every 8 columns 4 bytes per row,
    // so either side past the limit is too long already; the length of the
    // rest fits 64 bits.
    if (width > max_image_block_length || height > max_image_block_length ||
        image_block_length(width, height) > max_image_block_length) {
        result_code = grError;
        return static_cast<unsigned>(max_image_block_length);
    }
    // Corners (0, 0) and (15, 9) make 16 columns and 10 rows: 6 + 4 * 2 * 10 = 86 bytes.
    return static_cast<unsigned>(image_block_length(width, height));
}

void putimage(int x, int y, const void* block, int op) {
    if (!block) return;
    // COPY_PUT and any unknown operation both end up as a plain copy.
    BlockOp how = BlockOp::copy;
    switch (op) {
        case XOR_PUT: how = BlockOp::exclusive_or; break;
        case OR_PUT: how = BlockOp::inclusive_or; break;
        case AND_PUT: how = BlockOp::bitwise_and; break;
        case NOT_PUT: how = BlockOp::inverted_copy; break;
        default: break;
    }
    // put_block returns 0 when it refuses the block, and then no row is reported as changed.
    if (const int rows = put_block(screen, x, y, static_cast<const std::uint8_t*>(block), how))
        rows_touched(y, static_cast<long long>(y) + rows);
}

void setallpalette(const PaletteRecord* palette) {
    if (!palette) return;
    const int count = std::min<int>(palette->size, 16);
    for (int i = 0; i < count; ++i)
        if (palette->colors[i] >= 0) screen.registers[i] = static_cast<std::uint8_t>(palette->colors[i]);
    // Pixels hold colour indices, so a new register value changes the look of dots already drawn
    // anywhere on the screen.
    screen_touched();
}

unsigned getpixel(int x, int y) { return on_screen(x, y) ? screen.pixels[y][x] : 0; }

void putpixel(int x, int y, int colour) {
    if (!on_screen(x, y)) return;
    screen.pixels[y][x] = static_cast<std::uint8_t>(colour & 15);
    rows_touched(y, static_cast<long long>(y) + 1);
}
