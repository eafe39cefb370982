// The picture loader: reads the picture file's header, installs its
// palette, then reads and draws the picture as one block or as five strips,
// each strip drawn right after its read. The picture records' walk takes the
// steps in order and checks every read before anything of it is drawn; the
// loader gives it the file's reads and the blocks' memory, and draws.
#include "loader.hpp"

#include <cstdio>
#include <string>

#include "picture/records.hpp"
#include "platform/exit_status.hpp"
#include "platform/files.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"
#include "platform/terminal_wait.hpp"

const char* pic_name = map_picture_name;
std::int16_t pic_y = 0;

namespace {

// The open picture file, a handle of the platform's picture file calls; -1: none.
int pic_file = -1;
// Length of the file, to check data_offset against.
long long pic_file_length = 0;
// Length of one block: of one read and of one piece of memory.
std::uint16_t block_size = 0;
// Block memory, slot k for strip k; a single block uses slot 0. Each piece
// is released before the next is taken.
std::uint8_t* block_buffers[5] = {};
// Rows of a strip minus 1 (s), last row of the current strip, and which strip.
std::int16_t strip_step = 0;
std::int16_t strip_bottom = 0;
std::int16_t strip_index = 0;

// Rows are summed in int and kept in 16 bits, held at 32767: a row that far
// down is off the screen either way, and no sum wraps round to a row above.
std::int16_t as_row(int row) { return static_cast<std::int16_t>(row > 32767 ? 32767 : row); }

// Gives back the piece in slot, if any.
void release_slot(int slot) {
    if (!block_buffers[slot]) return;
    release_block_memory(block_buffers[slot]);
    block_buffers[slot] = nullptr;
}

void close_file() {
    if (pic_file >= 0) close_picture_file(pic_file);
    pic_file = -1;
}

// Ends the program over a picture file that cannot be used: graphics mode
// off, one line on standard error naming the file and what is wrong.
[[noreturn]] void bad_picture(const std::string& what) {
    for (int slot = 0; slot < 5; ++slot) release_slot(slot);
    close_file();
    closegraph();
    std::fprintf(stderr, "zelmor: %s: %s\n", pic_name, what.c_str());
    end_program(exit_bad_picture);
}

// Ends the program when a check found something wrong.
void check(const std::string& error) {
    if (!error.empty()) bad_picture(error);
}

// Ends the program when no block memory can be had: graphics mode off,
// the two lines on standard output, one key, status 12.
[[noreturn]] void out_of_heap() {
    close_file();
    closegraph();
    std::fputs("Showit> Out of heap space.\n", stdout);
    std::fputs("Showit> Press any key to abort.", stdout);
    std::fflush(stdout);
    wait_terminal_key();
    end_program(exit_no_memory);
}

// Opens the file (a regular file only) and finds its length, for the
// check of data_offset.
void open_picture() {
    std::string why;
    pic_file = open_picture_file(pic_name, pic_file_length, why);
    if (pic_file < 0) bad_picture(why);
}

// Reads up to count bytes into to; a failing read ends the program.
std::size_t read_bytes(void* to, std::size_t count) {
    std::string why;
    const long long got = read_picture_file(pic_file, to, count, why);
    if (got < 0) bad_picture(why);
    return static_cast<std::size_t>(got);
}

// The loader's steps of the walk over the open file.
class LoaderSteps : public PictureSteps {
    void header_read() override {
        // The whole picture's size; over the limit for every five-strip picture,
        // where the strips' own size replaces it below.
        block_size = static_cast<std::uint16_t>(imagesize(0, 0, header.right, header.bottom));
    }

    void blocks_next() override {
        // The picture's colours are in force before any of its pixels is drawn.
        setallpalette(&header.palette);
        if (std::string why; !seek_picture_file(pic_file, header.data_offset, why))
            bad_picture("cannot seek to data_offset " + std::to_string(header.data_offset) + ": " + why);
        if (!in_strips()) return;
        // Five strips of s + 1 rows at rows 0, s + 1, 2(s + 1) ...; the last
        // one holds a few rows below the picture, drawn like the rest.
        strip_step = static_cast<std::int16_t>((header.bottom + 1) / 5);
        strip_bottom = strip_step;
        block_size = static_cast<std::uint16_t>(imagesize(0, pic_y, header.right, strip_step));
        strip_index = 0;
    }

    // Takes the memory of the block's slot; none ends the program.
    std::span<std::uint8_t> block_memory(const PlacedBlock&) override {
        block_buffers[slot()] = static_cast<std::uint8_t*>(take_block_memory(block_size));
        if (!block_buffers[slot()]) out_of_heap();
        return {block_buffers[slot()], block_size};
    }

    // Reads on from the file's position, which the seek to data_offset and
    // the blocks before, back to back, leave at offset.
    long long read(std::uint64_t, std::uint8_t* to, std::size_t count, std::string& why) override {
        return read_picture_file(pic_file, to, count, why);
    }

    // A good block is drawn at row pic_y and its memory released; the walk
    // stops at a bad one.
    void block_read(const PlacedBlock&, std::span<const std::uint8_t>, const std::string& fault) override {
        if (!fault.empty()) return;
        putimage(0, pic_y, block_buffers[slot()], COPY_PUT);
        release_slot(slot());
        if (!in_strips()) return;
        pic_y = as_row(strip_bottom + 1);
        strip_bottom = as_row(strip_bottom + strip_step + 1);
        ++strip_index;
    }

    bool in_strips() const { return header.bottom > last_single_block_bottom; }
    // Strip k's memory is slot k; a single block's slot 0.
    int slot() const { return in_strips() ? strip_index : 0; }
};

}  // namespace

void showit() {
    open_picture();
    std::uint8_t raw[picture_header_length];
    const std::size_t got = read_bytes(raw, sizeof raw);
    LoaderSteps steps;
    check(walk_picture({raw, got}, static_cast<std::uint64_t>(pic_file_length), steps, AtBlockFault::stop).fault);
    close_file();
}
