// putimage with COPY_PUT: an image block of the picture's layout drawn at
// its top-left corner, whole or not at all sideways, cut at the bottom.
#include <algorithm>
#include <climits>
#include <string>

#include "screen_rules.hpp"

using zelmor::default_registers;

namespace {

// The colour index a hex digit '0'..'F' stands for.
int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// An image block made from rows of hex digits, one digit per pixel's colour
// index: the two words (width - 1, height - 1, little-endian), then each row
// as planes 0 to 3 of ceil(width / 8) bytes, plane p holding bit p of each
// colour, the leftmost pixel in the most significant bit, unused bits zero;
// then two zero bytes.
std::vector<std::uint8_t> make_block(const std::vector<std::string>& rows) {
    const int width = static_cast<int>(rows.at(0).size());
    const int height = static_cast<int>(rows.size());
    const int stride = (width + 7) / 8;
    std::vector<std::uint8_t> block{
        static_cast<std::uint8_t>((width - 1) & 0xFF), static_cast<std::uint8_t>((width - 1) >> 8),
        static_cast<std::uint8_t>((height - 1) & 0xFF), static_cast<std::uint8_t>((height - 1) >> 8)};
    for (const std::string& row : rows)
        for (int plane = 0; plane < 4; ++plane)
            for (int byte = 0; byte < stride; ++byte) {
                std::uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = 8 * byte + bit;
                    if (x >= width) break;
                    const int colour = hex_digit(row[static_cast<std::size_t>(x)]);
                    if (colour >> plane & 1) bits |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                block.push_back(bits);
            }
    block.push_back(0);
    block.push_back(0);
    return block;
}

// The colour of a test picture's pixel (x, y): every colour index appears
// within any 16 neighbours of a row, in an order that differs between rows.
int picture_colour(int x, int y) { return (5 * x + 3 * y + 1) & 15; }

std::vector<std::uint8_t> picture_block(int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) row += "0123456789ABCDEF"[picture_colour(x, y)];
        rows.push_back(row);
    }
    return make_block(rows);
}

TEST_F(Graphics, PutimageReadsPlanesAndBitsInTheirOrder) {
    // Three pixels by two rows, written out byte by byte: row 0 holds
    // colours 1, 2, 4 (one plane each), row 1 colours 8, 15, 0.
    const std::uint8_t block[] = {
        0x02, 0x00, 0x01, 0x00,  // width - 1 = 2, height - 1 = 1
        0x80, 0x40, 0x20, 0x00,  // row 0, planes 0..3
        0x40, 0x40, 0x40, 0xC0,  // row 1, planes 0..3
        0x00, 0x00,
    };
    EXPECT_EQ(imagesize(0, 0, 2, 1), sizeof block);
    fill_screen(sentinel);
    putimage(200, 100, block, COPY_PUT);
    const int expected[2][3] = {{1, 2, 4}, {8, 15, 0}};
    EXPECT_TRUE(screen_follows([&](int x, int y) {
        const bool inside = x >= 200 && x < 203 && y >= 100 && y < 102;
        return inside ? expected[y - 100][x - 200] : sentinel;
    }));
}

TEST_F(Graphics, PutimageUsesTheSecondByteOfEachPlane) {
    // Nine pixels wide: each plane of a row takes two bytes, and the ninth
    // pixel sits in the top bit of the second.
    const auto block = make_block({"000000008", "100000004", "F0000000F"});
    ASSERT_EQ(block.size(), imagesize(0, 0, 8, 2));
    const std::uint8_t row0[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
    EXPECT_TRUE(std::equal(std::begin(row0), std::end(row0), block.begin() + 4)) << "the layout the test builds";
    fill_screen(sentinel);
    putimage(0, 0, block.data(), COPY_PUT);
    const char* rows[] = {"000000008", "100000004", "F0000000F"};
    EXPECT_TRUE(screen_follows([&](int x, int y) {
        if (x >= 9 || y >= 3) return sentinel;
        return hex_digit(rows[y][x]);
    }));
}

TEST_F(Graphics, PutimageDrawsOnlyTheBlocksWidthWhateverThePaddingBitsHold) {
    // 11 pixels: the last 5 bits of each plane's second byte are padding.
    auto block = picture_block(11, 4);
    for (int row = 0; row < 4; ++row)
        for (int plane = 0; plane < 4; ++plane) block[4 + static_cast<std::size_t>(row * 8 + plane * 2 + 1)] |= 0x1F;
    fill_screen(sentinel);
    putimage(100, 50, block.data(), COPY_PUT);
    EXPECT_TRUE(screen_follows([](int x, int y) {
        const bool inside = x >= 100 && x < 111 && y >= 50 && y < 54;
        return inside ? picture_colour(x - 100, y - 50) : sentinel;
    }));
}

// Where a block goes and what of it must show: all its columns or none,
// and its rows down to row 479 at most.
struct PlaceCase {
    const char* name;
    int x, y, width, height;
    bool drawn;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase place_cases[] = {
    {"Inside", 100, 50, 11, 7, true},
    {"AtTheTopLeftCorner", 0, 0, 16, 3, true},
    {"EndingAtColumn639", 629, 10, 11, 3, true},
    {"OneColumnAtColumn639", 639, 10, 1, 3, true},
    {"FullWidth", 0, 10, 640, 3, true},
    {"ReachingColumn640", 630, 10, 11, 3, false},
    {"OneColumnAtColumn640", 640, 10, 1, 3, false},
    {"FullWidthOneColumnRight", 1, 10, 640, 3, false},
    {"WiderThanTheScreen", 0, 10, 641, 3, false},
    {"FarRight", 100000, 10, 8, 3, false},
    {"NearTheLargestX", INT_MAX - 5, 10, 11, 3, false},
    {"LargestX", INT_MAX, 10, 1, 1, false},
    {"XNegative", -1, 10, 11, 3, false},
    {"YNegative", 10, -1, 11, 3, false},
    {"BothNegative", -8, -8, 16, 16, false},
    {"RowsPast479LeftOut", 20, 477, 11, 5, true},
    {"OnlyRow479Shown", 20, 479, 11, 4, true},
    {"StartingAtRow480", 20, 480, 11, 4, false},
    {"FarBelow", 20, 100000, 11, 4, false},
    {"LastStripOfA480RowPicture", 0, 388, 640, 97, true},
};

class Putimage : public Graphics, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Putimage, PlacesTheBlockAtItsTopLeftCorner) {
    const PlaceCase& c = GetParam();
    const auto block = picture_block(c.width, c.height);
    fill_screen(sentinel);
    putimage(c.x, c.y, block.data(), COPY_PUT);
    EXPECT_TRUE(screen_follows([&](int x, int y) {
        const bool inside = c.drawn && x >= c.x && x - c.x < c.width && y >= c.y && y - c.y < c.height;
        return inside ? picture_colour(x - c.x, y - c.y) : sentinel;
    }));
    EXPECT_EQ(registers(), std::vector<int>(default_registers, default_registers + 16))
        << "nothing is written beyond the last row";
}

INSTANTIATE_TEST_SUITE_P(Places, Putimage, ::testing::ValuesIn(place_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of wide areas, as a map is: each run of 64 pixels from the
// left edge is one colour, a different one on each row and run, so that
// every colour's four planes are wholly clear or wholly set there; on
// every other row one pixel of a run has one plane's bit turned, at a place
// and in a plane that move from row to row; past the last whole run the
// pixels change at every column.
int area_colour(int x, int y) {
    if (x >= 192) return picture_colour(x, y);
    const int colour = (y + 5 * (x / 64)) & 15;
    const bool turned = y % 2 == 1 && x % 64 == (7 * y) % 64;
    return turned ? colour ^ (1 << (y / 2 % 4)) : colour;
}

TEST_F(Graphics, PutimageDrawsWideAreasOfOneColourAndTheirOddPixels) {
    // 203 pixels: three runs of 64, then 11 columns that take the byte way;
    // and the screen's whole width, whose every byte past the third run is
    // one to store again.
    const struct { int x, width; } cases[] = {{8, 203}, {0, 640}};
    for (const auto& c : cases) {
        std::vector<std::string> rows;
        for (int y = 0; y < 40; ++y) {
            std::string row;
            for (int x = 0; x < c.width; ++x) row += "0123456789ABCDEF"[area_colour(x, y)];
            rows.push_back(row);
        }
        const auto block = make_block(rows);
        fill_screen(sentinel);
        putimage(c.x, 20, block.data(), COPY_PUT);
        EXPECT_TRUE(screen_follows([&](int x, int y) {
            const bool inside = x >= c.x && x < c.x + c.width && y >= 20 && y < 60;
            return inside ? area_colour(x - c.x, y - 20) : sentinel;
        })) << c.width << " pixels wide";
    }
}

TEST_F(Graphics, PutimageOfNoBlockDrawsNothing) {
    fill_screen(sentinel);
    putimage(0, 0, nullptr, COPY_PUT);
    EXPECT_TRUE(screen_follows([](int, int) { return sentinel; }));
}

}  // namespace
