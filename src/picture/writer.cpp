// The picture file writer, beside the reader (records.cpp) whose rules it
// keeps: header, then one block or five strips in the
// image block layout that putimage draws (rows top to bottom; each row four
// planes 0..3 of ceil(width / 8) bytes, plane p holding bit p of every
// pixel, the leftmost pixel in the most significant bit; two zero bytes
// after the last row).
#include "writer.hpp"

#include <cstddef>
#include <utility>

#include "picture/records.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"

using zelmor::ErrorText;
using zelmor::image_block_length;
using zelmor::max_image_block_length;
using zelmor::screen_height;
using zelmor::screen_width;

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// Appends one block holding picture rows first .. first + rows - 1; rows at
// or past height are colour 0.
void append_block(std::vector<std::uint8_t>& out, const std::uint8_t* indices, int width, int height, int first,
                  int rows) {
    const std::size_t stride = static_cast<std::size_t>((width + 7) / 8);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(image_block_length(width, rows)), 0);
    put_u16(out, start, static_cast<unsigned>(width - 1));
    put_u16(out, start + 2, static_cast<unsigned>(rows - 1));
    for (int r = 0; r < rows; ++r) {
        const int y = first + r;
        if (y >= height) break;  // padding rows stay zero: colour 0
        std::uint8_t* planes = &out[start + 4 + static_cast<std::size_t>(r) * 4 * stride];
        const std::uint8_t* row = indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            for (int p = 0; p < 4; ++p)
                if (row[x] & (1 << p))
                    planes[static_cast<std::size_t>(p) * stride + static_cast<std::size_t>(x >> 3)] |= bit;
        }
    }
}

}  // namespace

int stored_picture_height(int width, int height) {
    if (width < 1 || height < 1 || width > screen_width || height > screen_height) return 0;
    const int single_rows = last_single_block_bottom + 1;  // the most rows one block holds
    if (height <= single_rows && image_block_length(width, height) <= max_image_block_length) return height;
    const int stored = height <= single_rows ? single_rows + 1 : height;
    if (image_block_length(width, stored / 5 + 1) > max_image_block_length) return 0;
    return stored;
}

ErrorText make_picture_file(const std::uint8_t* indices, int width, int height, const std::uint8_t registers[16],
                            std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (width < 1 || height < 1) {
        return "a picture needs at least one column and one row, not " + std::to_string(width) + " x " +
               std::to_string(height);
    }
    if (width > screen_width || height > screen_height) {
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " does not fit the 640 x 480 screen";
    }
    if (!indices || !registers) { return "no pixels or no palette given"; }
    for (int i = 0; i < 16; ++i) {
        if (registers[i] > 63) {
            return "palette register " + std::to_string(i) + " is " + std::to_string(registers[i]) +
                   ", not an EGA colour (0 to 63)";
        }
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        if (indices[i] > 15) {
            return "pixel (" + std::to_string(i % static_cast<std::size_t>(width)) + ", " +
                   std::to_string(i / static_cast<std::size_t>(width)) + ") has colour index " +
                   std::to_string(indices[i]) + ", more than 15";
        }
    }
    const int stored = stored_picture_height(width, height);
    if (stored == 0) {
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " needs blocks of more than " + std::to_string(max_image_block_length) + " bytes";
    }

    std::vector<std::uint8_t> out(picture_header_length, 0);
    out[2] = 16;  // palette size: all 16 entries take effect
    for (int i = 0; i < 16; ++i) out[3 + static_cast<std::size_t>(i)] = registers[i];
    put_u16(out, 19, static_cast<unsigned>(width - 1));
    put_u16(out, 21, static_cast<unsigned>(stored - 1));
    put_u32(out, 23, static_cast<std::uint32_t>(picture_header_length));
    if (stored - 1 <= last_single_block_bottom) {
        append_block(out, indices, width, height, 0, stored);
    } else {
        const int step = stored / 5;  // (bottom + 1) div 5
        for (int k = 0; k < 5; ++k) append_block(out, indices, width, height, k * (step + 1), step + 1);
    }
    bytes = std::move(out);
    return {};
}
