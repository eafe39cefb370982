// The tools' picture writer: its bytes against the independent sample, the
// form it picks, and what it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "picture/records.hpp"
#include "picture/writer.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "support/run.hpp"

using zelmor::default_registers;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;

namespace {

// Sixteen different values, all at most 63, so the writer accepts them as they stand; the
// RegisterAbove63 case spoils a copy.
const std::uint8_t test_registers[16] = {0, 9, 18, 27, 36, 45, 54, 63, 1, 2, 4, 8, 16, 32, 11, 22};

// Fills one byte per pixel, row by row from the top, so pixel (x, y) lies at y * width + x, the
// order in which make_picture_file is handed its pixels.
std::vector<std::uint8_t> pixels_of(int width, int height, int (*colour)(int, int)) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(colour(x, y));
    return pixels;
}

// Columns 40 pixels wide whose colour moves on by 3 every 13 rows: (80, 13) gives 2 + 3 = 5. This
// has to stay the pattern stored in stripes.bgi, or the byte comparison fails.
int stripes_pixel(int x, int y) { return (x / 40 + 3 * (y / 13)) % 16; }
// Changes from pixel to pixel and from row to row, so a shifted row or column shows up as wrong
// pixels. The result stays within 0 to 15.
int mixed_pixel(int x, int y) { return (x * 5 + y * 3 + x / 9) % 16; }

// The size is asserted first because the patching below writes at fixed offsets into the sample.
TEST(PictureWriter, WritesTheSampleLayoutByteForByte) {
    const std::string data = read_file(ZELMOR_SOURCE_DIR "/tests/fixtures/stripes.bgi");
    ASSERT_EQ(data.size(), 124857u);
    std::vector<std::uint8_t> expected(data.begin(), data.end());
    // The sample holds 0xAB 0xCD in bytes 0-1 and pattern pixels in the two
    // rows below the picture; the writer writes zeros there.
    expected[0] = expected[1] = 0;
    // A row takes 4 planes of 640 / 8 = 80 bytes, 320 in all; a strip is 6 + 78 * 320 = 24966
    // bytes.
    const std::size_t strip = 24966, row = 320;
    // Skips the 27-byte header, four whole strips and the fifth strip's two size words. That strip
    // starts at row 312, so its row 76 is row 388, the first below the picture.
    const std::size_t padding = 27 + 4 * strip + 4 + 76 * row;
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(padding),
              expected.begin() + static_cast<std::ptrdiff_t>(padding + 2 * row), 0);
    const std::vector<std::uint8_t> pixels = pixels_of(640, 388, stripes_pixel);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(make_picture_file(pixels.data(), 640, 388, default_registers, bytes), "");
    EXPECT_EQ(bytes, expected);
}

struct FormCase {
    const char* name;
    int width;
    int height;
    int count;          // blocks
    int stored_height;  // bottom + 1 in the file
};
// Lets a failing case be printed by its name.
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class WriterForms : public testing::TestWithParam<FormCase> {};

TEST_P(WriterForms, PicksTheFormAndKeepsEveryPixel) {
    const FormCase& c = GetParam();
    const std::vector<std::uint8_t> pixels = pixels_of(c.width, c.height, mixed_pixel);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(make_picture_file(pixels.data(), c.width, c.height, test_registers, bytes), "");
    // The height foretold without writing must agree with the one the file's header then holds.
    EXPECT_EQ(stored_picture_height(c.width, c.height), c.stored_height);
    Picture picture;
    ASSERT_EQ(read_picture(bytes, picture), "");
    EXPECT_EQ(picture.plan.count, c.count);
    EXPECT_EQ(picture.header.right, c.width - 1);
    EXPECT_EQ(picture.header.bottom, c.stored_height - 1);
    EXPECT_EQ(picture.header.palette.size, 16);
    EXPECT_EQ(0, std::memcmp(picture.header.palette.colors, test_registers, 16));
    // The header and the equal-sized blocks make up the whole file, with nothing between or after
    // them.
    EXPECT_EQ(bytes.size(), 27 + static_cast<std::size_t>(picture.plan.count) * picture.plan.block_size);

    // No colour index is 0xFF, so a pixel that putimage leaves alone can be told from one drawn in
    // colour 0.
    std::memset(screen.pixels, 0xFF, sizeof screen.pixels);
    for (const PlacedBlock& block : picture.blocks) putimage(0, block.row, bytes.data() + block.offset, COPY_PUT);
    // Strips can reach below the picture: 388 rows are stored as 5 * 78 = 390. Rows past the
    // screen's last are not compared.
    const int drawn_rows = std::min(screen_height, picture.plan.count * picture.plan.rows);
    int wrong = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            int expected = 0xFF;
            // Inside the picture the pattern is expected, in the filled-up rows below it 0, and
            // right of it or below the last strip the untouched 0xFF.
            if (x < c.width && y < drawn_rows) expected = y < c.height ? mixed_pixel(x, y) : 0;
            wrong += screen.pixels[y][x] != expected;
        }
    EXPECT_EQ(wrong, 0);
}

// The sizes sit on both sides of the one-block limit: 640 x 204 takes 6 + 320 * 204 = 65286 bytes
// and stays whole, while 640 x 205 would take 65606 and is split. A split picture of fewer than
// 282 rows is stored with 282.
INSTANTIATE_TEST_SUITE_P(Forms, WriterForms,
                         testing::Values(FormCase{"OnePixel", 1, 1, 1, 1},
                                         // 6 + 4 * 58 * 281 = 65198 bytes: the widest single block of 281 rows.
                                         FormCase{"WidestSingleBlockOf281Rows", 464, 281, 1, 281},
                                         // One more column is too much for one block: grows to 282 rows, five strips.
                                         FormCase{"TooWideForOneBlock", 465, 281, 5, 282},
                                         FormCase{"FullWidthShortPicture", 640, 250, 5, 282},
                                         FormCase{"FullWidth205Rows", 640, 205, 5, 282},
                                         FormCase{"FullWidth204RowsIsOneBlock", 640, 204, 1, 204},
                                         FormCase{"FirstStripHeight", 640, 282, 5, 282},
                                         FormCase{"TheMapsSize", 640, 388, 5, 388},
                                         FormCase{"WholeScreen", 640, 480, 5, 480}),
                         [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// -1 marks an unused fault because 0 is a valid index and a valid register value.
struct RefusalCase {
    const char* name;
    int width;
    int height;
    int bad_index;     // a pixel of this index; -1: none
    int bad_register;  // register 5 gets this value; -1: none
    const char* says;  // part of the reason
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class WriterRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(WriterRefuses, WithAReason) {
    const RefusalCase& c = GetParam();
    // Sides of 0 count as 1 here, so the vector is never empty and back() and data() stay usable
    // in the NoColumns and NoRows cases.
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(std::max(c.width, 1)) * static_cast<std::size_t>(std::max(c.height, 1)), 3);
    // The last pixel is the bad one, so the whole picture has to be looked through; at 8 x 2 it is
    // (7, 1), the place the message names.
    if (c.bad_index >= 0) pixels.back() = static_cast<std::uint8_t>(c.bad_index);
    std::uint8_t registers[16];
    std::memcpy(registers, test_registers, 16);
    if (c.bad_register >= 0) registers[5] = static_cast<std::uint8_t>(c.bad_register);
    std::vector<std::uint8_t> bytes{1, 2, 3};  // left empty by a refusal
    const std::string error = make_picture_file(pixels.data(), c.width, c.height, registers, bytes);
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

// Each case goes just one step past a limit: a side of 0, 641 columns, 481 rows, index 16,
// register value 64.
INSTANTIATE_TEST_SUITE_P(
    Refusals, WriterRefuses,
    testing::Values(RefusalCase{"NoColumns", 0, 5, -1, -1, "at least one column"},
                    RefusalCase{"NoRows", 5, 0, -1, -1, "at least one column and one row"},
                    RefusalCase{"WiderThanTheScreen", 641, 1, -1, -1, "does not fit the 640 x 480 screen"},
                    RefusalCase{"TallerThanTheScreen", 1, 481, -1, -1, "does not fit the 640 x 480 screen"},
                    RefusalCase{"IndexAbove15", 8, 2, 16, -1, "pixel (7, 1) has colour index 16"},
                    RefusalCase{"RegisterAbove63", 8, 2, -1, 64, "palette register 5 is 64"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
