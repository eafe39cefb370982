// The rasterisers: text in both fonts, filled rectangles and image blocks,
// each drawn into the screen it is given.
#include "raster.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fonts.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelmor {

namespace {

// How many glyph masks, of either font, have been made so far.
int glyph_masks_made = 0;

// Font 0's glyphs: each glyph's readable rows packed into one byte a row,
// bit 7 the leftmost dot, and spread at one size n to the 8n pixel bytes
// each row covers, 0xff under a set dot and 0 elsewhere, held as n words
// of eight bytes. Both are made for a glyph when it is first drawn at that
// size: a screen of the game draws few of the 95 glyphs.
struct BitmapGlyph {
    std::uint8_t rows[8] = {};
    bool packed = false;
};
const BitmapGlyph& packed_glyph(int g) {
    static BitmapGlyph glyphs[font_glyph_count];
    BitmapGlyph& glyph = glyphs[g];
    if (!glyph.packed) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (font8x8_bit(g + font_first_code, x, y)) glyph.rows[y] |= static_cast<std::uint8_t>(0x80 >> x);
        glyph.packed = true;
    }
    return glyph;
}

struct BitmapMask {
    std::uint64_t rows[8 * max_text_size];  // [row][word], n words a row
    bool made = false;
};
const BitmapMask& bitmap_mask(int g, int n) {
    static std::unique_ptr<BitmapMask[]> cache[max_text_size + 1];
    std::unique_ptr<BitmapMask[]>& slot = cache[n];
    if (!slot) slot = std::make_unique<BitmapMask[]>(font_glyph_count);
    BitmapMask& mask = slot[g];
    if (!mask.made) {
        const BitmapGlyph& glyph = packed_glyph(g);
        const auto dot = static_cast<std::size_t>(n);
        for (int gy = 0; gy < 8; ++gy) {
            std::uint8_t bytes[8 * max_text_size] = {};
            for (int gx = 0; gx < 8; ++gx)
                if (glyph.rows[gy] & (0x80u >> gx)) std::memset(bytes + gx * n, 0xff, dot);
            std::memcpy(&mask.rows[static_cast<std::size_t>(gy) * dot], bytes, 8 * dot);
        }
        mask.made = true;
        ++glyph_masks_made;
    }
    return mask;
}

// Font 2's glyphs as masks: for one size and one pen phase, the pixels
// each glyph's strokes cover, from the pen's whole pixel at the text's top.
// A pen at design unit u stands at u * size / 8 pixels: a whole part and a
// phase, the eighths left over, which decides how the glyph's points round.
// Each glyph's mask at a (size, phase) is drawn when that glyph is first
// drawn there, by walking its strokes one pixel at a time (a line of the
// game uses few of the 95 glyphs at each phase); drawing a line of text
// then sets only the masks' pixels, so whatever lies between the strokes
// stays as it was.

// A pixel of a mask as its offset from the pen's pixel on the screen,
// y * screen_width + x; x stays below max_mask_side, so both come back.
using MaskPixel = std::uint16_t;

// A mask's pixels are set in groups of this many, one loop round for each,
// so that few rounds end; its last group is filled up with copies of its
// first pixel, set twice.
constexpr int mask_pixel_group = 8;
struct GlyphMask {
    std::vector<MaskPixel> pixels;
    int count = 0;      // without the copies that fill its last group
    int width = 0;      // columns of the box around the pixels
    int advance = 0;    // the glyph's, in design units
    bool made = false;  // drawn yet
};
struct StrokedMasks {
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

void draw_mask(GlyphMask& mask, int g, int size, int phase) {
    // Rounded to nearest like stroked_pixels; every design unit is >= 0.
    auto x_of = [&](int units) { return (phase + units * size + stroked_units_per_size / 2) / stroked_units_per_size; };
    auto y_of = [&](int units) { return (units * size + stroked_units_per_size / 2) / stroked_units_per_size; };
    bool ink[max_mask_side][max_mask_side] = {};
    mask.advance = stroked_glyphs[g].advance;
    int height = 0;
    for (const StrokedSegment& s : stroked_segments(g + font_first_code))
        walk_line(x_of(s.x0), y_of(s.y0), x_of(s.x1), y_of(s.y1), [&](int x, int y) {
            ink[y][x] = true;
            mask.width = std::max(mask.width, x + 1);
            height = std::max(height, y + 1);
        });
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (ink[y][x]) mask.pixels.push_back(static_cast<MaskPixel>(y * screen_width + x));
    mask.count = static_cast<int>(mask.pixels.size());
    if (mask.count)
        while (mask.pixels.size() % mask_pixel_group) mask.pixels.push_back(mask.pixels[0]);
    mask.made = true;
    ++glyph_masks_made;
}

// The masks of one (size, phase), each glyph's still to be drawn.
StrokedMasks& stroked_masks(int size, int phase) {
    static std::unique_ptr<StrokedMasks> cache[max_text_size + 1][stroked_units_per_size];
    std::unique_ptr<StrokedMasks>& slot = cache[size][phase];
    if (!slot) slot = std::make_unique<StrokedMasks>();
    return *slot;
}

// Spreads the eight bits of a plane byte into eight pixel bytes as they lie
// in memory, the most significant bit into the first (leftmost) byte: byte
// i of spread[b] is 1 when bit 7 - i of b is set.
struct PlaneSpread {
    std::uint64_t bits[256];
    constexpr PlaneSpread() : bits{} {
        for (int b = 0; b < 256; ++b) {
            std::array<std::uint8_t, 8> pixels{};
            for (int i = 0; i < 8; ++i)
                pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((b >> (7 - i)) & 1);
            bits[b] = std::bit_cast<std::uint64_t>(pixels);
        }
    }
};
constexpr PlaneSpread plane_spread{};

// Eight pixels from the four plane bytes that hold them.
inline std::uint64_t eight_pixels(std::uint8_t p0, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
    return plane_spread.bits[p0] | plane_spread.bits[p1] << 1 | plane_spread.bits[p2] << 2 | plane_spread.bits[p3] << 3;
}

// A plane's eight bytes at a time: all 64 of their pixels have the plane's
// bit clear (0) or all have it set (~0).
inline bool plane_word_uniform(std::uint64_t word) { return word + 1 <= 1; }

#if defined(__SSE2__)
// Sixteen bytes of each plane at a time, 128 pixels: a byte whose four
// planes' bytes are each 0 or 0xff stands for eight pixels of one colour,
// whose bit k is bit 0 of plane k's byte. All sixteen are stored as such
// eight-pixel runs in one go; then each byte of the row that is not (a
// picture's edges, lines and labels, about one in ten) is stored again
// through the look-up, in one pass over the row, whose end is the only
// turn the processor cannot foresee. Returns how many bytes of each plane
// it took: a whole number of sixteen, at most 64 + 16 (a row of the
// screen's width).
int decode_wide(const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, const std::uint8_t* p3,
                int whole, std::uint8_t* out) {
    const __m128i none = _mm_setzero_si128(), all = _mm_set1_epi8(-1);
    auto uniform = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, none), _mm_cmpeq_epi8(v, all)); };
    auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    const int taken = std::min(whole, screen_width / 8) / 16 * 16;
    std::uint64_t odd_low = 0, odd_high = 0;  // the bytes to store again: 0 to 63, 64 on
    for (int c = 0; c < taken; c += 16) {
        const __m128i v0 = load(p0 + c), v1 = load(p1 + c), v2 = load(p2 + c), v3 = load(p3 + c);
        const __m128i even = _mm_and_si128(_mm_and_si128(uniform(v0), uniform(v1)), _mm_and_si128(uniform(v2), uniform(v3)));
        const __m128i colour =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(v0, _mm_set1_epi8(1)), _mm_and_si128(v1, _mm_set1_epi8(2))),
                         _mm_or_si128(_mm_and_si128(v2, _mm_set1_epi8(4)), _mm_and_si128(v3, _mm_set1_epi8(8))));
        const __m128i two_low = _mm_unpacklo_epi8(colour, colour), two_high = _mm_unpackhi_epi8(colour, colour);
        const __m128i four[4] = {_mm_unpacklo_epi16(two_low, two_low), _mm_unpackhi_epi16(two_low, two_low),
                                 _mm_unpacklo_epi16(two_high, two_high), _mm_unpackhi_epi16(two_high, two_high)};
        auto* to = reinterpret_cast<__m128i*>(out + 8 * c);
        for (int j = 0; j < 4; ++j) {
            _mm_storeu_si128(to + 2 * j, _mm_unpacklo_epi32(four[j], four[j]));
            _mm_storeu_si128(to + 2 * j + 1, _mm_unpackhi_epi32(four[j], four[j]));
        }
        const std::uint64_t odd = ~static_cast<unsigned>(_mm_movemask_epi8(even)) & 0xffffu;
        if (c < 64)
            odd_low |= odd << c;
        else
            odd_high |= odd << (c - 64);
    }
    auto store_again = [&](std::uint64_t odd, int first) {
        for (; odd; odd &= odd - 1) {
            const int k = first + std::countr_zero(odd);
            const std::uint64_t eight = eight_pixels(p0[k], p1[k], p2[k], p3[k]);
            std::memcpy(out + 8 * k, &eight, 8);
        }
    };
    store_again(odd_low, 0);
    store_again(odd_high, 64);
    return taken;
}
#endif

// Turns one row of an image block (four planes of stride bytes each) into
// width colour indices at out; the caller clips. Most of a picture's rows
// are wide areas of one colour, where all four planes' bytes are 0 or
// 0xff: those pixels are stored without a look-up, sixteen bytes of each
// plane at a time where the processor has the vector instructions, else
// 64 pixels at a time where all four planes' words are uniform.
void decode_row(const std::uint8_t* planes, int stride, int width, std::uint8_t* out) {
    const std::uint8_t* p0 = planes;
    const std::uint8_t* p1 = planes + stride;
    const std::uint8_t* p2 = planes + 2 * stride;
    const std::uint8_t* p3 = planes + 3 * stride;
    const int whole = width / 8;
#if defined(__SSE2__)
    int c = decode_wide(p0, p1, p2, p3, whole, out);
#else
    int c = 0;
#endif
    for (; c + 8 <= whole; c += 8) {
        std::uint64_t w0, w1, w2, w3;
        std::memcpy(&w0, p0 + c, 8);
        std::memcpy(&w1, p1 + c, 8);
        std::memcpy(&w2, p2 + c, 8);
        std::memcpy(&w3, p3 + c, 8);
        if (plane_word_uniform(w0) && plane_word_uniform(w1) && plane_word_uniform(w2) && plane_word_uniform(w3)) {
            const std::uint64_t colour = (w0 & 0x0101010101010101ull) | (w1 & 0x0101010101010101ull) << 1 |
                                         (w2 & 0x0101010101010101ull) << 2 | (w3 & 0x0101010101010101ull) << 3;
            for (int k = 0; k < 8; ++k) std::memcpy(out + 8 * (c + k), &colour, 8);
            continue;
        }
        for (int k = c; k < c + 8; ++k) {
            const std::uint64_t eight = eight_pixels(p0[k], p1[k], p2[k], p3[k]);
            std::memcpy(out + 8 * k, &eight, 8);
        }
    }
    for (; c < whole; ++c) {
        const std::uint64_t eight = eight_pixels(p0[c], p1[c], p2[c], p3[c]);
        std::memcpy(out + 8 * c, &eight, 8);
    }
    if (const int rest = width % 8) {
        const std::uint64_t eight = eight_pixels(p0[whole], p1[whole], p2[whole], p3[whole]);
        std::memcpy(out + 8 * whole, &eight, static_cast<std::size_t>(rest));
    }
}

}  // namespace

void fill_rect(Screen& target, long long x0, long long y0, long long x1, long long y1, int colour) {
    x0 = std::max(x0, 0LL);
    y0 = std::max(y0, 0LL);
    x1 = std::min(x1, static_cast<long long>(screen_width - 1));
    y1 = std::min(y1, static_cast<long long>(screen_height - 1));
    if (x0 > x1 || y0 > y1) return;
    if (x0 == 0 && x1 == screen_width - 1) {
        // Whole rows lie back to back: one fill for all of them.
        std::memset(&target.pixels[y0][0], colour, static_cast<std::size_t>((y1 - y0 + 1) * screen_width));
        return;
    }
    for (long long y = y0; y <= y1; ++y)
        std::memset(&target.pixels[y][x0], colour, static_cast<std::size_t>(x1 - x0 + 1));
}

long long stroked_pixels(long long units, int size) {
    const long long scaled = units * size;
    return scaled >= 0 ? (scaled + stroked_units_per_size / 2) / stroked_units_per_size
                       : -((-scaled + stroked_units_per_size / 2) / stroked_units_per_size);
}

// Font 0: each set dot of a glyph becomes an n x n square. A glyph wholly
// on the screen is set row by row through its mask, eight bytes at a time,
// each keeping what lies under the mask's clear bytes; one across an edge
// is clipped bar by bar, a bar for each run of set dots in a row. Glyphs
// that start past the right edge end the text, since nothing more shows.
void draw_bitmap_text(Screen& target, long long x, long long y, int size, int colour, const char* text) {
    const int n = size;
    if (y >= screen_height || y + 8 * n <= 0) return;
    const bool rows_inside = y >= 0 && y + 8 * n <= screen_height;
    const std::uint64_t colour_bytes = 0x0101010101010101ull * static_cast<std::uint8_t>(colour);
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s && x < screen_width; ++s) {
        if (!has_glyph(*s)) continue;
        const int g = *s - font_first_code;
        if (rows_inside && x >= 0 && x + 8 * n <= screen_width) {
            std::uint8_t* row = &target.pixels[0][0] + y * screen_width + x;
            const std::uint64_t* mask = bitmap_mask(g, n).rows;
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
                const unsigned row = packed_glyph(g).rows[gy];
                for (int gx = 0; gx < 8;) {
                    if (!(row & (0x80u >> gx))) {
                        ++gx;
                        continue;
                    }
                    int end = gx;
                    while (end < 8 && (row & (0x80u >> end))) ++end;
                    fill_rect(target, x + gx * n, y + gy * n, x + end * n - 1, y + gy * n + n - 1, colour);
                    gx = end;
                }
            }
        }
        x += 8 * n;
    }
}

int glyph_masks_made_so_far() { return glyph_masks_made; }

void draw_text(Screen& target, long long x, long long y, int font, int size, int colour, const char* text) {
    if (font == 0)
        draw_bitmap_text(target, x, y, size, colour, text);
    else
        draw_stroked_text(target, x, y, size, colour, text);
}

long long text_width(int font, int size, const char* text) {
    long long units = 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
        if (!has_glyph(*s)) continue;
        units += font == 0 ? 8 : stroked_glyphs[*s - font_first_code].advance;
    }
    return font == 0 ? units * size : stroked_pixels(units, size);
}

int text_height(int font, int size) {
    return font == 0 ? 8 * size : static_cast<int>(stroked_pixels(stroked_cap_height, size));
}

// Font 2: each glyph's mask placed at the pen, which moves on by the
// glyph's advance in design units so that rounding never adds up along a
// line. A glyph wholly on the screen is set from its offsets, a group of
// pixels at a time; one across an edge keeps only its pixels on the screen.
void draw_stroked_text(Screen& target, long long x, long long y, int text_size, int text_colour, const char* text) {
    const long long depth = stroked_pixels(stroked_cap_height + stroked_descent, text_size);  // the descent line's row
    if (y >= screen_height || y + depth < 0) return;
    // Every glyph's rows lie on the screen, so only its columns need a look.
    const bool rows_inside = y >= 0 && y + depth < screen_height;
    std::uint8_t* const top_row = &target.pixels[0][0] + (rows_inside ? y * screen_width : 0);
    // Held apart from the target and the masks: a store of a pixel byte
    // could otherwise be taken to change them, and they would be read again
    // at every pixel.
    const auto colour = static_cast<std::uint8_t>(text_colour);
    const auto size = static_cast<unsigned>(text_size);
    StrokedMasks* by_phase[stroked_units_per_size] = {};
    std::uint64_t pen = 0;  // design units from x
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
        if (!has_glyph(*s)) continue;
        const std::uint64_t eighths = pen * size;
        const long long left = x + static_cast<long long>(eighths / stroked_units_per_size);
        if (left >= screen_width) return;
        const auto phase = static_cast<std::size_t>(eighths % stroked_units_per_size);
        if (!by_phase[phase]) by_phase[phase] = &stroked_masks(text_size, static_cast<int>(phase));
        GlyphMask& made = by_phase[phase]->glyphs[*s - font_first_code];
        if (!made.made) draw_mask(made, *s - font_first_code, text_size, static_cast<int>(phase));
        struct {
            const MaskPixel* pixels;
            int count, width;
        } const mask{made.pixels.data(), made.count, made.width};
        pen += static_cast<unsigned>(made.advance);
        if (rows_inside && left >= 0 && left + mask.width <= screen_width) {
            std::uint8_t* const corner = top_row + left;
            for (int i = 0; i < mask.count; i += mask_pixel_group)
                for (int k = 0; k < mask_pixel_group; ++k) corner[mask.pixels[i + k]] = colour;
        } else if (left + mask.width > 0) {
            for (int i = 0; i < mask.count; ++i) {
                const long long px = left + mask.pixels[i] % screen_width, py = y + mask.pixels[i] / screen_width;
                if (px >= 0 && px < screen_width && py >= 0 && py < screen_height) target.pixels[py][px] = colour;
            }
        }
    }
}

int put_block(Screen& target, int x, int y, const std::uint8_t* block, BlockOp op) {
    const int width = (block[0] | block[1] << 8) + 1;
    const int height = (block[2] | block[3] << 8) + 1;
    if (x < 0 || y < 0 || width > screen_width - x || y >= screen_height) return 0;
    const int stride = (width + 7) / 8;  // bytes of one plane of one row
    const int rows = std::min(height, screen_height - y);
    const std::uint8_t* row = block + 4;
    std::uint8_t decoded[screen_width];
    for (int r = 0; r < rows; ++r, row += 4 * stride) {
        std::uint8_t* out = &target.pixels[y + r][x];
        if (op == BlockOp::copy) {
            decode_row(row, stride, width, out);
            continue;
        }
        decode_row(row, stride, width, decoded);
        for (int i = 0; i < width; ++i) {
            switch (op) {
                case BlockOp::exclusive_or: out[i] ^= decoded[i]; break;
                case BlockOp::inclusive_or: out[i] |= decoded[i]; break;
                case BlockOp::bitwise_and: out[i] &= decoded[i]; break;
                case BlockOp::inverted_copy: out[i] = decoded[i] ^ 15; break;
                case BlockOp::copy: out[i] = decoded[i]; break;
            }
        }
    }
    return rows;
}

}  // namespace zelmor
