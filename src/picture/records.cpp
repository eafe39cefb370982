// The picture file's records, read field by field from little-endian bytes,
// and the checks that keep every later read and draw inside the bytes read.
#include "records.hpp"

#include <algorithm>
#include <utility>

using zelmor::ErrorText;
using zelmor::image_block_length;
using zelmor::max_image_block_length;

namespace {

// Low byte first: bytes 0x18, 0x01 give 280. The caller must have made sure that two bytes can be
// read at p.
std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Bytes 0xFF, 0xFF come out as -1, which is how a negative right or bottom reaches plan_picture to
// be refused there.
std::int16_t s16_at(const std::uint8_t* p) { return static_cast<std::int16_t>(u16_at(p)); }

std::int32_t s32_at(const std::uint8_t* p) {
    // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

}  // namespace

ErrorText check_not_png(std::span<const std::uint8_t> head) {
    static constexpr std::uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested first because std::equal takes eight bytes from head whatever its length.
    // A shorter head passes here and is then refused by parse_header.
    if (head.size() >= sizeof png_signature && std::equal(png_signature, png_signature + 8, head.begin()))
        return "is a PNG file, not a picture file (zelpic frompng makes one from it)";
    return {};
}

// Fields are picked out by their byte offsets, so neither padding in PictureHeader nor the byte
// order of the machine matters. On a short input header is left as it was.
ErrorText parse_header(std::span<const std::uint8_t> bytes, PictureHeader& header) {
    if (bytes.size() < picture_header_length)
        return "too short for its header: " + std::to_string(bytes.size()) + " of 27 bytes";
    const std::uint8_t* p = bytes.data();
    header.unread[0] = p[0];
    header.unread[1] = p[1];
    header.palette.size = p[2];
    for (int i = 0; i < 16; ++i) header.palette.colors[i] = static_cast<std::int8_t>(p[3 + i]);
    header.right = s16_at(p + 19);
    header.bottom = s16_at(p + 21);
    header.data_offset = s32_at(p + 23);
    return {};
}

// Writes plan only once every check has passed, so after a fault it still holds what it held
// before.
ErrorText plan_picture(const PictureHeader& header, PicturePlan& plan) {
    if (header.right < 0) return "right is " + std::to_string(header.right) + ", a negative last column";
    if (header.bottom < 0) return "bottom is " + std::to_string(header.bottom) + ", a negative last row";
    const int width = header.right + 1;
    const bool single = header.bottom <= last_single_block_bottom;
    // Dividing drops a remainder, and the extra row per strip makes up for it: bottom 349 is 350
    // rows, so each strip has 350 / 5 + 1 = 71 rows and the five hold 355, five more than the
    // picture. Bottom 280 is still one block of 281 rows.
    const int rows = single ? header.bottom + 1 : (header.bottom + 1) / 5 + 1;
    const long long length = image_block_length(width, rows);
    // The length is compared at full width, before it is narrowed to 16 bits below; narrowed
    // first, a block too long would wrap to a small size and pass.
    if (length > max_image_block_length)
        return std::string(single ? "its one block" : "each of its five strips") + " of " + std::to_string(width) +
               " x " + std::to_string(rows) + " pixels takes " + std::to_string(length) + " bytes, more than " +
               std::to_string(max_image_block_length);
    plan.block_size = static_cast<std::uint16_t>(length);
    plan.count = single ? 1 : 5;
    plan.rows = rows;
    return {};
}

// Must pass before walk_picture turns data_offset into an unsigned offset. An offset equal to
// file_length is let through; the first block then gets no bytes and check_block reports it as cut
// short.
ErrorText check_data_offset(const PictureHeader& header, std::uint64_t file_length) {
    if (header.data_offset < 0) return "data_offset " + std::to_string(header.data_offset) + " is negative";
    if (static_cast<std::uint64_t>(header.data_offset) > file_length)
        return "data_offset " + std::to_string(header.data_offset) + " lies past the end of the file (" +
               std::to_string(file_length) + " bytes)";
    return {};
}

ImageBlock parse_block_words(const std::uint8_t* bytes) { return {u16_at(bytes), u16_at(bytes + 2)}; }

ErrorText check_block(std::span<const std::uint8_t> block, const PictureHeader& header, const PicturePlan& plan,
                      int k) {
    // Comes before the words are parsed, since those need four bytes. It also stops a block for
    // which block_memory gave an empty span.
    if (block.size() < plan.block_size)
        return block_name(plan, k) + " is cut short: " + std::to_string(block.size()) + " of " +
               std::to_string(plan.block_size) + " bytes";
    const ImageBlock words = parse_block_words(block.data());
    // The words are unsigned and compared as int, so 65535 never matches as -1. Every strip, the
    // last one included, must state the full strip height: for bottom 349 the height word is 70.
    if (words.width_minus_1 != header.right || words.height_minus_1 != plan.rows - 1)
        return block_name(plan, k) + " is " + std::to_string(words.width_minus_1 + 1) + " x " +
               std::to_string(words.height_minus_1 + 1) + " pixels by its own words, not " +
               std::to_string(header.right + 1) + " x " + std::to_string(plan.rows) + " as the header says";
    return {};
}

// With strips of 71 rows the tops are at 0, 71, 142, 213 and 284, the same rows the loader reaches
// by moving pic_y.
int block_row(const PicturePlan& plan, int k) { return k * plan.rows; }

std::string block_name(const PicturePlan& plan, int k) {
    if (plan.count == 1) return "the block";
    return "strip " + std::to_string(k + 1) + " of " + std::to_string(plan.count);
}

ErrorText fit_problem(const PictureHeader& header) {
    std::string problem;
    if (header.right > 639)
        problem = std::to_string(header.right + 1) +
                  " pixels wide, wider than the 640 of the screen (nothing of it is drawn)";
    if (header.bottom > 479) {
        if (!problem.empty()) problem += "; ";
        problem += std::to_string(header.bottom + 1) +
                   " rows high, taller than the 480 of the screen (rows past 479 are not shown)";
    }
    return problem;
}

// The order of the checks matters: the plan is made from the parsed header, and the block offsets
// rest on a sound plan and a data_offset that is not negative. Header and plan are written
// straight into steps, so its overrides can use them as soon as they are called.
WalkEnd walk_picture(std::span<const std::uint8_t> head, std::uint64_t file_length, PictureSteps& steps,
                     AtBlockFault at_fault) {
    if (std::string fault = check_not_png(head); !fault.empty()) return {WalkStep::header, fault};
    if (std::string fault = parse_header(head, steps.header); !fault.empty()) return {WalkStep::header, fault};
    steps.header_read();
    if (std::string fault = plan_picture(steps.header, steps.plan); !fault.empty()) return {WalkStep::plan, fault};
    steps.planned();
    if (std::string fault = check_data_offset(steps.header, file_length); !fault.empty())
        return {WalkStep::data_offset, fault};
    steps.blocks_next();
    WalkEnd end{WalkStep::blocks, {}};
    for (int k = 0; k < steps.plan.count; ++k) {
        // Blocks lie back to back from data_offset on.
        const std::uint64_t offset = static_cast<std::uint64_t>(steps.header.data_offset) +
                                     static_cast<std::uint64_t>(k) * steps.plan.block_size;
        const PlacedBlock block{static_cast<std::size_t>(offset), block_row(steps.plan, k), k};
        steps.block_next(block);
        // An empty span leads to a read of zero bytes and so to a cut-short fault; a caller that
        // ran out of memory has to note that itself, as LoaderSteps does.
        const std::span<std::uint8_t> memory = steps.block_memory(block);
        std::string why;
        const long long got = steps.read(offset, memory.data(), memory.size(), why);
        // A failed read always ends the walk with a fault, so no caller takes
        // it for a file that reads well.
        if (got < 0) return {WalkStep::read, why.empty() ? "cannot be read" : why};
        // More than was asked for cannot have come into the memory.
        const std::span<const std::uint8_t> bytes(memory.data(),
                                                  std::min(static_cast<std::size_t>(got), memory.size()));
        const std::string fault = check_block(bytes, steps.header, steps.plan, k);
        // Called for bad blocks too, so under go_on this is where a caller learns of each later
        // fault; end keeps just the first.
        steps.block_read(block, bytes, fault);
        if (fault.empty()) continue;
        if (end.fault.empty()) end.fault = fault;
        if (at_fault == AtBlockFault::stop) break;
    }
    return end;
}

namespace {

// The walk over a whole file in memory: each block is read into one piece
// of scratch memory, and the good ones are kept by their place.
class BytesSteps : public PictureSteps {
public:
    // Holds a view and no copy, so the bytes must outlive this object.
    explicit BytesSteps(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::vector<PlacedBlock> blocks;

    std::span<std::uint8_t> block_memory(const PlacedBlock&) override {
        // The size is the same for each block of a walk, so the memory is reused and each block
        // overwrites the one before. Bytes left over after a short read are not seen, as the walk
        // cuts its span to the count that came.
        scratch_.resize(plan.block_size);
        return scratch_;
    }
    long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string&) override {
        // From a block that starts past the end, nothing comes.
        if (offset >= bytes_.size()) return 0;
        const std::span<const std::uint8_t> from = bytes_.subspan(static_cast<std::size_t>(offset));
        // A block that runs past the end gets what is left; the smaller count is what check_block
        // turns into a fault.
        const std::size_t length = std::min(count, from.size());
        std::copy_n(from.begin(), length, to);
        return static_cast<long long>(length);
    }
    void block_read(const PlacedBlock& block, std::span<const std::uint8_t>, const std::string& fault) override {
        if (fault.empty()) blocks.push_back(block);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace

// The whole file serves as head, of which the checks use the first 27 bytes at most.
ErrorText read_picture(std::span<const std::uint8_t> bytes, Picture& picture) {
    BytesSteps steps(bytes);
    const WalkEnd end = walk_picture(bytes, bytes.size(), steps, AtBlockFault::stop);
    // Header and plan are handed over even after a fault, as far as the walk filled them; a plan
    // that was never made stays all zero.
    picture.header = steps.header;
    picture.plan = steps.plan;
    // One bad strip empties the list, so good strips read before it are not taken for a usable
    // picture.
    picture.blocks = end.fault.empty() ? std::move(steps.blocks) : std::vector<PlacedBlock>{};
    return end.fault;
}
