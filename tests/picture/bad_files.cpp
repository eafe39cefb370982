/*
 * Builds the table of broken picture files by damaging two well-formed pictures from
 * build_picture, one block and five strips, and pairs each result with the exact message expected
 * for it. The helpers take their bytes by value, so every row starts from an undamaged copy.
 * Offsets, sizes and messages are written for these two layouts, so a change to either layout must
 * be carried through the rows.
 */
#include "bad_files.hpp"

#include "picture_bytes.hpp"

namespace {

// A one-block picture of 100 x 50 (blocks of 6 + 4 * 13 * 50 = 2606 bytes)
// and a five-strip one of 100 x 300 (s = 60: 6 + 4 * 13 * 61 = 3178 bytes).
TestPicture single_layout() { return TestPicture{.right = 99, .bottom = 49}; }
TestPicture strips_layout() { return TestPicture{.right = 99, .bottom = 299}; }
constexpr std::size_t single_size = 2606;
// Strip n, counted from 1, starts at 27 + (n - 1) * strip_size: strip 3 at 6383, strip 4 at 9561.
constexpr std::size_t strip_size = 3178;

// Only a header, for the checks made before any block is read.
std::vector<std::uint8_t> header_only(int right, int bottom) {
    std::vector<std::uint8_t> bytes = build_picture(single_layout());
    // Dropping the blocks keeps a picture as large as 32768 x 32768 down to 27 bytes; the message
    // for its size must come before any complaint about the absent block.
    bytes.resize(27);
    store_u16(bytes, 19, static_cast<unsigned>(right));
    store_u16(bytes, 21, static_cast<unsigned>(bottom));
    return bytes;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

std::vector<std::uint8_t> with_u16(std::vector<std::uint8_t> bytes, std::size_t at, unsigned value) {
    store_u16(bytes, at, value);
    return bytes;
}

std::vector<std::uint8_t> with_offset(std::vector<std::uint8_t> bytes, std::int32_t offset) {
    // The offset is signed and fills bytes 23 to 26, the last of the header.
    store_s32(bytes, 23, offset);
    return bytes;
}

}  // namespace

std::vector<BadFile> bad_files() {
    const std::vector<std::uint8_t> single = build_picture(single_layout());
    const std::vector<std::uint8_t> strips = build_picture(strips_layout());
    // The file is 27 + 2606 = 2633 bytes: an offset of 2633 is still accepted and leaves 0 bytes
    // of block, while 2634 lies past the end.
    const auto single_length = static_cast<std::int32_t>(single.size());
    // Names become test names, so they must be unique and hold only letters, digits and
    // underscores. A block's own words hold width and height less one and are read unsigned: 98
    // gives 99 pixels and 0xFFFF gives 65536, whereas 0xFFFF in the header's right is -1.
    return {
        {"EmptyFile", {}, "too short for its header: 0 of 27 bytes"},
        {"HeaderCutShort", cut(single, 26), "too short for its header: 26 of 27 bytes"},
        {"NegativeRight", with_u16(single, 19, 0xFFFF), "right is -1, a negative last column"},
        {"NegativeBottom", with_u16(single, 21, static_cast<unsigned>(-300) & 0xFFFF),
         "bottom is -300, a negative last row"},
        {"SingleBlockTooBig", header_only(639, 280),
         "its one block of 640 x 281 pixels takes 89926 bytes, more than 65535"},
        {"StripTooBig", header_only(2000, 479),
         "each of its five strips of 2001 x 97 pixels takes 97394 bytes, more than 65535"},
        {"LargestHeaderValues", header_only(32767, 32767),
         "each of its five strips of 32768 x 6554 pixels takes 107380742 bytes, more than 65535"},
        {"NegativeDataOffset", with_offset(single, -1), "data_offset -1 is negative"},
        {"DataOffsetPastTheEnd", with_offset(single, single_length + 1),
         "data_offset " + std::to_string(single_length + 1) + " lies past the end of the file (" +
             std::to_string(single_length) + " bytes)"},
        {"DataOffsetAtTheEnd", with_offset(single, single_length), "the block is cut short: 0 of 2606 bytes"},
        {"BlockOneByteShort", cut(single, single.size() - 1), "the block is cut short: 2605 of 2606 bytes"},
        {"ThirdStripCutShort", cut(strips, 27 + 2 * strip_size + 100), "strip 3 of 5 is cut short: 100 of 3178 bytes"},
        {"LastStripMissing", cut(strips, 27 + 4 * strip_size), "strip 5 of 5 is cut short: 0 of 3178 bytes"},
        {"BlockWidthWord", with_u16(single, 27, 98),
         "the block is 99 x 50 pixels by its own words, not 100 x 50 as the header says"},
        {"BlockWiderByItsWords", with_u16(single, 27, 0xFFFF),
         "the block is 65536 x 50 pixels by its own words, not 100 x 50 as the header says"},
        {"BlockHeightWord", with_u16(single, 29, 50),
         "the block is 100 x 51 pixels by its own words, not 100 x 50 as the header says"},
        {"StripWithWholePictureHeight", with_u16(strips, 27 + 3 * strip_size + 2, 299),
         "strip 4 of 5 is 100 x 300 pixels by its own words, not 100 x 61 as the header says"},
    };
}
