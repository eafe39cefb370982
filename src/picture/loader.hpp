// The picture loader: reads the map picture file, installs its palette and
// draws it from row pic_y down, as one block or as five strips.
#pragma once

#include <cstdint>

// The map picture's file name, without a directory: the game looks for it
// in the current directory.
constexpr const char* map_picture_name = "zelpic.bgi";
// Name of the picture file showit reads; map_picture_name unless a caller sets another.
extern const char* pic_name;
// Screen row of the next block's top edge; the callers set it to 0.
extern std::int16_t pic_y;

// Reads and draws the picture named by pic_name. Ends the program with
// status 12 when memory for a block cannot be had, and with status 2 and
// one line on standard error when the file is missing or damaged.
void showit();
