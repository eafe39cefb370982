// The picture's size and place in any output (a window, a full screen, a
// browser canvas) and the scaling of the screen into it. Pure: no display,
// no SDL; the output is a block of 32-bit pixels in memory.
//
// The rule: the largest whole factor of 640 x 480 that fits, when it fills
// at least 85 % of the output's height; otherwise the largest 4:3
// rectangle that fits (width rounded down). Centred, black around it.
// Scaling is sharp: each source pixel becomes a block of whole output
// pixels, and only an output row or column where two source pixels meet
// is their mix, weighted by how much of it each covers. (An output smaller
// than the screen mixes, the same way, every source pixel that each output
// pixel covers.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen.hpp"

namespace zelmor {

// A rectangle of output pixels.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};

// Where a 32-bit output pixel keeps its channels: each 8 bits at its
// shift, and the bits that are always set (an opaque alpha, or none).
// 0xRRGGBB is {16, 8, 0, 0}; a canvas's RGBA bytes in little-endian
// memory are {0, 8, 16, 0xFF000000}.
struct PixelLayout {
    int red_shift = 16, green_shift = 8, blue_shift = 0;
    std::uint32_t opaque = 0;
};

// The picture's rectangle in an output of width x height pixels, by the
// rule above; empty when the output is empty.
PictureRect fit_picture(int width, int height);

// The whole screen through its palette into an output of width x height
// pixels, rows pitch bytes apart: the picture where fit_picture puts it,
// black around it. The one call a caller needs that redraws everything.
void scale_screen(const Screen& screen, int width, int height, PixelLayout layout, std::uint32_t* out,
                  std::ptrdiff_t pitch);

// A prepared scaling into one rectangle, for callers that redraw parts:
// which source pixels each output column and row takes, and in what shares,
// worked out once per size. Then fill_rows converts only the rows asked for.
class PictureScaler {
public:
    PictureScaler() = default;
    PictureScaler(PictureRect picture, PixelLayout layout);

    const PictureRect& picture() const { return picture_; }

    // Takes the screen's palette registers; until the next call every fill
    // uses these colours.
    void set_palette(const std::uint8_t registers[16]);

    // Fills output rows [first, last) (in output coordinates; rows outside
    // the picture are left alone) with the picture's pixels of those rows
    // between its left and right edges. out is the output's pixel (0, 0),
    // rows pitch bytes apart. Nothing outside the picture is written.
    void fill_rows(const Screen& screen, int first, int last, std::uint32_t* out, std::ptrdiff_t pitch) const;

    // The output rows [first, last) that show any of the source rows
    // [source_first, source_last): a source row's block and the seam rows
    // on either side that mix it with its neighbours.
    struct Rows {
        int first = 0, last = 0;
    };
    Rows rows_showing(int source_first, int source_last) const;

    // Fills the output outside the picture black.
    void fill_borders(int width, int height, std::uint32_t* out, std::ptrdiff_t pitch) const;

    // Which of the processor's vector instructions whole-factor rows may
    // use, where it has them: the widest it has (AVX2, else SSSE3; the
    // default), SSSE3 at most, or none. The tests compare each with the
    // plain code.
    enum class VectorCode { none, ssse3, widest };
    static void allow_vector_code(VectorCode allowed);

private:
    // One output column's or row's source pixels: from first, count of them,
    // their shares in share_of[share_at ...], out of the source's length
    // (640 across, 480 down). count 1 is a pixel wholly inside one source pixel.
    struct Span {
        std::int16_t first = 0;
        std::int16_t count = 1;
        std::int32_t share_at = 0;
    };
    struct Axis {
        std::vector<Span> spans;              // one per output column or row of the picture
        std::vector<std::uint16_t> share_of;  // the shares of every span, in order
        std::vector<int> first_output;        // per source pixel: the first output index touching it
        std::vector<int> last_output;         // per source pixel: one past the last
        // An enlarged picture, walked by source pixel: each source pixel's
        // whole output pixels, then perhaps the seam it shares with the next.
        // Seams come in a few kinds, by the share of the first pixel.
        bool walkable = false;                // enlarged, with few kinds of seam
        std::vector<std::uint16_t> pure_run;  // per source pixel: its whole output pixels
        std::vector<std::int8_t> seam_after;  // per source pixel: the kind of the seam after it, or -1
        std::vector<std::int8_t> kind_of;     // per output index: its seam's kind, or -1 when whole
        std::vector<std::uint16_t> kinds;     // per kind: the first pixel's share
    };
    static Axis make_axis(int source_length, int output_length);

    void fill_whole_factor_row(const std::uint8_t* source, std::uint32_t* out) const;
    void fill_row(const std::uint8_t* source, std::uint32_t* out) const;
    void mix_row(const Screen& screen, const Span& span, std::uint32_t* out) const;
    void walk_row(const std::uint8_t* source, std::uint32_t* out) const;
    void walk_seam_row(const std::uint8_t* upper, const std::uint8_t* lower, int kind, std::uint32_t* out) const;

    PictureRect picture_;
    PixelLayout layout_;
    int factor_ = 0;  // the whole factor, when the picture is 640k x 480k; else 0
    Axis across_, down_;
    std::uint32_t colours_[16] = {};                    // the palette as output pixels
    std::uint8_t channels_[16][3] = {};                 // and as red, green, blue
    std::uint64_t pairs_[256] = {};                     // two neighbouring pixels at factor 1, by their two indices
    alignas(16) std::uint8_t pixel_bytes_[4][16] = {};  // byte k (in memory order) of each colour's pixel
    // For a walkable picture, by seam kind and the two source pixels' indices
    // (first | second << 4): a seam column's colour, its red, green and blue
    // sums before rounding (for the corners), and a seam row's colour.
    std::vector<std::uint32_t> across_mix_, across_sums_, down_mix_;
};

}  // namespace zelmor
