// The palette registers: their start values, how setallpalette changes
// them, and the colour each register value shows.
#include <string>

#include "screen_rules.hpp"

using zelmor::ega_rgb;
using zelmor::reset_graphics;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_to_rgb;
using zelmor::screen_width;

namespace {

// Register 6 holds 20 rather than 6, and registers 8 to 15 hold 56 to 63. Keep this above
// palette_cases, which copies it during its own initialisation: objects in one source file are
// initialised in the order they are defined.
const std::vector<int> start_registers = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

TEST_F(Graphics, ResetGivesABlankScreenAndTheDefaultPalette) {
    fill_screen(sentinel);
    // Register 6 starts at 20, so writing 6 straight into it gives the reset something to restore.
    screen.registers[6] = 6;
    settextstyle(7, 0, 4);  // an unknown font: a result code to clear
    reset_graphics();
    // This is the first read since the unknown font, so grOk means the reset itself dropped the
    // pending code; an earlier read would have cleared it and hidden a failure.
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_TRUE(screen_follows([](int, int) { return 0; }));
    EXPECT_EQ(registers(), start_registers);
}

// The sixteen colours at graphics start: black, blue, green, cyan, red,
// magenta, brown, light grey, dark grey, light blue, light green, light
// cyan, light red, light magenta, yellow, white.
TEST_F(Graphics, DefaultRegistersShowTheSixteenStandardColours) {
    // Indexed by colour number, each entry as 0xRRGGBB.
    const std::uint32_t standard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    // Stops the test at once if the registers are off, since the sixteen comparisons below would
    // then only repeat that failure.
    ASSERT_EQ(registers(), start_registers);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        EXPECT_EQ(ega_rgb(screen.registers[i]), standard[i]);
    }
}

struct RgbCase {
    unsigned value;
    std::uint32_t rgb;
};

void PrintTo(const RgbCase& c, std::ostream* os) { *os << c.value; }

// Does without the Graphics fixture, as ega_rgb is checked purely from the value passed in.
class EgaRgb : public ::testing::TestWithParam<RgbCase> {};

TEST_P(EgaRgb, LowSixBitsNameTheColour) { EXPECT_EQ(ega_rgb(GetParam().value), GetParam().rgb); }

// Bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 to the same channels. So
// 20 = 16 + 4 gives green 0x55 and red 0xAA, which is 0xAA5500, and 36 = 32 + 4 gives full red.
// The values from 64 up check that higher bits are dropped: 84 = 64 + 20 shows the same brown.
INSTANTIATE_TEST_SUITE_P(Values, EgaRgb,
                         ::testing::Values(RgbCase{0, 0x000000}, RgbCase{20, 0xAA5500}, RgbCase{63, 0xFFFFFF},
                                           RgbCase{56, 0x555555}, RgbCase{57, 0x5555FF}, RgbCase{6, 0xAAAA00},
                                           RgbCase{8, 0x000055}, RgbCase{16, 0x005500}, RgbCase{32, 0x550000},
                                           RgbCase{36, 0xFF0000}, RgbCase{64, 0x000000}, RgbCase{84, 0xAA5500},
                                           RgbCase{120, 0x555555}, RgbCase{127, 0xFFFFFF}));

// A palette record, installed over the start registers, and the registers
// it must leave.
struct PaletteCase {
    const char* name;
    PaletteRecord record;
    // Lists all sixteen registers, including those the record leaves alone, so a write past its
    // size is caught.
    std::vector<int> expected;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.name; }

// The size limits how many entries are used and anything above 16 counts as 16; 200 and 255 would
// turn negative if read as a signed byte. A negative entry skips only its own register: with -1 at
// entries 3 and 15, those keep 3 and 63 while their neighbours change.
const PaletteCase palette_cases[] = {
    {"SizeZeroChangesNothing", {0, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}}, start_registers},
    {"SizeSixteenSetsAll",
     {16, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
     {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
    {"Size200ActsAsSixteen",
     {200, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
     {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
    {"Size255ActsAsSixteen",
     {255, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
     {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
    {"SizeFiveSetsTheFirstFive",
     {5, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
     {40, 41, 42, 43, 44, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}},
    {"MinusOneKeepsItsRegister",
     {16, {40, 41, 42, -1, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, -1}},
     {40, 41, 42, 3, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 63}},
    {"AnyNegativeKeepsItsRegister",
     {16, {-128, 41, -2, 43, 44, 45, -100, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
     {0, 41, 2, 43, 44, 45, 20, 47, 48, 49, 50, 51, 52, 53, 54, 55}},
    {"AllNegativeChangesNothing",
     {16, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
     start_registers},
    {"ValuesAbove63KeptAsGiven",
     {16, {64, 127, 84, 100, 0, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74}},
     {64, 127, 84, 100, 0, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74}},
};

class Setallpalette : public Graphics, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(Setallpalette, SetsTheRegistersItCovers) {
    const PaletteCase& c = GetParam();
    fill_screen(sentinel);
    setallpalette(&c.record);
    EXPECT_EQ(registers(), c.expected);
    // Pixels hold colour indexes, not shown colours, so installing a palette has no reason to
    // rewrite them.
    EXPECT_TRUE(screen_follows([](int, int) { return sentinel; })) << "the pixels stay as they are";
}

INSTANTIATE_TEST_SUITE_P(Records, Setallpalette, ::testing::ValuesIn(palette_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graphics, ARegisterAbove63ShowsThroughItsLowSixBits) {
    // The registers keep these values whole, as the ValuesAbove63KeptAsGiven case shows; the cut
    // to six bits happens when the screen is converted to RGB.
    const PaletteRecord record{4, {64 + 20, 127, 64 + 57, 100}};
    setallpalette(&record);
    fill_screen(0);
    // Pixel i of the top row gets colour i, so shown[i] below is the colour of register i.
    for (int colour = 0; colour < 4; ++colour) screen.pixels[0][colour] = static_cast<std::uint8_t>(colour);
    // The conversion covers the whole screen, so the buffer needs one element per pixel even
    // though four are checked.
    std::vector<std::uint32_t> shown(screen_width * screen_height);
    screen_to_rgb(shown.data());
    EXPECT_EQ(shown[0], 0xAA5500u) << "84 shows as 20, brown";
    EXPECT_EQ(shown[1], 0xFFFFFFu) << "127 shows as 63, white";
    EXPECT_EQ(shown[2], 0x5555FFu) << "121 shows as 57, light blue";
    EXPECT_EQ(shown[3], 0xFF0000u) << "100 shows as 36, bright red";
}

TEST_F(Graphics, ResetRestoresTheDefaultPalette) {
    // Each of these values differs from the default of its register, so a reset that missed even
    // one would fail.
    const PaletteRecord record{16, {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}};
    setallpalette(&record);
    reset_graphics();
    EXPECT_EQ(registers(), start_registers);
}

// A null record is a permitted call that leaves the registers alone, so setallpalette must test
// the pointer before reading the size.
TEST_F(Graphics, SetallpaletteOfNoRecordChangesNothing) {
    setallpalette(nullptr);
    EXPECT_EQ(registers(), start_registers);
}

}  // namespace
