// The picture file's records and its reader: a header of 27 bytes, then one
// image block or five strips at data_offset. The reader is a set of pure
// functions over bytes; each says what is wrong (an empty text: nothing),
// so the loader can use them block by block while it streams the file, and
// the tools can read a whole file at once. The writer is beside it
// (writer.hpp); the image block's length and limit are the graphics
// layer's (image_block_length, max_image_block_length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"

// Length of the header at the start of the file.
constexpr std::size_t picture_header_length = 27;
// The last value of bottom that is stored as one block; above it, five strips.
constexpr int last_single_block_bottom = 280;

// The first 27 bytes of a picture file, little-endian.
struct PictureHeader {
    std::uint8_t unread[2];    // bytes 0-1: never looked at
    PaletteRecord palette;     // bytes 2-18: installed before the picture is drawn
    std::int16_t right;        // bytes 19-20: the picture's last column
    std::int16_t bottom;       // bytes 21-22: the picture's last row; decides the form
    std::int32_t data_offset;  // bytes 23-26: where the first block starts
};

// The two words at the start of every image block.
struct ImageBlock {
    std::uint16_t width_minus_1;
    std::uint16_t height_minus_1;
};

// The data area a header announces.
struct PicturePlan {
    std::uint16_t block_size = 0;  // bytes of each block, and of each read
    int count = 0;                 // 1 block, or 5 strips
    int rows = 0;                  // rows in each block: bottom + 1, or s + 1
};

// One block of a whole file: where its bytes start and the screen row of
// its top edge when the picture is drawn from row 0.
struct PlacedBlock {
    std::size_t offset = 0;
    int row = 0;
};

// A whole file that reads well.
struct Picture {
    PictureHeader header{};
    PicturePlan plan;
    std::vector<PlacedBlock> blocks;
};

// Fills header from the first 27 bytes of bytes, field by field.
// Fails when there are fewer.
std::string parse_header(std::span<const std::uint8_t> bytes, PictureHeader& header);

// The form and block size of the data area. Fails for a negative right or
// bottom and for a block of 65536 bytes or more.
std::string plan_picture(const PictureHeader& header, PicturePlan& plan);

// Fails when data_offset is negative or lies past the end of a file of
// file_length bytes.
std::string check_data_offset(const PictureHeader& header, std::uint64_t file_length);

// The two words at the start of a block; bytes holds at least 4.
ImageBlock parse_block_words(const std::uint8_t* bytes);

// Checks block k (0-based) of a plan: that it holds all plan.block_size
// bytes and that its own two words agree with the header. The bytes
// beyond block_size, if any, are not looked at.
std::string check_block(std::span<const std::uint8_t> block, const PictureHeader& header, const PicturePlan& plan,
                        int k);

// Screen row of block k's top edge when the picture is drawn from row 0.
int block_row(const PicturePlan& plan, int k);

// "the block" or "strip 3 of 5", for messages about block k.
std::string block_name(const PicturePlan& plan, int k);

// What of the fit rule a header breaks (wider than 640 or taller than 480
// pixels), or empty. Such a picture still reads: the game draws it as
// putimage does, not at all when too wide, cut at row 479 when too tall.
std::string fit_problem(const PictureHeader& header);

// Reads a whole file: the header, the plan and the blocks to draw, or what
// is wrong, checked in the same order as the loader does.
std::string read_picture(std::span<const std::uint8_t> bytes, Picture& picture);
