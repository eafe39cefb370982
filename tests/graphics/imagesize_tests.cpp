// imagesize: the length of an image block, 6 + 4 * ceil(width / 8) * height
// bytes in the 16-colour mode, up to 65535 bytes. Such a length is always
// 2 more than a multiple of 4, so 65534 is the longest block there is and
// 65538 the shortest that is too long; 65535 itself is the failure value.
#include <climits>
#include <string>

#include "screen_rules.hpp"

namespace {

struct SizeCase {
    const char* name;
    int left, top, right, bottom;
    unsigned expected;
    int result;  // graphresult() afterwards
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase size_cases[] = {
    {"OnePixel", 0, 0, 0, 0, 10, grOk},
    {"EightPixelsInOneByte", 0, 0, 7, 0, 10, grOk},
    {"NinthPixelTakesAnotherByte", 0, 0, 8, 0, 14, grOk},
    {"ElsewhereOnTheScreen", 100, 200, 110, 206, 6 + 4 * 2 * 7, grOk},
    {"StripOfA380RowMap", 0, 0, 639, 76, 6 + 320 * 77, grOk},
    {"FullWidth204Rows", 0, 0, 639, 203, 65286, grOk},
    {"FullWidth205Rows", 0, 0, 639, 204, 65535, grError},
    {"FullWidth204RowsCornersSwapped", 639, 203, 0, 0, 65286, grOk},
    {"FullWidth204RowsLeftAndRightSwapped", 639, 0, 0, 203, 65286, grOk},
    {"FullWidth205RowsCornersSwapped", 639, 204, 0, 0, 65535, grError},
    {"TheLongestBlock", 0, 0, 15, 8190, 65534, grOk},
    {"TheShortestTooLong", 0, 0, 23, 5460, 65535, grError},
    {"TheShortestTooLongSwapped", 23, 5460, 0, 0, 65535, grError},
    {"464Wide281Rows", 0, 0, 463, 280, 6 + 4 * 58 * 281, grOk},
    {"465Wide281Rows", 0, 0, 464, 280, 65535, grError},
    {"WholeScreen", 0, 0, 639, 479, 65535, grError},
    {"WidestCoordinates", INT_MIN, 0, INT_MAX, 0, 65535, grError},
    {"TallestCoordinates", 0, INT_MIN, 0, INT_MAX, 65535, grError},
    {"ExtremeCorners", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 65535, grError},
    {"ExtremeCornersSwapped", INT_MAX, INT_MAX, INT_MIN, INT_MIN, 65535, grError},
};

class Imagesize : public Graphics, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Imagesize, GivesTheBlockLengthOrFailsFrom65536Bytes) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), c.expected);
    EXPECT_EQ(graphresult(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Blocks, Imagesize, ::testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
