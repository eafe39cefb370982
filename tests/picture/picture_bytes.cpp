/*
 * Builds picture files in memory from a TestPicture and writes byte vectors to disk. build_picture
 * fills a 27-byte header and the gap, then appends one block or five, taking the split from
 * layout_rows and layout_blocks and each colour from the layout's pixel function. The store
 * helpers serve it and also patch finished files.
 */
#include "picture_bytes.hpp"

#include <cstdio>
#include <stdexcept>

int pattern_pixel(int x, int y) { return (x / 8 + 3 * y + y / 7) % 16; }

// Above bottom 280 a fifth of the rows plus one goes in each strip, so the strips reach below the
// picture: bottom 387 gives 388 / 5 + 1 = 78, and 5 * 78 = 390 rows.
int layout_rows(const TestPicture& layout) {
    return layout.bottom <= 280 ? layout.bottom + 1 : (layout.bottom + 1) / 5 + 1;
}

int layout_blocks(const TestPicture& layout) { return layout.bottom <= 280 ? 1 : 5; }

void store_u16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value) {
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void store_s32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    // Shifting an unsigned copy stores a negative value as two's complement: -1 becomes four 0xFF
    // bytes.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> build_picture(const TestPicture& layout) {
    std::vector<std::uint8_t> bytes(27 + layout.gap, 0x5A);
    bytes[0] = layout.unread[0];
    bytes[1] = layout.unread[1];
    bytes[2] = layout.palette_size;
    for (int i = 0; i < 16; ++i) bytes[3 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(layout.colors[i]);
    store_u16(bytes, 19, static_cast<unsigned>(layout.right));
    store_u16(bytes, 21, static_cast<unsigned>(layout.bottom));
    store_s32(bytes, 23, static_cast<std::int32_t>(27 + layout.gap));
    const int width = layout.right + 1;
    const int stride = (width + 7) / 8;
    const int rows = layout_rows(layout);
    for (int k = 0; k < layout_blocks(layout); ++k) {
        // Two words, then per row planes 0..3, leftmost pixel in bit 7, then two zero bytes.
        const std::size_t start = bytes.size();
        // 100 x 50 pixels have a stride of 13: 6 + 4 * 13 * 50 = 2606 bytes. The zero fill matters
        // because the loop below only sets bits.
        bytes.resize(start + 6 + 4 * static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows), 0);
        store_u16(bytes, start, static_cast<unsigned>(layout.right));
        store_u16(bytes, start + 2, static_cast<unsigned>(rows - 1));
        for (int r = 0; r < rows; ++r) {
            const int y = k * rows + r;
            for (int x = 0; x < width; ++x) {
                const int colour = layout.pixel(x, y);
                for (int p = 0; p < 4; ++p)
                    if (colour >> p & 1)
                        bytes[start + 4 + static_cast<std::size_t>((4 * r + p) * stride + x / 8)] |=
                            static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return bytes;
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so the file is closed even after a short write; buffered bytes may fail
    // only there.
    if (std::fclose(file) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}
