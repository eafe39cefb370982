#include "bad_files.hpp"

#include <zlib.h>

#include <string>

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

// A whole indexed PNG of width x height pixels, all of entry 0 of a black
// palette of 16: what a player might put in the picture's place. Its bytes
// 19-26 read as a picture's header give a right, a bottom and a
// data_offset that the checks of that header would take at their word.
std::vector<std::uint8_t> png_file(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(static_cast<std::uint32_t>(data.size()));
        const std::size_t body = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        put32(static_cast<std::uint32_t>(crc32(0, png.data() + body, static_cast<uInt>(png.size() - body))));
    };
    std::vector<std::uint8_t> header;
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, no filter, no interlace
    chunk("IHDR", header);
    chunk("PLTE", std::vector<std::uint8_t>(3 * 16, 0));
    // Each row a filter byte and width indices, all 0.
    const std::vector<std::uint8_t> rows(static_cast<std::size_t>(width + 1) * height, 0);
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(rows.size())));
    uLongf length = static_cast<uLongf>(packed.size());
    if (compress(packed.data(), &length, rows.data(), static_cast<uLong>(rows.size())) != Z_OK) return {};
    packed.resize(length);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

}  // namespace

std::vector<BadFile> bad_files() {
    const std::vector<std::uint8_t> single = build_picture(single_layout());
    const std::vector<std::uint8_t> strips = build_picture(strips_layout());
    const auto single_length = static_cast<std::int32_t>(single.size());
    return {
        {"EmptyFile", {}, "too short for its header: 0 of 27 bytes"},
        // The map's own size: as a header, a data_offset of 198788 past its end.
        {"APngInItsPlace", png_file(640, 388), "is a PNG file, not a picture file (zelpic frompng makes one from it)"},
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
