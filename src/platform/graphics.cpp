// The graphics operations over the one in-memory screen.
#include "graphics.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "backend.hpp"
#include "fonts.hpp"
#include "screen.hpp"

Screen screen{};

const std::uint8_t default_registers[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                            56, 57, 58, 59, 60, 61, 62, 63};

namespace {

// The state a BGI program sets and later operations use.
int result_code = grOk;
bool mode_on = false;
std::string failure_reason;
int draw_colour = 15;
int text_font = 0;
int text_size = 1;
int fill_pattern = SOLID_FILL;
int fill_colour = 15;

// Sets one pixel; the caller clips.
inline void plot(int x, int y, int colour) { screen.pixels[y][x] = static_cast<std::uint8_t>(colour); }

inline bool on_screen(int x, int y) {
    return x >= 0 && x < screen_width && y >= 0 && y < screen_height;
}

// Fills the rectangle [x0, x1] x [y0, y1], clipped to the screen. Taken
// in 64 bits, so that text placed far off the screen cannot overflow.
void fill_rect(long long x0, long long y0, long long x1, long long y1, int colour) {
    x0 = std::max(x0, 0LL);
    y0 = std::max(y0, 0LL);
    x1 = std::min(x1, static_cast<long long>(screen_width - 1));
    y1 = std::min(y1, static_cast<long long>(screen_height - 1));
    if (x0 > x1 || y0 > y1) return;
    if (x0 == 0 && x1 == screen_width - 1) {
        // Whole rows lie back to back: one fill for all of them.
        std::memset(&screen.pixels[y0][0], colour, static_cast<std::size_t>((y1 - y0 + 1) * screen_width));
        return;
    }
    for (long long y = y0; y <= y1; ++y) std::memset(&screen.pixels[y][x0], colour, static_cast<std::size_t>(x1 - x0 + 1));
}

// Design units to pixels at the size in force, rounded to nearest.
inline long long scale_units(long long units) {
    const long long scaled = units * text_size;
    return scaled >= 0 ? (scaled + stroked_units_per_size / 2) / stroked_units_per_size
                       : -((-scaled + stroked_units_per_size / 2) / stroked_units_per_size);
}

inline bool printable(unsigned char c) { return c >= font_first_code && c <= font_last_code; }

// Font 0's glyphs packed from their readable rows into one byte a row,
// bit 7 the leftmost dot, once on first use.
struct PackedFont8x8 {
    std::uint8_t rows[font_glyph_count][8];
};
const PackedFont8x8& packed_font8x8() {
    static const PackedFont8x8 packed = [] {
        PackedFont8x8 font{};
        for (int g = 0; g < font_glyph_count; ++g)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (font8x8_bit(g + font_first_code, x, y)) font.rows[g][y] |= static_cast<std::uint8_t>(0x80 >> x);
        return font;
    }();
    return packed;
}

// Text sizes run from 1 to this.
constexpr int max_text_size = 10;

// Font 0's glyphs at one size n: each of a glyph's eight rows spread to the
// 8n pixel bytes it covers, 0xff under a set dot and 0 elsewhere, held as n
// words of eight bytes; made once per size, on first use.
struct BitmapMasks {
    std::vector<std::uint64_t> rows;  // [glyph][row][word]
};

const BitmapMasks& bitmap_masks(int n) {
    static std::unique_ptr<BitmapMasks> cache[max_text_size + 1];
    std::unique_ptr<BitmapMasks>& slot = cache[n];
    if (!slot) {
        slot = std::make_unique<BitmapMasks>();
        slot->rows.resize(static_cast<std::size_t>(font_glyph_count * 8 * n));
        const PackedFont8x8& font = packed_font8x8();
        for (int g = 0; g < font_glyph_count; ++g)
            for (int gy = 0; gy < 8; ++gy) {
                const auto dot = static_cast<std::size_t>(n);
                std::uint8_t bytes[8 * max_text_size] = {};
                for (int gx = 0; gx < 8; ++gx)
                    if (font.rows[g][gy] & (0x80u >> gx)) std::memset(bytes + gx * n, 0xff, dot);
                std::memcpy(&slot->rows[static_cast<std::size_t>(g * 8 + gy) * dot], bytes, 8 * dot);
            }
    }
    return *slot;
}

// Font 0: each set dot of a glyph becomes an n x n square. A glyph wholly
// on the screen is set row by row through its mask, eight bytes at a time,
// each keeping what lies under the mask's clear bytes; one across an edge
// is clipped bar by bar, a bar for each run of set dots in a row. Glyphs
// that start past the right edge end the text, since nothing more shows.
void draw_bitmap_text(long long x, long long y, const char* text) {
    const int n = text_size;
    if (y >= screen_height || y + 8 * n <= 0) return;
    const bool rows_inside = y >= 0 && y + 8 * n <= screen_height;
    // Held apart from the globals, which a store of a pixel byte could
    // otherwise be taken to change.
    const auto colour = static_cast<std::uint8_t>(draw_colour);
    const std::uint64_t colour_bytes = 0x0101010101010101ull * colour;
    const BitmapMasks& masks = bitmap_masks(n);
    const PackedFont8x8& font = packed_font8x8();
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s && x < screen_width; ++s) {
        if (!printable(*s)) continue;
        const int g = *s - font_first_code;
        if (rows_inside && x >= 0 && x + 8 * n <= screen_width) {
            std::uint8_t* row = &screen.pixels[0][0] + y * screen_width + x;
            const std::uint64_t* mask = &masks.rows[static_cast<std::size_t>(g * 8 * n)];
            for (int gy = 0; gy < 8; ++gy, mask += n)
                for (int r = 0; r < n; ++r, row += screen_width)
                    for (int w = 0; w < n; ++w) {
                        std::uint64_t eight;
                        std::memcpy(&eight, row + 8 * w, 8);
                        eight = (eight & ~mask[w]) | (colour_bytes & mask[w]);
                        std::memcpy(row + 8 * w, &eight, 8);
                    }
        } else if (x + 8 * n > 0) {
            for (int gy = 0; gy < 8; ++gy) {
                const unsigned row = font.rows[g][gy];
                for (int gx = 0; gx < 8;) {
                    if (!(row & (0x80u >> gx))) { ++gx; continue; }
                    int end = gx;
                    while (end < 8 && (row & (0x80u >> end))) ++end;
                    fill_rect(x + gx * n, y + gy * n, x + end * n - 1, y + gy * n + n - 1, colour);
                    gx = end;
                }
            }
        }
        x += 8 * n;
    }
}

// Font 2's glyphs as masks: for one size and one pen phase, the pixels
// each glyph's strokes cover, from the pen's whole pixel at the text's top.
// A pen at design unit u stands at u * size / 8 pixels: a whole part and a
// phase, the eighths left over, which decides how the glyph's points round.
// Each (size, phase) is drawn once, on first use, by walking every stroke
// one pixel at a time; drawing a line of text then sets only the masks'
// pixels, so whatever lies between the strokes stays as it was.

// A pixel of a mask as its offset from the pen's pixel on the screen,
// y * screen_width + x; x stays below max_mask_side, so both come back.
using MaskPixel = std::uint16_t;

// A mask's pixels are set in groups of this many, one loop round for each,
// so that few rounds end; its last group is filled up with copies of its
// first pixel, set twice.
constexpr int mask_pixel_group = 8;
struct GlyphMask {
    const MaskPixel* pixels = nullptr;  // in StrokedMasks::pixels
    int count = 0;                      // without the copies that fill its last group
    int width = 0;    // columns of the box around the pixels
    int advance = 0;  // the glyph's, in design units
};
struct StrokedMasks {
    std::vector<MaskPixel> pixels;
    GlyphMask glyphs[font_glyph_count];
};

// Room for the largest mask: the widest glyph at the largest size and the
// last phase, and the descent line at the largest size; every pixel of it
// has an offset that fits MaskPixel.
constexpr int max_mask_side = 32;
static_assert((stroked_units_per_size - 1 + stroked_max_advance * max_text_size + stroked_units_per_size / 2) /
                      stroked_units_per_size <
                  max_mask_side &&
              ((stroked_cap_height + stroked_descent) * max_text_size + stroked_units_per_size / 2) /
                      stroked_units_per_size <
                  max_mask_side);
static_assert((max_mask_side - 1) * screen_width + max_mask_side - 1 <= std::numeric_limits<MaskPixel>::max());

// The pixels of a one-pixel line from (x0, y0) to (x1, y1), both ends
// included, stepped from the first end to the second.
template <class Plot>
void walk_line(int x0, int y0, int x1, int y1, Plot&& plot) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) return;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

StrokedMasks draw_masks(int size, int phase) {
    StrokedMasks masks;
    // Rounded to nearest like scale_units; every design unit is >= 0.
    auto x_of = [&](int units) { return (phase + units * size + stroked_units_per_size / 2) / stroked_units_per_size; };
    auto y_of = [&](int units) { return (units * size + stroked_units_per_size / 2) / stroked_units_per_size; };
    int first[font_glyph_count] = {};
    for (int g = 0; g < font_glyph_count; ++g) {
        bool ink[max_mask_side][max_mask_side] = {};
        GlyphMask& mask = masks.glyphs[g];
        mask.advance = stroked_glyphs[g].advance;
        int height = 0;
        for (const StrokedSegment& s : stroked_segments(g + font_first_code))
            walk_line(x_of(s.x0), y_of(s.y0), x_of(s.x1), y_of(s.y1), [&](int x, int y) {
                ink[y][x] = true;
                mask.width = std::max(mask.width, x + 1);
                height = std::max(height, y + 1);
            });
        first[g] = static_cast<int>(masks.pixels.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < mask.width; ++x)
                if (ink[y][x])
                    masks.pixels.push_back(static_cast<MaskPixel>(y * screen_width + x));
        mask.count = static_cast<int>(masks.pixels.size()) - first[g];
        if (mask.count)
            while ((masks.pixels.size() - static_cast<std::size_t>(first[g])) % mask_pixel_group)
                masks.pixels.push_back(masks.pixels[static_cast<std::size_t>(first[g])]);
    }
    // Now that the pixels have stopped moving.
    for (int g = 0; g < font_glyph_count; ++g) masks.glyphs[g].pixels = masks.pixels.data() + first[g];
    return masks;
}

const StrokedMasks& stroked_masks(int size, int phase) {
    static std::unique_ptr<StrokedMasks> cache[max_text_size + 1][stroked_units_per_size];
    std::unique_ptr<StrokedMasks>& slot = cache[size][phase];
    if (!slot) slot = std::make_unique<StrokedMasks>(draw_masks(size, phase));
    return *slot;
}

// Font 2: each glyph's mask placed at the pen, which moves on by the
// glyph's advance in design units so that rounding never adds up along a
// line. A glyph wholly on the screen is set from its offsets, a group of
// pixels at a time; one across an edge keeps only its pixels on the screen.
void draw_stroked_text(long long x, long long y, const char* text) {
    const long long depth = scale_units(stroked_cap_height + stroked_descent);  // the descent line's row
    if (y >= screen_height || y + depth < 0) return;
    // Every glyph's rows lie on the screen, so only its columns need a look.
    const bool rows_inside = y >= 0 && y + depth < screen_height;
    std::uint8_t* const top_row = &screen.pixels[0][0] + (rows_inside ? y * screen_width : 0);
    // Held apart from the globals and the masks: a store of a pixel byte
    // could otherwise be taken to change them, and they would be read again
    // at every pixel.
    const auto colour = static_cast<std::uint8_t>(draw_colour);
    const auto size = static_cast<unsigned>(text_size);
    const StrokedMasks* by_phase[stroked_units_per_size] = {};
    std::uint64_t pen = 0;  // design units from x
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
        if (!printable(*s)) continue;
        const std::uint64_t eighths = pen * size;
        const long long left = x + static_cast<long long>(eighths / stroked_units_per_size);
        if (left >= screen_width) return;
        const auto phase = static_cast<std::size_t>(eighths % stroked_units_per_size);
        if (!by_phase[phase]) by_phase[phase] = &stroked_masks(text_size, static_cast<int>(phase));
        const GlyphMask mask = by_phase[phase]->glyphs[*s - font_first_code];
        pen += static_cast<unsigned>(mask.advance);
        if (rows_inside && left >= 0 && left + mask.width <= screen_width) {
            std::uint8_t* const corner = top_row + left;
            for (int i = 0; i < mask.count; i += mask_pixel_group)
                for (int k = 0; k < mask_pixel_group; ++k) corner[mask.pixels[i + k]] = colour;
        } else if (left + mask.width > 0) {
            for (int i = 0; i < mask.count; ++i) {
                const long long px = left + mask.pixels[i] % screen_width, py = y + mask.pixels[i] / screen_width;
                if (px >= 0 && px < screen_width && py >= 0 && py < screen_height)
                    plot(static_cast<int>(px), static_cast<int>(py), colour);
            }
        }
    }
}

// Spreads the eight bits of a plane byte into eight pixel bytes as they lie
// in memory, the most significant bit into the first (leftmost) byte: byte
// i of spread[b] is 1 when bit 7 - i of b is set.
struct PlaneSpread {
    std::uint64_t bits[256];
    constexpr PlaneSpread() : bits{} {
        for (int b = 0; b < 256; ++b) {
            std::array<std::uint8_t, 8> pixels{};
            for (int i = 0; i < 8; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((b >> (7 - i)) & 1);
            bits[b] = std::bit_cast<std::uint64_t>(pixels);
        }
    }
};
constexpr PlaneSpread plane_spread{};

// Eight pixels from the four plane bytes that hold them.
inline std::uint64_t eight_pixels(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
    return plane_spread.bits[p0] | plane_spread.bits[p1] << 1 | plane_spread.bits[p2] << 2 | plane_spread.bits[p3] << 3;
}

// Turns one row of an image block (four planes of stride bytes each) into
// width colour indices at out; the caller clips.
void decode_row(const std::uint8_t* planes, int stride, int width, std::uint8_t* out) {
    const std::uint8_t* p0 = planes;
    const std::uint8_t* p1 = planes + stride;
    const std::uint8_t* p2 = planes + 2 * stride;
    const std::uint8_t* p3 = planes + 3 * stride;
    const int whole = width / 8;
    for (int c = 0; c < whole; ++c) {
        const std::uint64_t eight = eight_pixels(p0[c], p1[c], p2[c], p3[c]);
        std::memcpy(out + 8 * c, &eight, 8);
    }
    if (const int rest = width % 8) {
        const std::uint64_t eight = eight_pixels(p0[whole], p1[whole], p2[whole], p3[whole]);
        std::memcpy(out + 8 * whole, &eight, static_cast<std::size_t>(rest));
    }
}

}  // namespace

void initgraph(std::int16_t* driver, std::int16_t* mode, const char*) {
    const Backend* backend = active_backend();
    std::string why;
    if (!backend || !backend->open(why)) {
        failure_reason = backend ? why : "no backend";
        result_code = grNotDetected;
        if (driver) *driver = grNotDetected;
        return;
    }
    mode_on = true;
    failure_reason.clear();
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    std::memcpy(screen.registers, default_registers, sizeof screen.registers);
    draw_colour = 15;
    text_font = 0;
    text_size = 1;
    fill_pattern = SOLID_FILL;
    fill_colour = 15;
    screen_touched();
    result_code = grOk;
    if (driver) *driver = 9;  // VGA
    if (mode) *mode = 2;      // 640 x 480, 16 colours
}

int graphresult() {
    const int code = result_code;
    result_code = grOk;
    return code;
}

const char* graph_failure_reason() { return failure_reason.c_str(); }

void closegraph() {
    if (!mode_on) return;
    mode_on = false;
    if (const Backend* backend = active_backend()) backend->close();
}

bool graphics_on() { return mode_on; }

void clearviewport() {
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    screen_touched();
}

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
    text_size = std::clamp(size, 1, max_text_size);
}

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    if (const Backend* backend = active_backend(); backend && backend->on_text)
        backend->on_text(x, y, draw_colour, text_font, text_size, text);
    if (text_font == 0)
        draw_bitmap_text(x, y, text);
    else
        draw_stroked_text(x, y, text);
    // Every glyph lies within its font's rows below y.
    const long long rows = text_font == 0 ? 8LL * text_size : scale_units(stroked_cap_height + stroked_descent) + 1;
    rows_touched(y, static_cast<long long>(y) + rows);
}

int textheight(const char*) {
    if (text_font == 0) return 8 * text_size;
    return static_cast<int>(scale_units(stroked_cap_height));
}

int textwidth(const char* text) {
    if (!text) return 0;
    long long units = 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
        if (!printable(*s)) continue;
        units += text_font == 0 ? 8 : stroked_glyphs[*s - font_first_code].advance;
    }
    const long long width = text_font == 0 ? units * text_size : scale_units(units);
    return static_cast<int>(std::min<long long>(width, std::numeric_limits<int>::max()));
}

void setfillstyle(int pattern, int colour) {
    if (pattern != EMPTY_FILL && pattern != SOLID_FILL) {
        result_code = grError;
        return;
    }
    fill_pattern = pattern;
    fill_colour = colour & 15;
}

void bar(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    fill_rect(left, top, right, bottom, fill_pattern == EMPTY_FILL ? 0 : fill_colour);
    rows_touched(top, static_cast<long long>(bottom) + 1);
}

unsigned imagesize(int left, int top, int right, int bottom) {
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
    return static_cast<unsigned>(image_block_length(width, height));
}

void putimage(int x, int y, const void* block, int op) {
    if (!block) return;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    const int width = (bytes[0] | bytes[1] << 8) + 1;
    const int height = (bytes[2] | bytes[3] << 8) + 1;
    if (x < 0 || y < 0 || width > screen_width - x || y >= screen_height) return;
    const int stride = (width + 7) / 8;  // bytes of one plane of one row
    const int rows = std::min(height, screen_height - y);
    const std::uint8_t* row = bytes + 4;
    std::uint8_t decoded[screen_width];
    for (int r = 0; r < rows; ++r, row += 4 * stride) {
        std::uint8_t* out = &screen.pixels[y + r][x];
        if (op == COPY_PUT) {
            decode_row(row, stride, width, out);
            continue;
        }
        decode_row(row, stride, width, decoded);
        for (int i = 0; i < width; ++i) {
            switch (op) {
                case XOR_PUT: out[i] ^= decoded[i]; break;
                case OR_PUT: out[i] |= decoded[i]; break;
                case AND_PUT: out[i] &= decoded[i]; break;
                case NOT_PUT: out[i] = decoded[i] ^ 15; break;
                default: out[i] = decoded[i]; break;
            }
        }
    }
    rows_touched(y, static_cast<long long>(y) + rows);
}

void setallpalette(const PaletteRecord* palette) {
    if (!palette) return;
    const int count = std::min<int>(palette->size, 16);
    for (int i = 0; i < count; ++i)
        if (palette->colors[i] >= 0) screen.registers[i] = static_cast<std::uint8_t>(palette->colors[i]);
    screen_touched();
}

unsigned getpixel(int x, int y) { return on_screen(x, y) ? screen.pixels[y][x] : 0; }

void putpixel(int x, int y, int colour) {
    if (!on_screen(x, y)) return;
    plot(x, y, colour & 15);
    rows_touched(y, static_cast<long long>(y) + 1);
}

std::uint32_t ega_rgb(unsigned v) {
    auto channel = [](unsigned high, unsigned low) { return 0x55u * (2 * high + low); };
    const unsigned r = channel((v >> 2) & 1, (v >> 5) & 1);
    const unsigned g = channel((v >> 1) & 1, (v >> 4) & 1);
    const unsigned b = channel(v & 1, (v >> 3) & 1);
    return r << 16 | g << 8 | b;
}

void screen_to_rgb(std::uint32_t* out) {
    std::uint32_t lookup[16];
    for (int i = 0; i < 16; ++i) lookup[i] = ega_rgb(screen.registers[i]);
    const std::uint8_t* in = &screen.pixels[0][0];
    for (int i = 0; i < screen_width * screen_height; ++i) out[i] = lookup[in[i] & 15];
}
