// The picture reader over bytes: the forms of the data area, where each
// block is drawn, the palette, the bytes it ignores and every broken file.
// Pictures are drawn with the graphics layer's putimage as the game does.
#include <gtest/gtest.h>

#include <cstring>

#include "bad_files.hpp"
#include "picture/records.hpp"
#include "picture_bytes.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "support/run.hpp"

using zelmor::default_registers;
using zelmor::ega_rgb;
using zelmor::image_block_length;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;

namespace {

// A screen value putimage never writes, to see which pixels were drawn.
constexpr std::uint8_t untouched = 0xFF;

// Reads bytes (which must be good) and draws the picture from row 0 on a
// screen of untouched pixels and the default registers.
Picture read_and_draw(const std::vector<std::uint8_t>& bytes) {
    Picture picture;
    const std::string error = read_picture(bytes, picture);
    EXPECT_EQ(error, "");
    std::memset(screen.pixels, untouched, sizeof screen.pixels);
    std::memcpy(screen.registers, default_registers, sizeof screen.registers);
    setallpalette(&picture.header.palette);
    for (const PlacedBlock& block : picture.blocks) putimage(0, block.row, bytes.data() + block.offset, COPY_PUT);
    return picture;
}

// Counts the pixels that differ from expect(x, y) in rows 0..last_row and
// columns 0..right, and the pixels outside that were touched.
struct DrawnCheck {
    int wrong = 0;
    int touched_outside = 0;
};
DrawnCheck check_drawn(int right, int last_row, const std::function<int(int, int)>& expect) {
    DrawnCheck check;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            if (x <= right && y <= last_row)
                check.wrong += screen.pixels[y][x] != expect(x, y);
            else
                check.touched_outside += screen.pixels[y][x] != untouched;
        }
    return check;
}

TEST(PictureReader, SampleStripesGiveTheDescribedPixels) {
    const std::string data = read_file(ZELMOR_SOURCE_DIR "/tests/fixtures/stripes.bgi");
    ASSERT_EQ(data.size(), 124857u);
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    const Picture picture = read_and_draw(bytes);
    EXPECT_EQ(picture.header.unread[0], 0xAB);
    EXPECT_EQ(picture.header.unread[1], 0xCD);
    EXPECT_EQ(picture.header.right, 639);
    EXPECT_EQ(picture.header.bottom, 387);
    EXPECT_EQ(picture.header.data_offset, 27);
    EXPECT_EQ(picture.plan.count, 5);
    EXPECT_EQ(picture.plan.rows, 78);
    ASSERT_EQ(picture.blocks.size(), 5u);
    EXPECT_EQ(picture.blocks[4].row, 312);
    // Rows 388 and 389 of the last strip are drawn too.
    const DrawnCheck check = check_drawn(639, 389, [](int x, int y) { return (x / 40 + 3 * (y / 13)) % 16; });
    EXPECT_EQ(check.wrong, 0);
    EXPECT_EQ(check.touched_outside, 0);
    EXPECT_EQ(0, std::memcmp(screen.registers, default_registers, 16));
}

struct FormCase {
    const char* name;
    int right;
    int bottom;
    int count;
    int rows;             // in each block
    std::vector<int> at;  // screen row of each block
    int last_shown;       // last screen row drawn
};
void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class PictureForms : public testing::TestWithParam<FormCase> {};

TEST_P(PictureForms, BlocksGoWhereTheFormSays) {
    const FormCase& c = GetParam();
    const TestPicture layout{.right = c.right, .bottom = c.bottom};
    const std::vector<std::uint8_t> bytes = build_picture(layout);
    const Picture picture = read_and_draw(bytes);
    EXPECT_EQ(picture.plan.count, c.count);
    EXPECT_EQ(picture.plan.rows, c.rows);
    EXPECT_EQ(picture.plan.block_size, image_block_length(c.right + 1, c.rows));
    ASSERT_EQ(picture.blocks.size(), c.at.size());
    for (std::size_t k = 0; k < c.at.size(); ++k) {
        EXPECT_EQ(picture.blocks[k].row, c.at[k]) << "block " << k;
        EXPECT_EQ(picture.blocks[k].offset, 27 + k * picture.plan.block_size) << "block " << k;
    }
    const DrawnCheck check = check_drawn(c.right, c.last_shown, pattern_pixel);
    EXPECT_EQ(check.wrong, 0);
    EXPECT_EQ(check.touched_outside, 0);
    EXPECT_EQ(fit_problem(picture.header).empty(), c.bottom <= 479);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PictureForms,
    testing::Values(FormCase{"OneRow", 0, 0, 1, 1, {0}, 0}, FormCase{"WidthNotAMultipleOf8", 12, 3, 1, 4, {0}, 3},
                    // 281 rows: the last one-block height; 200 columns keep it under 65535 bytes.
                    FormCase{"Bottom280", 199, 280, 1, 281, {0}, 280},
                    // s = 56: three rows below the picture are drawn.
                    FormCase{"Bottom281", 639, 281, 5, 57, {0, 57, 114, 171, 228}, 284},
                    FormCase{"Bottom379", 639, 379, 5, 77, {0, 77, 154, 231, 308}, 384},
                    // The fifth strip at 388 shows only rows 388..479.
                    FormCase{"Bottom479", 639, 479, 5, 97, {0, 97, 194, 291, 388}, 479},
                    // Taller than the screen: the fourth strip is cut at 479, the fifth not drawn.
                    FormCase{"TallerThanTheScreen", 15, 600, 5, 121, {0, 121, 242, 363, 484}, 479}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(PictureReader, WiderThanTheScreenReadsButDrawsNothing) {
    for (const int bottom : {10, 300}) {
        const std::vector<std::uint8_t> bytes = build_picture(TestPicture{.right = 640, .bottom = bottom});
        const Picture picture = read_and_draw(bytes);
        EXPECT_EQ(picture.blocks.size(), bottom <= 280 ? 1u : 5u);
        EXPECT_NE(fit_problem(picture.header).find("641 pixels wide"), std::string::npos);
        const DrawnCheck check = check_drawn(-1, -1, pattern_pixel);
        EXPECT_EQ(check.touched_outside, 0) << "bottom " << bottom;
    }
}

TEST(PictureReader, FitProblemNamesWidthAndHeight) {
    PictureHeader header{};
    header.right = 639;
    header.bottom = 479;
    EXPECT_EQ(fit_problem(header), "");
    header.right = 700;
    header.bottom = 480;
    const std::string problem = fit_problem(header);
    EXPECT_NE(problem.find("701 pixels wide"), std::string::npos) << problem;
    EXPECT_NE(problem.find("481 rows high"), std::string::npos) << problem;
}

struct PaletteCase {
    const char* name;
    std::uint8_t size;
    int keep_entry;  // this entry is -1 in the file; -1: none
    int base;        // entry i is base + i
    int in_effect;   // how many entries take effect
};
void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

class PicturePalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(PicturePalette, EntriesTakeEffectByTheRules) {
    const PaletteCase& c = GetParam();
    TestPicture layout{.right = 7, .bottom = 0};
    layout.palette_size = c.size;
    for (int i = 0; i < 16; ++i) layout.colors[i] = static_cast<std::int8_t>(i == c.keep_entry ? -1 : c.base + i);
    read_and_draw(build_picture(layout));
    for (int i = 0; i < 16; ++i) {
        const int expected = i < c.in_effect && i != c.keep_entry ? c.base + i : default_registers[i];
        EXPECT_EQ(screen.registers[i], expected) << "register " << i;
        // Values 64..127 show as the EGA colour of their low six bits.
        EXPECT_EQ(ega_rgb(screen.registers[i]), ega_rgb(static_cast<unsigned>(expected & 63))) << "register " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, PicturePalette,
                         testing::Values(PaletteCase{"SizeZeroChangesNothing", 0, -1, 30, 0},
                                         PaletteCase{"SizeFiveSetsFive", 5, -1, 30, 5},
                                         PaletteCase{"Size200ActsAs16", 200, -1, 30, 16},
                                         PaletteCase{"MinusOneKeepsItsRegister", 16, 3, 30, 16},
                                         PaletteCase{"Values64To127", 16, -1, 100, 16}),
                         [](const testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

TEST(PictureReader, UnreadBytesAndTheGapChangeNothing) {
    const TestPicture plain{.right = 99, .bottom = 299};
    TestPicture odd = plain;
    odd.unread[0] = 0xAB;
    odd.unread[1] = 0xCD;
    odd.gap = 1000;
    const Picture first = read_and_draw(build_picture(plain));
    std::vector<std::uint8_t> drawn(&screen.pixels[0][0], &screen.pixels[0][0] + sizeof screen.pixels);
    const Picture second = read_and_draw(build_picture(odd));
    EXPECT_EQ(second.header.data_offset, 1027);
    EXPECT_EQ(0, std::memcmp(drawn.data(), screen.pixels, sizeof screen.pixels));
    EXPECT_EQ(0, std::memcmp(&first.header.palette, &second.header.palette, sizeof(PaletteRecord)));
    EXPECT_EQ(first.plan.block_size, second.plan.block_size);
}

TEST(PictureReader, BytesAfterTheDataAreaAreIgnored) {
    std::vector<std::uint8_t> bytes = build_picture(TestPicture{.right = 31, .bottom = 9});
    const std::size_t length = bytes.size();
    bytes.insert(bytes.end(), 500, 0xEE);
    Picture picture;
    ASSERT_EQ(read_picture(bytes, picture), "");
    EXPECT_EQ(picture.blocks[0].offset + picture.plan.block_size, length);
}

class BrokenPicture : public testing::TestWithParam<BadFile> {};

TEST_P(BrokenPicture, ReaderSaysWhatIsWrong) {
    Picture picture;
    EXPECT_EQ(read_picture(GetParam().bytes, picture), GetParam().message);
    EXPECT_TRUE(picture.blocks.empty());
}

INSTANTIATE_TEST_SUITE_P(BadFiles, BrokenPicture, testing::ValuesIn(bad_files()),
                         [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

}  // namespace
