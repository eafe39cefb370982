// The picture loader: reads the map picture, installs its palette and
// draws it from row pic_y down, as one block or as five strips.
#pragma once

#include <cstdint>
#include <string>

namespace zelmor {
class PictureSource;
}

// The map picture's file name, without a directory: the game looks for it
// in the current directory.
constexpr const char* map_picture_name = "zelpic.bgi";
// Name of the picture file showit reads; map_picture_name unless a caller sets another.
extern const char* pic_name;
// Screen row of the next block's top edge; the callers set it to 0.
extern std::int16_t pic_y;

// Reads and draws the picture named by pic_name from the picture source
// the backend set (platform/picture_source.hpp). Ends the program with
// status 12 when memory for a block cannot be had, and with status 2 and
// one line on standard error when the file is missing or damaged.
void showit();

// What became of a picture drawn by draw_picture: drawn whole (fault
// empty, out_of_memory false), stopped at what is wrong with it (the line
// the player is told, without the file's name), or stopped when no memory
// could be had for a block.
struct PictureDrawn {
    std::string fault;
    bool out_of_memory = false;
};

// The loader's work on a picture of length bytes open in source, as showit
// does it, without ending the program: the header read at offset 0, the
// palette installed, then each block read at its offset into block memory
// of the size the game computes with imagesize, checked and drawn at pic_y,
// which moves down a strip at a time. Holds no block memory when it returns.
PictureDrawn draw_picture(zelmor::PictureSource& source, std::uint64_t length);
