// Fuzz target: arbitrary bytes as a picture file, walked by the steps the
// game's loader takes: the header read, then each block taken into memory
// of exactly the block's size, read, checked and, when good, drawn at once
// and released, so a draw that reads past its block is caught. The reads
// come short or fail where the input says. The same file is walked again
// going on past faults, as zelpic info walks it, and both walks must agree.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "picture/records.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"

namespace {

// What a failing read says.
const char* const failed_read = "cannot be read: the fuzz input failed it";

// The walk over the input as the game's file. Bytes 0-1 of a picture file
// are never looked at, so they steer the reads here: byte 0 names the read
// that goes wrong (1 the header's, 2 to 6 the blocks' in turn; any other
// value none), byte 1 how: 0 it fails, otherwise it gives that many 256ths
// of what came. The seed pictures have both 0 and read whole.
class FuzzSteps : public PictureSteps {
public:
    FuzzSteps(std::span<const std::uint8_t> file, bool draws) : file_(file), draws_(draws) {}
    int blocks_seen = 0;

    void blocks_next() override {
        if (!draws_) return;
        std::memcpy(screen.registers, default_registers, sizeof screen.registers);
        setallpalette(&header.palette);
    }
    // One piece at a time, as the loader holds them.
    std::span<std::uint8_t> block_memory(const PlacedBlock&) override {
        if (piece_) std::abort();  // the last block's memory was never given back
        piece_ = std::make_unique<std::uint8_t[]>(plan.block_size);
        return {piece_.get(), plan.block_size};
    }
    long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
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
    void block_read(const PlacedBlock& block, std::span<const std::uint8_t> bytes, const std::string& fault) override {
        // In order, none left out, each where the header puts it, its bytes in its own memory.
        const std::uint64_t offset =
            static_cast<std::uint64_t>(header.data_offset) + static_cast<std::uint64_t>(block.k) * plan.block_size;
        if (block.k != blocks_seen++ || block.offset != offset || block.row != block_row(plan, block.k) ||
            bytes.data() != piece_.get() || bytes.size() > plan.block_size)
            std::abort();
        if (draws_ && fault.empty()) putimage(0, block.row, piece_.get(), COPY_PUT);
        piece_.reset();
    }

private:
    std::span<const std::uint8_t> file_;
    bool draws_;
    unsigned reads_ = 0;
    std::unique_ptr<std::uint8_t[]> piece_;
};

// Reads the header as the loader does, with the first read, and walks the file.
WalkEnd walk(std::span<const std::uint8_t> file, FuzzSteps& steps, AtBlockFault at_fault) {
    std::uint8_t head[picture_header_length];
    std::string why;
    const long long got = steps.read(0, head, sizeof head, why);
    if (got < 0) return {WalkStep::read, why};
    return walk_picture({head, static_cast<std::size_t>(got)}, file.size(), steps, at_fault);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    FuzzSteps game(file, true);
    const WalkEnd stopped = walk(file, game, AtBlockFault::stop);
    // The fit rule names a fault exactly when the header is wider or taller
    // than the screen.
    const bool fits = game.header.right <= 639 && game.header.bottom <= 479;
    if (fit_problem(game.header).empty() != fits) std::abort();
    FuzzSteps info(file, false);
    const WalkEnd went_on = walk(file, info, AtBlockFault::go_on);

    // A failing read is what ends a walk; a good walk saw every block.
    if ((stopped.step == WalkStep::read) != (stopped.fault == failed_read)) std::abort();
    if (stopped.fault.empty() && (stopped.step != WalkStep::blocks || game.blocks_seen != game.plan.count))
        std::abort();
    // Going on past a block's fault changes neither the first fault nor
    // anything before the blocks; only a read that fails later ends it sooner.
    if (went_on.step == WalkStep::read && stopped.step == WalkStep::blocks && !stopped.fault.empty()) return 0;
    if (went_on.step != stopped.step || went_on.fault != stopped.fault) std::abort();
    if (went_on.step == WalkStep::blocks && info.blocks_seen != info.plan.count) std::abort();
    return 0;
}
