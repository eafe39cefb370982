// The picture file's records and its reader: a header of 27 bytes, then one
// image block or five strips at data_offset. The checks are pure functions
// over bytes; each says what is wrong (an empty text: nothing). The walk
// (walk_picture) takes them in the one order the game's loader takes them,
// over reads its caller gives, so the loader streams the file block by
// block, zelpic reads it piece by piece and the tests and fuzz target read
// it from memory, all by the same steps. The writer is beside it
// (writer.hpp); the image block's length and limit are the graphics
// layer's (image_block_length, max_image_block_length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error_text.hpp"
#include "platform/graphics/graphics.hpp"

// Length of the header at the start of the file.
constexpr std::size_t picture_header_length = 27;
// The last value of bottom that is stored as one block; above it, five strips.
constexpr int last_single_block_bottom = 280;

// The first 27 bytes of a picture file, little-endian.
struct PictureHeader {
    std::uint8_t unread[2];    // bytes 0-1: never looked at but as the start of a PNG signature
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

// One block of a file: where its bytes start, the screen row of its top
// edge when the picture is drawn from row 0, and which block it is (0-based).
struct PlacedBlock {
    std::size_t offset = 0;
    int row = 0;
    int k = 0;
};

// A whole file that reads well.
struct Picture {
    PictureHeader header{};
    PicturePlan plan;
    std::vector<PlacedBlock> blocks;
};

// Fails for a file whose first bytes, head, are a PNG's signature: a PNG put
// in the picture's place (zelpic frompng makes a picture file of it), whose
// bytes read as a header would give a data area of nonsense.
zelmor::ErrorText check_not_png(std::span<const std::uint8_t> head);

// Fills header from the first 27 bytes of bytes, field by field.
// Fails when there are fewer.
zelmor::ErrorText parse_header(std::span<const std::uint8_t> bytes, PictureHeader& header);

// The form and block size of the data area. Fails for a negative right or
// bottom and for a block of 65536 bytes or more.
zelmor::ErrorText plan_picture(const PictureHeader& header, PicturePlan& plan);

// Fails when data_offset is negative or lies past the end of a file of
// file_length bytes.
zelmor::ErrorText check_data_offset(const PictureHeader& header, std::uint64_t file_length);

// The two words at the start of a block; bytes holds at least 4.
ImageBlock parse_block_words(const std::uint8_t* bytes);

// Checks block k (0-based) of a plan: that it holds all plan.block_size
// bytes and that its own two words agree with the header. The bytes
// beyond block_size, if any, are not looked at.
zelmor::ErrorText check_block(std::span<const std::uint8_t> block, const PictureHeader& header, const PicturePlan& plan,
                              int k);

// Screen row of block k's top edge when the picture is drawn from row 0.
int block_row(const PicturePlan& plan, int k);

// "the block" or "strip 3 of 5", for messages about block k.
std::string block_name(const PicturePlan& plan, int k);

// What of the fit rule a header breaks (wider than 640 or taller than 480
// pixels), or empty. Such a picture still reads: the game draws it as
// putimage does, not at all when too wide, cut at row 479 when too tall.
zelmor::ErrorText fit_problem(const PictureHeader& header);

// The step a walk over a picture file ended at.
enum class WalkStep {
    header,       // the file is a PNG, or the header is cut short
    plan,         // the header announces no data area that can be read
    data_offset,  // data_offset lies outside the file
    read,         // a read failed
    blocks,       // every block was walked, or the walk stopped at a block's fault
};

// Where a walk ended, and the fault that ended it or, at the blocks, the
// first fault of a block; an empty fault: the file reads well.
struct WalkEnd {
    WalkStep step = WalkStep::header;
    std::string fault;
};

// Whether a walk stops at the first block that is wrong, as the game does,
// or goes on to the last, as zelpic info does to name every fault.
enum class AtBlockFault { stop, go_on };

// What a walk's caller does at its steps: the reads, the memory of each
// block, and whatever it makes of each step. The walk fills header and plan
// as it finds them; the steps see them there.
class PictureSteps {
public:
    virtual ~PictureSteps() = default;

    PictureHeader header{};
    PicturePlan plan;

    // The header is parsed; its plan is made next.
    virtual void header_read() {}
    // The plan is sound; data_offset is checked next.
    virtual void planned() {}
    // data_offset lies in the file; the blocks are read next, in order.
    virtual void blocks_next() {}
    // block is next: its memory is asked for, then it is read.
    virtual void block_next(const PlacedBlock&) {}
    // Memory for block, which is read next: as many bytes as it holds are
    // asked of read (the plan's block_size, as a rule).
    virtual std::span<std::uint8_t> block_memory(const PlacedBlock& block) = 0;
    // Reads up to count bytes of the file from offset on into to. Gives how
    // many came (fewer when the file ends or the read comes short), or -1
    // with what is wrong in why.
    virtual long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) = 0;
    // block was read into its memory and checked: bytes are those that came,
    // fault what is wrong with them (empty: nothing).
    virtual void block_read(const PlacedBlock& block, std::span<const std::uint8_t> bytes,
                            const std::string& fault) = 0;
};

// Walks a picture file of file_length bytes whose first bytes are head (27,
// or as many as the file holds): a PNG refused before anything is taken
// from its bytes, the header parsed, its plan, data_offset checked against
// file_length, then each block in turn taken into memory, read and
// checked. A PNG, a fault of the header, the plan or data_offset and a
// failing read end the walk; a block's fault ends it at stop.
WalkEnd walk_picture(std::span<const std::uint8_t> head, std::uint64_t file_length, PictureSteps& steps,
                     AtBlockFault at_fault);

// Reads a whole file: the header, the plan and the blocks to draw, or what
// is wrong, by the walk the loader takes.
zelmor::ErrorText read_picture(std::span<const std::uint8_t> bytes, Picture& picture);
