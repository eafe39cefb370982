// The rows the graphics layer records as changed: the window presents only
// those, so every pixel an operation changes must lie in them. Each case
// draws over a patterned screen and checks every row that differs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "screen_rules.hpp"

using zelmor::Screen;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::take_changed_rows;

namespace {

struct DrawCase {
    const char* name;
    std::function<void()> draw;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

// A row of each colour in turn, so that any drawing changes something.
void pattern_screen() {
    for (int y = 0; y < screen_height; ++y) std::memset(screen.pixels[y], (y * 7 + 3) % 16, screen_width);
}

void text(int font, int size, int colour, int x, int y, const char* what) {
    settextstyle(font, 0, size);
    setcolor(colour);
    outtextxy(x, y, what);
}

// A block of 20 x 10 pixels in four colours, in the image block's format.
std::vector<std::uint8_t> small_block() {
    const int width = 20, height = 10, stride = (width + 7) / 8;
    std::vector<std::uint8_t> block(4 + static_cast<std::size_t>(4 * stride * height));
    block[0] = width - 1;
    block[2] = height - 1;
    for (std::size_t i = 4; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 37);
    return block;
}

// clang-format off
const DrawCase draw_cases[] = {
    {"bar", [] { setfillstyle(SOLID_FILL, 14); bar(10, 100, 200, 140); }},
    {"bar_given_bottom_first", [] { setfillstyle(SOLID_FILL, 14); bar(10, 300, 200, 250); }},
    {"bar_cut_by_the_bottom_edge", [] { setfillstyle(SOLID_FILL, 1); bar(0, 470, 639, 900); }},
    {"bar_above_the_screen", [] { setfillstyle(SOLID_FILL, 1); bar(0, -50, 639, -1); }},
    {"bitmap_text", [] { text(0, 1, 15, 5, 5, "Press any key"); }},
    {"bitmap_text_size_4", [] { text(0, 4, 12, 100, 200, "ZELMOR"); }},
    {"bitmap_text_past_the_bottom", [] { text(0, 3, 12, 100, 470, "Wg"); }},
    {"stroked_text_size_8", [] { text(2, 8, 11, 250, 440, "CORRECT"); }},
    {"stroked_text_descenders", [] { text(2, 6, 15, 0, 410, "(a)gypsy jq (b)Qg"); }},
    {"stroked_text_size_10_at_the_top", [] { text(2, 10, 10, 0, 0, "gjpqy|"); }},
    {"stroked_text_above_the_screen", [] { text(2, 4, 10, 0, -10, "gjpqy"); }},
    {"putimage", [] { const auto b = small_block(); putimage(30, 60, b.data(), COPY_PUT); }},
    {"putimage_xor_at_the_bottom", [] { const auto b = small_block(); putimage(30, 475, b.data(), XOR_PUT); }},
    {"putpixel", [] { putpixel(639, 479, 9); }},
    {"clearviewport", [] { clearviewport(); }},
};
// clang-format on

class ChangedRows : public Graphics, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(ChangedRows, EveryChangedPixelIsInTheRowsRecorded) {
    pattern_screen();
    int first = 0, last = 0;
    take_changed_rows(first, last);
    auto before = std::make_unique<Screen>(screen);
    GetParam().draw();
    take_changed_rows(first, last);
    int changed = 0;
    for (int y = 0; y < screen_height; ++y) {
        if (std::memcmp(before->pixels[y], screen.pixels[y], screen_width) == 0) continue;
        ++changed;
        EXPECT_TRUE(y >= first && y < last) << "row " << y << " changed outside [" << first << ", " << last << ")";
    }
    if (std::string(GetParam().name).find("above") == std::string::npos) {
        EXPECT_GT(changed, 0) << "the case draws nothing to check";
    }
    EXPECT_LE(first, last);
    EXPECT_GE(first, 0);
    EXPECT_LE(last, screen_height);
    // Taken once, the rows are forgotten.
    int again_first = 0, again_last = 0;
    take_changed_rows(again_first, again_last);
    EXPECT_EQ(again_first, again_last);
}

INSTANTIATE_TEST_SUITE_P(Drawing, ChangedRows, ::testing::ValuesIn(draw_cases),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// A palette change shows through every pixel: all rows count as changed.
TEST_F(ChangedRows, APaletteChangeMarksTheWholeScreen) {
    int first = 0, last = 0;
    take_changed_rows(first, last);
    PaletteRecord palette{16, {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}};
    palette.colors[3] = 38;
    setallpalette(&palette);
    take_changed_rows(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, screen_height);
}

// Drawings add up until taken: the rows span all of them.
TEST_F(ChangedRows, RowsOfSeveralDrawingsAddUp) {
    int first = 0, last = 0;
    take_changed_rows(first, last);
    putpixel(5, 300, 2);
    putpixel(5, 120, 2);
    setfillstyle(SOLID_FILL, 3);
    bar(0, 200, 10, 210);
    take_changed_rows(first, last);
    EXPECT_EQ(first, 120);
    EXPECT_EQ(last, 301);
}

}  // namespace
