// The picture file writer: colour indices and palette registers to the
// bytes of a picture file ("zelpic.bgi") that the game reads, by the rules
// of records.hpp. A library of its own, linked by the tools and tests; the
// game itself never writes picture files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_text.hpp"

// Puts into bytes the picture file of width x height colour indices (0..15,
// row by row) with the 16 palette register values, one block or five strips
// by the file format's rule. Returns what is wrong (bytes left empty), or
// an empty text when written.
//
// What is written: bytes 0-1 zero; a palette of size 16 holding the
// registers; right = width - 1; data_offset = 27 (the blocks follow the
// header at once). A picture of 281 rows or fewer whose single block fits
// 65535 bytes is one block. Anything else is five strips of s + 1 rows,
// s = height div 5, the rows below the picture colour 0; a picture of 281
// rows or fewer that is too big for one block first grows to 282 rows
// (bottom 281, the least height that is stored in strips), the new rows
// colour 0.
// Refused: width or height below 1, a picture wider than 640 or taller than
// 480 (the screen), an index above 15, a register above 63 (no EGA colour).
zelmor::ErrorText make_picture_file(const std::uint8_t* indices, int width, int height,
                                    const std::uint8_t registers[16], std::vector<std::uint8_t>& bytes);

// The height that make_picture_file stores for a picture: height itself, or
// 282 when a picture of 281 rows or fewer needs strips. 0 when the picture
// cannot be written.
int stored_picture_height(int width, int height);
