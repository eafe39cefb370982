// The picture loader: reads the picture file's header, installs its
// palette, then reads and draws the picture as one block or as five strips,
// each strip drawn right after its read. The picture records' walk takes the
// steps in order and checks every read before anything of it is drawn; the
// loader gives it the source's reads at the walk's offsets and the blocks'
// memory, and draws.
#include "loader.hpp"

#include <cstdio>
#include <string>

#include "picture/records.hpp"
#include "platform/exit_status.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"
#include "platform/terminal_wait.hpp"

using zelmor::exit_bad_picture;
using zelmor::exit_no_memory;
using zelmor::open_picture;
using zelmor::picture_source;
using zelmor::PictureSource;
using zelmor::wait_terminal_key;

const char* pic_name = map_picture_name;
std::int16_t pic_y = 0;

namespace {

// Rows are summed in int and kept in 16 bits, held at 32767: a row that far
// down is off the screen either way, and no sum wraps round to a row above.
std::int16_t as_row(int row) { return static_cast<std::int16_t>(row > 32767 ? 32767 : row); }

// The loader's steps of the walk over the open picture.
class LoaderSteps : public PictureSteps {
public:
    explicit LoaderSteps(PictureSource& source) : source_(source) {}
    ~LoaderSteps() override {
        for (int slot = 0; slot < 5; ++slot) release_slot(slot);
    }

    // No memory could be had for a block: the walk stopped there.
    bool out_of_memory = false;

private:
    void header_read() override {
        // The whole picture's size; over the limit for every five-strip picture,
        // where the strips' own size replaces it below.
        block_size_ = static_cast<std::uint16_t>(imagesize(0, 0, header.right, header.bottom));
    }

    void blocks_next() override {
        // The picture's colours are in force before any of its pixels is drawn.
        setallpalette(&header.palette);
        if (!in_strips()) return;
        // Five strips of s + 1 rows at rows 0, s + 1, 2(s + 1) ...; the last
        // one holds a few rows below the picture, drawn like the rest.
        strip_step_ = static_cast<std::int16_t>((header.bottom + 1) / 5);
        strip_bottom_ = strip_step_;
        block_size_ = static_cast<std::uint16_t>(imagesize(0, pic_y, header.right, strip_step_));
        strip_index_ = 0;
    }

    // Takes the memory of the block's slot; where none can be had the walk
    // is given none, reads nothing into it and stops at the block.
    std::span<std::uint8_t> block_memory(const PlacedBlock&) override {
        buffers_[slot()] = static_cast<std::uint8_t*>(take_block_memory(block_size_));
        if (!buffers_[slot()]) {
            out_of_memory = true;
            return {};
        }
        return {buffers_[slot()], block_size_};
    }

    long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
        if (count == 0) return 0;
        return source_.read_at(offset, to, count, why);
    }

    // A good block is drawn at row pic_y and its memory released; the walk
    // stops at a bad one.
    void block_read(const PlacedBlock&, std::span<const std::uint8_t>, const std::string& fault) override {
        if (!fault.empty()) return;
        putimage(0, pic_y, buffers_[slot()], COPY_PUT);
        release_slot(slot());
        if (!in_strips()) return;
        pic_y = as_row(strip_bottom_ + 1);
        strip_bottom_ = as_row(strip_bottom_ + strip_step_ + 1);
        ++strip_index_;
    }

    bool in_strips() const { return header.bottom > last_single_block_bottom; }
    // Strip k's memory is slot k; a single block's slot 0.
    int slot() const { return in_strips() ? strip_index_ : 0; }

    // Gives back the piece in slot, if any.
    void release_slot(int slot) {
        if (!buffers_[slot]) return;
        release_block_memory(buffers_[slot]);
        buffers_[slot] = nullptr;
    }

    PictureSource& source_;
    // Length of one block: of one read and of one piece of memory.
    std::uint16_t block_size_ = 0;
    // Block memory, slot k for strip k; a single block uses slot 0. Each
    // piece is released before the next is taken.
    std::uint8_t* buffers_[5] = {};
    // Rows of a strip minus 1 (s), last row of the current strip, and which strip.
    std::int16_t strip_step_ = 0;
    std::int16_t strip_bottom_ = 0;
    std::int16_t strip_index_ = 0;
};

// Ends the program over a picture file that cannot be used: graphics mode
// off, one line on standard error naming the file and what is wrong.
[[noreturn]] void bad_picture(const std::string& what) {
    picture_source().close();
    closegraph();
    std::fprintf(stderr, "zelmor: %s: %s\n", pic_name, what.c_str());
    end_program(exit_bad_picture);
}

// Ends the program when no block memory can be had: graphics mode off,
// the two lines on standard output, one key, status 12.
[[noreturn]] void out_of_heap() {
    picture_source().close();
    closegraph();
    std::fputs("Showit> Out of heap space.\n", stdout);
    std::fputs("Showit> Press any key to abort.", stdout);
    std::fflush(stdout);
    wait_terminal_key();
    end_program(exit_no_memory);
}

}  // namespace

PictureDrawn draw_picture(PictureSource& source, std::uint64_t length) {
    std::uint8_t raw[picture_header_length];
    std::string why;
    const long long got = source.read_at(0, raw, sizeof raw, why);
    if (got < 0) return {why, false};
    LoaderSteps steps(source);
    const WalkEnd end = walk_picture({raw, static_cast<std::size_t>(got)}, length, steps, AtBlockFault::stop);
    if (steps.out_of_memory) return {"", true};
    return {end.fault, false};
}

void showit() {
    PictureSource& source = picture_source();
    std::string why;
    const long long length = open_picture(source, pic_name, why);
    if (length < 0) bad_picture(why);
    const PictureDrawn drawn = draw_picture(source, static_cast<std::uint64_t>(length));
    if (drawn.out_of_memory) out_of_heap();
    if (!drawn.fault.empty()) bad_picture(drawn.fault);
    source.close();
}
