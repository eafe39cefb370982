// zelmor-icon run as the builds run it: the framed icon and the maskable
// one at the sizes that are installed or put on the web site, read back
// from their PNGs; the maskable one's sea to every edge with the island
// and the compass inside the launchers' safe circle; what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/png/png_image.hpp"
#include "support/run.hpp"

using zelmor::IndexedImage;
using zelmor::read_indexed_png;

namespace {

// Colour indices of the default EGA palette, as the icon uses them.
constexpr int black = 0, blue = 1, red = 4, brown = 6, light_grey = 7, dark_grey = 8, light_green = 10, light_cyan = 11,
              yellow = 14, white = 15;
// The island's own colours, and the compass's.
const std::set<int> island_colours = {light_green, yellow, brown, light_cyan};
const std::set<int> compass_colours = {red, white, light_grey, black, dark_grey};

constexpr std::uint32_t ega_defaults[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                            0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                            0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::string folder;

// Runs zelmor-icon with args and reads the icon it wrote to out.
IndexedImage draw(const std::vector<std::string>& args, const std::string& out) {
    std::vector<std::string> argv = {ZELMOR_ICON};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    const RunResult run = run_program(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    IndexedImage image;
    EXPECT_EQ(read_indexed_png(out, image), "");
    return image;
}

int pixel(const IndexedImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y) * image.width + x];
}

class IconTest : public testing::Test {
protected:
    static void SetUpTestSuite() { folder = make_temp_dir("icon-tests"); }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
};

struct Drawn {
    bool maskable;
    int side;
};

// clang-format off
const Drawn drawn_cases[] = {
    {false, 16}, {false, 48}, {false, 192}, {false, 256}, {false, 480}, {false, 512},
    {true, 48}, {true, 192}, {true, 512},
};
// clang-format on

TEST_F(IconTest, EachSizeIsSquareInTheDefaultColoursWithTheIslandAndTheCompass) {
    for (const auto& [maskable, side] : drawn_cases) {
        SCOPED_TRACE((maskable ? "maskable " : "framed ") + std::to_string(side));
        std::vector<std::string> args = {std::to_string(side)};
        if (maskable) args.insert(args.begin(), "--maskable");
        const IndexedImage icon = draw(args, folder + "/icon.png");
        ASSERT_EQ(icon.width, side);
        ASSERT_EQ(icon.height, side);
        ASSERT_EQ(icon.palette.size(), 16u);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(icon.palette[i], ega_defaults[i]) << "colour " << i;
        // Every shade of the island and the compass, but at 16 pixels,
        // where the compass's star is too small for its shades.
        std::set<int> used(icon.pixels.begin(), icon.pixels.end());
        for (const int c : island_colours) EXPECT_TRUE(used.count(c)) << "no island colour " << c;
        for (const int c : compass_colours)
            EXPECT_TRUE(used.count(c) || (side < 48 && (c == red || c == light_grey))) << "no compass colour " << c;
        // Framed: a grey frame all round. Maskable: no frame, the sea at
        // every edge pixel, for a mask of any shape to cut.
        const int edge = maskable ? blue : dark_grey;
        for (int i = 0; i < side; ++i)
            for (const auto& [x, y] :
                 {std::pair{i, 0}, std::pair{i, side - 1}, std::pair{0, i}, std::pair{side - 1, i}})
                ASSERT_EQ(pixel(icon, x, y), edge) << "edge pixel (" << x << ", " << y << ")";
    }
}

// What a launcher's mask may cut: everything outside the circle of 80 % of
// the side around the middle. There the maskable icon is sea only; the
// island and the compass are drawn whole inside it, and fill it rather than
// a corner of it.
TEST_F(IconTest, TheMaskableIconsDrawingLiesInsideTheSafeCircle) {
    for (const int side : {48, 49, 100, 192, 511, 512}) {
        SCOPED_TRACE("maskable " + std::to_string(side));
        const IndexedImage icon = draw({"--maskable", std::to_string(side)}, folder + "/maskable.png");
        ASSERT_EQ(icon.width, side);
        const double middle = side / 2.0, safe = 0.4 * side;
        double reach = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int c = pixel(icon, x, y);
                if (c == blue) continue;
                // The pixel's farthest corner, so that no part of it is cut.
                const double dx = std::fabs(x + 0.5 - middle) + 0.5, dy = std::fabs(y + 0.5 - middle) + 0.5;
                const double distance = std::hypot(dx, dy);
                reach = std::max(reach, distance);
                ASSERT_LE(distance, safe) << "colour " << c << " at (" << x << ", " << y << ") outside the safe circle";
            }
        EXPECT_GT(reach, 0.85 * safe) << "the drawing is shrunk far inside the safe circle";
    }
}

// A write that fails leaves no file; an icon written over an old file
// replaces it, readable by all as any file the user writes.
TEST_F(IconTest, WritesTheWholeFileOrNothing) {
    const std::string here = folder + "/written";
    std::filesystem::create_directory(here);
    const std::string out = here + "/replaced.png";
    {
        const IndexedImage first = draw({"48"}, out);
        ASSERT_EQ(first.width, 48);
    }
    const IndexedImage second = draw({"--maskable", "96"}, out);
    EXPECT_EQ(second.width, 96);
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    for (const std::string& bad : {here + "/no such folder/icon.png", here + "/replaced.png/icon.png", here}) {
        SCOPED_TRACE(bad);
        const RunResult run = run_program({ZELMOR_ICON, "48", bad});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("zelmor-icon: cannot write " + bad + ": ", 0), 0u) << run.err;
    }
    // Nothing is left beside them: only the one icon written above.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(here)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, (std::vector<std::string>{"replaced.png"}));
}

struct Refused {
    std::vector<std::string> args;
    std::string message;  // the line on standard error
};

TEST_F(IconTest, RefusesBadArgumentsWithTheUsageOrTheSizesItDraws) {
    const std::string usage = "usage: zelmor-icon [--maskable] SIZE OUT.png\n";
    const auto size_error = [](const std::string& given, bool maskable = false) {
        return std::string("zelmor-icon: SIZE must be a whole number from ") + (maskable ? "48" : "16") + " to 512" +
               (maskable ? " for a maskable icon" : "") + ", not '" + given + "'\n";
    };
    const std::string out = folder + "/refused.png";
    // clang-format off
    const std::vector<Refused> cases = {
        {{}, usage},
        {{"48"}, usage},
        {{"--maskable", "48"}, usage},
        {{"48", out, "extra"}, usage},
        {{"--round", "48", out}, usage},
        {{"--maskable", "--maskable", "48", out}, usage},
        {{"15", out}, size_error("15")},
        {{"513", out}, size_error("513")},
        {{"0", out}, size_error("0")},
        {{"-48", out}, size_error("-48")},
        {{"", out}, size_error("")},
        {{"48px", out}, size_error("48px")},
        {{"4.8e1", out}, size_error("4.8e1")},
        {{"99999999999999999999999", out}, size_error("99999999999999999999999")},
        {{"--maskable", "47", out}, size_error("47", true)},
        {{"--maskable", "16", out}, size_error("16", true)},
        {{"--maskable", "513", out}, size_error("513", true)},
    };
    // clang-format on
    for (const auto& [args, message] : cases) {
        std::vector<std::string> argv = {ZELMOR_ICON};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string shown;
        for (const auto& arg : args) shown += " '" + arg + "'";
        SCOPED_TRACE("zelmor-icon" + shown);
        const RunResult run = run_program(argv);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, message);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
