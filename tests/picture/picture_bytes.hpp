// Picture files for the tests, built byte by byte here, apart from the
// tools' writer, so that odd and broken files can be made as easily as
// good ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Colour index of the tests' pattern at (x, y): changes from row to row and
// every 8 columns, so a block drawn a row off or a plane out of order shows.
int pattern_pixel(int x, int y);

struct TestPicture {
    int right = 0;
    int bottom = 0;
    std::uint8_t unread[2] = {0, 0};
    std::uint8_t palette_size = 16;
    std::int8_t colors[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::size_t gap = 0;  // bytes between the header and the data area, 0x5A each
    // Colour of (x, y), rows below bottom included.
    std::function<int(int, int)> pixel = pattern_pixel;
};

// Rows in each block and how many blocks, by the file format's rule.
int layout_rows(const TestPicture& layout);
int layout_blocks(const TestPicture& layout);

// A whole file for the picture: header, gap, then the blocks, data_offset = 27 + gap.
std::vector<std::uint8_t> build_picture(const TestPicture& layout);

// Little-endian stores, to damage a file on purpose.
void store_u16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value);
void store_s32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value);

// Writes bytes to path; throws when it cannot.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
