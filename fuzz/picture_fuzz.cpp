// Fuzz target: arbitrary bytes as a picture file. Whatever the reader
// accepts is drawn as the loader draws it, each block from a piece of
// memory of exactly the block's size, so a draw that reads past its block
// is caught; whatever it refuses must come with a reason.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "picture/records.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Picture picture;
    const std::string error = read_picture(std::span<const std::uint8_t>(data, size), picture);
    if (!error.empty()) {
        if (!picture.blocks.empty()) std::abort();  // a refused file gives nothing to draw
        return 0;
    }
    fit_problem(picture.header);
    std::memcpy(screen.registers, default_registers, sizeof screen.registers);
    setallpalette(&picture.header.palette);
    for (const PlacedBlock& block : picture.blocks) {
        if (block.offset + picture.plan.block_size > size) std::abort();
        std::vector<std::uint8_t> piece(data + block.offset, data + block.offset + picture.plan.block_size);
        putimage(0, block.row, piece.data(), COPY_PUT);
    }
    return 0;
}
