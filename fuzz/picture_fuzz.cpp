// Fuzz target: arbitrary bytes as the picture, drawn by the game's own
// loader (draw_picture) over a source of the input whose reads come short
// or fail where the input says: the header read, block memory of the size
// the loader computes with imagesize, each block read at the walk's offset
// into that memory, checked, drawn at pic_y and released, so a draw that
// reads past its block is caught and the loader's strip bookkeeping (the
// slot, the strip's bottom, pic_y) runs on every header. The same input is
// then walked again going on past faults, as zelpic info walks it, each
// good block before the first fault drawn at the row of the walk's plan on
// a screen of its own: the loader must have drawn that same screen, moved
// pic_y to the same row, stopped at the same first fault and given back
// all its memory.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture/loader.hpp"
#include "picture/records.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"

using zelmor::block_pieces_held;
using zelmor::default_registers;
using zelmor::OpenFault;
using zelmor::PictureSource;
using zelmor::screen;
using zelmor::Screen;

namespace {

// What a failing read says.
const char* const failed_read = "cannot be read: the fuzz input failed it";

// The input as the picture's source. Bytes 0-1 of a picture file are never
// looked at, so they steer the reads here: byte 0 names the read that goes
// wrong (1 the header's, 2 to 6 the blocks' in turn; any other value none),
// byte 1 how: 0 it fails, otherwise it gives that many 256ths of what came.
// The seed pictures have both 0 and read whole.
class FuzzSource : public PictureSource {
public:
    explicit FuzzSource(std::span<const std::uint8_t> file) : file_(file) {}

    long long open(const char*, OpenFault&) override { return static_cast<long long>(file_.size()); }
    long long read_at(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
        ++reads_;
        std::size_t got = offset < file_.size() ? std::min(count, file_.size() - static_cast<std::size_t>(offset)) : 0;
        if (file_.size() >= 2 && reads_ == file_[0]) {
            if (file_[1] == 0) {
                why = failed_read;
                return -1;
            }
            got = got * file_[1] / 256;
        }
        if (got) std::memcpy(to, file_.data() + offset, got);
        return static_cast<long long>(got);
    }
    void close() override {}

private:
    std::span<const std::uint8_t> file_;
    unsigned reads_ = 0;
};

// The walk going on past faults, over a source of its own, drawing each
// good block before the first fault where the walk's plan puts it.
class InfoSteps : public PictureSteps {
public:
    explicit InfoSteps(PictureSource& source) : source_(source) {}
    int blocks_seen = 0;
    int good_before_fault = 0;
    std::string first_fault;

    void blocks_next() override { setallpalette(&header.palette); }
    // One piece at a time, of exactly the block's size.
    std::span<std::uint8_t> block_memory(const PlacedBlock&) override {
        if (piece_) std::abort();  // the last block's memory was never given back
        piece_ = std::make_unique<std::uint8_t[]>(plan.block_size);
        return {piece_.get(), plan.block_size};
    }
    long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
        return source_.read_at(offset, to, count, why);
    }
    void block_read(const PlacedBlock& block, std::span<const std::uint8_t> bytes, const std::string& fault) override {
        // In order, none left out, each where the header puts it, its bytes in its own memory.
        const std::uint64_t offset =
            static_cast<std::uint64_t>(header.data_offset) + static_cast<std::uint64_t>(block.k) * plan.block_size;
        if (block.k != blocks_seen++ || block.offset != offset || block.row != block_row(plan, block.k) ||
            bytes.data() != piece_.get() || bytes.size() > plan.block_size)
            std::abort();
        if (!fault.empty() && first_fault.empty()) first_fault = fault;
        if (fault.empty() && first_fault.empty()) {
            putimage(0, block.row, piece_.get(), COPY_PUT);
            ++good_before_fault;
        }
        piece_.reset();
    }

private:
    PictureSource& source_;
    std::unique_ptr<std::uint8_t[]> piece_;
};

// A blank screen with the default palette, as before every picture.
void blank_screen() {
    std::memset(screen.pixels, 0, sizeof screen.pixels);
    std::memcpy(screen.registers, default_registers, sizeof screen.registers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);

    // The game's loader.
    blank_screen();
    pic_y = 0;
    FuzzSource game_source(file);
    const PictureDrawn drawn = draw_picture(game_source, size);
    if (drawn.out_of_memory || block_pieces_held() != 0) std::abort();
    const std::int16_t loader_row = pic_y;
    static Screen loader_screen;
    loader_screen = screen;

    // The walk that goes on past faults, from the header read as the loader reads it.
    blank_screen();
    FuzzSource info_source(file);
    InfoSteps info(info_source);
    std::uint8_t head[picture_header_length];
    std::string why;
    const long long got = info_source.read_at(0, head, sizeof head, why);
    const WalkEnd went_on = got < 0
                                ? WalkEnd{WalkStep::read, why}
                                : walk_picture({head, static_cast<std::size_t>(got)}, size, info, AtBlockFault::go_on);
    // The fit rule names a fault exactly when the header is wider or taller
    // than the screen.
    const bool fits = info.header.right <= 639 && info.header.bottom <= 479;
    if (fit_problem(info.header).empty() != fits) std::abort();

    // A failing read always ends a walk with its reason; a good walk saw every block.
    if ((went_on.step == WalkStep::read) != (went_on.fault == failed_read)) std::abort();
    if (went_on.step == WalkStep::blocks && info.blocks_seen != info.plan.count) std::abort();
    // The loader stops at the first fault, whether of a block or of a read.
    const std::string& first = info.first_fault.empty() ? went_on.fault : info.first_fault;
    if (drawn.fault != first) std::abort();
    // It drew what the walk's plan draws, and moved down as far.
    if (std::memcmp(loader_screen.pixels, screen.pixels, sizeof screen.pixels) != 0 ||
        std::memcmp(loader_screen.registers, screen.registers, sizeof screen.registers) != 0)
        std::abort();
    const int strips_row = std::min(block_row(info.plan, info.good_before_fault), 32767);
    if (loader_row != (info.plan.count == 5 ? strips_row : 0)) std::abort();
    return 0;
}
