// Indexed PNG files of colour-index images, through libpng, and the screen
// as such an image. Used by the headless backend's shots, the tests' golden
// images and the tools; the game itself never writes a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_text.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/output/output_file.hpp"

namespace zelmor {

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;    // width * height palette indices, row by row
    std::vector<std::uint32_t> palette;  // 0xRRGGBB per index (at most 256)
};

// Writes image as an 8-bit indexed PNG, replacing the file at path only
// once it is written whole (output_file.hpp). Returns what went wrong,
// naming the file as terminal_safe shows it, or an empty text when written.
ErrorText write_indexed_png(const std::string& path, const IndexedImage& image);
// Writes image as an 8-bit indexed PNG into out, opened and not yet
// replaced, for a tool that replaces several files together.
ErrorText write_indexed_png(OutputFile& out, const IndexedImage& image);

// The largest PNG the reader takes in either direction unless told less
// (a larger max_width or max_height counts as this), and the limit libpng
// is given as its guard of what it allocates.
constexpr int largest_png_side = 16384;

// Reads an indexed PNG (bit depth 1 to 8) from a regular file into image.
// Returns what is wrong for a PNG with a pixel that is not fully opaque (by
// the alpha a tRNS chunk gives its palette entry, an alpha channel or a
// colour key; one whose every pixel is opaque reads as any other), for any
// other kind of PNG, a damaged file (a tRNS chunk damaged, out of its place,
// a second one or of a length its colour type does not give among them,
// which libpng itself would drop), or what is no regular file, naming the
// file as terminal_safe shows it, or an empty text when read. A valid PNG
// wider than max_width or taller than max_height, of any size, is refused
// from its header, before any row is decoded: image then holds its width
// and height and no pixels.
ErrorText read_indexed_png(const std::string& path, IndexedImage& image, int max_width = largest_png_side,
                           int max_height = largest_png_side);

// The top-left width x height pixels of from (held to its size) as an
// image with the colours of its palette registers.
IndexedImage screen_image(const Screen& from, int width, int height);
// Those of the game's screen.
IndexedImage screen_image(int width, int height);
// The whole screen as such an image.
IndexedImage screen_image();

}  // namespace zelmor
