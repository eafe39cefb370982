// bar: the filled rectangle of the question band and the score screen.
#include <climits>
#include <string>

#include "screen_rules.hpp"

using zelmor::default_registers;

namespace {

// A call of bar and the rectangle it must fill: columns x0..x1 and rows
// y0..y1 of the screen, or nothing when empty is set.
struct BarCase {
    const char* name;
    int left, top, right, bottom;
    int x0, y0, x1, y1;
    // Needed because x0..y1 all zero would otherwise mean the single pixel at the top-left corner,
    // not an empty result.
    bool empty = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BarCase; failures then show the case's name.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

// Corners may come in either order and are sorted before the cut at the screen's edges: 700, 500,
// 630, 470 becomes columns 630..639 and rows 470..479. The INT_MIN to INT_MAX case fails if the
// fill computes a width in plain int, since that difference overflows.
const BarCase bar_cases[] = {
    {"Inside", 10, 20, 30, 40, 10, 20, 30, 40},
    {"OnePixel", 5, 7, 5, 7, 5, 7, 5, 7},
    {"QuestionBand", 0, 388, 639, 449, 0, 388, 639, 449},
    {"WholeScreen", 0, 0, 639, 479, 0, 0, 639, 479},
    {"CornersSwapped", 30, 40, 10, 20, 10, 20, 30, 40},
    {"LeftAndRightSwapped", 30, 20, 10, 40, 10, 20, 30, 40},
    {"TopAndBottomSwapped", 10, 40, 30, 20, 10, 20, 30, 40},
    {"ClippedAtTopLeft", -10, -3, 5, 6, 0, 0, 5, 6},
    {"ClippedAtBottomRight", 630, 470, 700, 500, 630, 470, 639, 479},
    {"ClippedAllRound", -1, -1, 640, 480, 0, 0, 639, 479},
    {"SwappedAndClipped", 700, 500, 630, 470, 630, 470, 639, 479},
    {"ExtremeCoordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 639, 479},
    {"RightOfTheScreen", 640, 0, 700, 10, 0, 0, 0, 0, true},
    {"BelowTheScreen", 0, 480, 10, 600, 0, 0, 0, 0, true},
    {"AboveAndLeft", -20, -20, -1, -1, 0, 0, 0, 0, true},
};

class Bar : public Graphics, public ::testing::WithParamInterface<BarCase> {};

// Inside: the fill colour, edges and corners included, with no outline in
// the text colour; outside: untouched.
TEST_P(Bar, FillsExactlyTheRectangleWithBothCornersIncluded) {
    const BarCase& c = GetParam();
    // The text colour differs from the fill colour 11, so a border drawn in it would show up as 4.
    setcolor(4);
    setfillstyle(SOLID_FILL, 11);
    fill_screen(sentinel);
    bar(c.left, c.top, c.right, c.bottom);
    EXPECT_TRUE(screen_follows([&](int x, int y) {
        const bool inside = !c.empty && x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        return inside ? 11 : sentinel;
    }));
    // Pixels alone would not reveal a fill that also wrote into the palette registers, so these
    // are compared with their sixteen defaults as well.
    EXPECT_EQ(registers(), std::vector<int>(default_registers, default_registers + 16));
}

INSTANTIATE_TEST_SUITE_P(Rectangles, Bar, ::testing::ValuesIn(bar_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fill pattern and colour and the colour bar then draws.
struct FillCase {
    const char* name;
    int pattern, colour;
    int drawn;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

// EMPTY_FILL ignores the colour it is given: with colour 5 the bar still draws 0, where SOLID_FILL
// draws 5.
const FillCase fill_cases[] = {
    {"EmptyDrawsColour0", EMPTY_FILL, 5, 0},       {"EmptyWithColour0", EMPTY_FILL, 0, 0},
    {"SolidDrawsTheFillColour", SOLID_FILL, 5, 5}, {"SolidColour0", SOLID_FILL, 0, 0},
    {"SolidColour15", SOLID_FILL, 15, 15},
};

class BarFill : public Graphics, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BarFill, PatternDecidesTheColour) {
    const FillCase& c = GetParam();
    setfillstyle(c.pattern, c.colour);
    EXPECT_EQ(graphresult(), grOk);
    // Colour 0 is a real result here, so the screen must not start out blank; otherwise a bar that
    // drew nothing would pass the empty cases.
    fill_screen(sentinel);
    bar(100, 388, 539, 449);
    EXPECT_TRUE(screen_follows(
        [&](int x, int y) { return x >= 100 && x <= 539 && y >= 388 && y <= 449 ? c.drawn : sentinel; }));
}

INSTANTIATE_TEST_SUITE_P(Patterns, BarFill, ::testing::ValuesIn(fill_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graphics, ClearviewportBlanksTheScreenAndKeepsTheSettings) {
    setfillstyle(SOLID_FILL, 6);
    setcolor(12);
    settextstyle(2, 0, 7);
    // The text height stands in for the text style: if clearviewport reset the font or size, the
    // same letter could measure differently afterwards.
    const int height = textheight("H");
    // One entry puts 9 in register 0, so the registers no longer match the defaults and a clear
    // that reset the palette would be noticed.
    PaletteRecord palette{1, {9}};
    setallpalette(&palette);
    const std::vector<int> before = registers();

    fill_screen(sentinel);
    clearviewport();
    EXPECT_TRUE(screen_follows([](int, int) { return 0; }));
    EXPECT_EQ(registers(), before) << "the palette stays as it was";
    EXPECT_EQ(getcolor(), 12);
    EXPECT_EQ(textheight("H"), height);

    bar(0, 0, 9, 9);
    EXPECT_TRUE(screen_follows([](int x, int y) { return x <= 9 && y <= 9 ? 6 : 0; }))
        << "the fill set before clearviewport is still in force";

    // The empty pattern has to survive a clear too. This time the sentinel fill comes after
    // clearviewport, because a bar of colour 0 could not be seen on the blanked screen.
    setfillstyle(EMPTY_FILL, 6);
    clearviewport();
    fill_screen(sentinel);
    bar(0, 0, 9, 9);
    EXPECT_TRUE(screen_follows([](int x, int y) { return x <= 9 && y <= 9 ? 0 : sentinel; }));
}

// An unknown pattern is refused with grError and the fill in force before
// stays: its pattern and its colour.
class BadPattern : public Graphics, public ::testing::WithParamInterface<int> {};

TEST_P(BadPattern, LeavesThePreviousFillInForce) {
    const int pattern = GetParam();
    // Both patterns are tried because each exposes a different slip: after a solid fill the bar
    // must stay 6 and not turn 9, and after an empty fill it must stay 0, which a switch to solid
    // would break.
    for (const int previous : {SOLID_FILL, EMPTY_FILL}) {
        SCOPED_TRACE(previous == SOLID_FILL ? "after a solid fill" : "after an empty fill");
        setfillstyle(previous, 6);
        // Reading the code here also clears it, so the grError below can come only from the
        // refused call.
        ASSERT_EQ(graphresult(), grOk);
        setfillstyle(pattern, 9);
        EXPECT_EQ(graphresult(), grError);
        EXPECT_EQ(graphresult(), grOk) << "reading the result code clears it";
        fill_screen(sentinel);
        bar(20, 30, 40, 50);
        const int drawn = previous == SOLID_FILL ? 6 : 0;
        EXPECT_TRUE(
            screen_follows([&](int x, int y) { return x >= 20 && x <= 40 && y >= 30 && y <= 50 ? drawn : sentinel; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, BadPattern, ::testing::Values(-1, 13, 99, INT_MIN, INT_MAX));

}  // namespace
