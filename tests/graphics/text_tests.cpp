// Text: outtextxy changes only the letters' pixels, so the game erases a
// line by writing it again in colour 0 and text over the map leaves the map
// between its strokes; a tool's canvas takes the same letters; textheight
// follows the style in force; text runs off the screen's edges without
// harm.
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/graphics/raster.hpp"
#include "screen_rules.hpp"

using zelmor::default_registers;
using zelmor::draw_text;
using zelmor::glyph_masks_made_so_far;
using zelmor::Screen;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::text_height;
using zelmor::text_width;

namespace {

// A text in a style, drawn with its top-left corner at (x, y).
struct TextCase {
    const char* name;
    int font, size;
    int x, y;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// A background like a picture's: every colour, changing from pixel to pixel
// and from row to row, so that any pixel a text writes shows.
int picture_at(int x, int y) { return (x + 3 * y + (x / 7) * (y / 5)) % 16; }

const TextCase text_cases[] = {
    {"BitmapSize1", 0, 1, 20, 30, "Press any key to continue ..."},
    {"BitmapSize2", 0, 2, 20, 400, "Score: 17 of 21 (80%)"},
    {"BitmapSize6", 0, 6, 173, 130, "ZELMOR"},
    {"StrokedSize1", 2, 1, 20, 30, "a) The river Wend"},
    {"StrokedSize6", 2, 6, 10, 390, "a) Which town lies at the mouth of the river?"},
    {"StrokedSize7", 2, 7, 10, 420, "Do you want to play again (y/n)?"},
    {"StrokedSize8", 2, 8, 100, 400, "WRONG"},
    {"StrokedSize10", 2, 10, 5, 5, "gy|Qj_"},
};

class Text : public Graphics, public ::testing::WithParamInterface<TextCase> {
protected:
    void draw(int colour) {
        const TextCase& c = GetParam();
        setcolor(colour);
        settextstyle(c.font, 0, c.size);
        outtextxy(c.x, c.y, c.text);
    }
};

TEST_P(Text, TheSameTextInColour0ErasesIt) {
    fill_screen(0);
    setfillstyle(SOLID_FILL, 5);
    bar(0, 470, 639, 479);  // something else on the screen, to stay as it is
    const Pixels before = snapshot();
    draw(14);
    int lit = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) lit += screen.pixels[y][x] == 14;
    ASSERT_GT(lit, 0) << "the text drew nothing";
    draw(0);
    EXPECT_TRUE(screen_equals(before));
}

TEST_P(Text, OnlyTheLettersPixelsChange) {
    fill_screen(0);
    draw(14);
    const Pixels letters = snapshot();
    fill_screen(9);
    draw(14);
    EXPECT_TRUE(screen_follows([&](int x, int y) { return at(letters, x, y) == 14 ? 14 : 9; }))
        << "where letters are not, the background stays";
}

TEST_P(Text, OverAPictureOnlyTheStrokesChange) {
    fill_screen(0);
    draw(14);
    const Pixels strokes = snapshot();
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) screen.pixels[y][x] = static_cast<std::uint8_t>(picture_at(x, y));
    draw(14);
    EXPECT_TRUE(screen_follows([&](int x, int y) { return at(strokes, x, y) == 14 ? 14 : picture_at(x, y); }))
        << "the strokes in the text's colour, the picture between them as it was";
}

// A tool draws on a canvas of its own with the rasteriser outtextxy uses:
// the same letters there, none on the game's screen, and the width that
// textwidth gives under the style.
TEST_P(Text, OnACanvasOfItsOwnTheLettersAreOuttextxysAndTheScreenStays) {
    const TextCase& c = GetParam();
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) screen.pixels[y][x] = static_cast<std::uint8_t>(picture_at(x, y));
    const auto canvas = std::make_unique<Screen>();
    std::memcpy(canvas->pixels, screen.pixels, sizeof canvas->pixels);
    draw(14);
    const Pixels drawn = snapshot();
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) screen.pixels[y][x] = static_cast<std::uint8_t>(picture_at(x, y));
    draw_text(*canvas, c.x, c.y, c.font, c.size, 14, c.text);
    EXPECT_TRUE(screen_follows(picture_at)) << "the canvas's text reached the game's screen";
    int wrong = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) wrong += canvas->pixels[y][x] != at(drawn, x, y);
    EXPECT_EQ(wrong, 0) << "pixels of the canvas unlike outtextxy's";
    settextstyle(c.font, 0, c.size);
    EXPECT_EQ(text_width(c.font, c.size, c.text), textwidth(c.text));
    EXPECT_EQ(text_height(c.font, c.size), textheight(c.text));
}

INSTANTIATE_TEST_SUITE_P(Styles, Text, ::testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// textheight is the line height of the style in force, never of the text.
struct HeightCase {
    const char* name;
    int font, size;
};

void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

class Textheight : public Graphics, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(Textheight, IsTheSameForEveryText) {
    settextstyle(GetParam().font, 0, GetParam().size);
    const int height = textheight("H");
    EXPECT_GT(height, 0);
    EXPECT_EQ(textheight("gy"), height);
    EXPECT_EQ(textheight(""), height);
    EXPECT_EQ(textheight("Hg|Qj_ WRONG"), height);
}

INSTANTIATE_TEST_SUITE_P(Styles, Textheight,
                         ::testing::Values(HeightCase{"Bitmap2", 0, 2}, HeightCase{"Bitmap6", 0, 6},
                                           HeightCase{"Stroked6", 2, 6}, HeightCase{"Stroked7", 2, 7},
                                           HeightCase{"Stroked8", 2, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graphics, TextheightChangesWithTheStyle) {
    for (int size = 1; size <= 10; ++size) {
        settextstyle(0, 0, size);
        EXPECT_EQ(textheight("H"), 8 * size) << "font 0 size " << size << " has cells of 8 x size";
    }
    settextstyle(2, 0, 6);
    const int stroked6 = textheight("H");
    settextstyle(2, 0, 7);
    const int stroked7 = textheight("H");
    settextstyle(2, 0, 8);
    const int stroked8 = textheight("H");
    EXPECT_LT(stroked6, stroked7);
    EXPECT_LT(stroked7, stroked8);
    EXPECT_LT(stroked8, 20) << "lines 20 pixels apart at size 8 leave room between them";
    settextstyle(0, 0, 6);
    EXPECT_EQ(textheight("H"), 48);
    EXPECT_NE(stroked6, 48) << "the two fonts differ at the same size";
}

// Any font but 0 and 2 gives font 0 at size 1 and grFontNotFound.
class UnknownFont : public Graphics, public ::testing::WithParamInterface<int> {};

TEST_P(UnknownFont, FallsBackToFont0Size1) {
    setcolor(14);
    settextstyle(0, 0, 1);
    fill_screen(0);
    outtextxy(50, 60, "Zelmor Map");
    const Pixels font0 = snapshot();

    settextstyle(2, 0, 8);
    ASSERT_EQ(graphresult(), grOk);
    settextstyle(GetParam(), 0, 4);
    EXPECT_EQ(graphresult(), grFontNotFound);
    EXPECT_EQ(graphresult(), grOk) << "reading the result code clears it";
    EXPECT_EQ(textheight("H"), 8);
    EXPECT_EQ(textwidth("Zelmor Map"), 80);
    fill_screen(0);
    outtextxy(50, 60, "Zelmor Map");
    EXPECT_TRUE(screen_equals(font0)) << "drawn as font 0 at size 1";
}

INSTANTIATE_TEST_SUITE_P(Fonts, UnknownFont, ::testing::Values(1, 3, 4, 10, -1, 1000));

// Text at an edge: what lies on the screen is exactly what the same text
// shows at a place where it fits (ref_x, ref_y), moved; nothing else changes.
struct EdgeCase {
    const char* name;
    int font, size;
    const char* text;
    int x, y;
    int ref_x, ref_y;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

const EdgeCase edge_cases[] = {
    {"BitmapLeftOfTheScreen", 0, 2, "ZELMOR", -5, 100, 40, 100},
    {"BitmapFirstLetterOff", 0, 6, "MAP", -60, 100, 100, 100},
    {"BitmapAtRow475", 0, 2, "Press any key", 10, 475, 10, 200},
    {"BitmapSize6AtRow475", 0, 6, "AB", 300, 475, 300, 200},
    {"BitmapPastTheRight", 0, 2, "continue", 600, 10, 100, 10},
    {"BitmapAboveTheScreen", 0, 2, "continue", 10, -9, 10, 100},
    {"StrokedLeftOfTheScreen", 2, 6, "a) Wend", -7, 300, 40, 300},
    {"StrokedAtRow475", 2, 8, "WRONG", 100, 475, 100, 200},
    // From column 0 a row past 479 would land on the palette registers.
    {"BitmapAtRow475FromColumn0", 0, 2, "AB", 0, 475, 0, 200},
    {"StrokedAtRow475FromColumn0", 2, 8, "WRONG", 0, 475, 0, 200},
    {"StrokedPastTheRight", 2, 7, "Do you want to play", 560, 200, 10, 200},
    {"StrokedAboveTheScreen", 2, 8, "CORRECT", 100, -5, 100, 100},
    {"StrokedPastTheBottomCorner", 2, 8, "CORRECT", 600, 470, 100, 100},
};

class TextAtAnEdge : public Graphics, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(TextAtAnEdge, IsClippedToTheScreen) {
    const EdgeCase& c = GetParam();
    setcolor(14);
    settextstyle(c.font, 0, c.size);
    fill_screen(sentinel);
    outtextxy(c.ref_x, c.ref_y, c.text);
    const Pixels reference = snapshot();
    fill_screen(sentinel);
    outtextxy(c.x, c.y, c.text);
    EXPECT_TRUE(screen_follows([&](int x, int y) {
        const int rx = x - c.x + c.ref_x, ry = y - c.y + c.ref_y;
        const bool on = rx >= 0 && rx < screen_width && ry >= 0 && ry < screen_height;
        return on ? at(reference, rx, ry) : sentinel;
    }));
    EXPECT_EQ(registers(), std::vector<int>(default_registers, default_registers + 16))
        << "nothing is written beyond the last row";
}

INSTANTIATE_TEST_SUITE_P(Edges, TextAtAnEdge, ::testing::ValuesIn(edge_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Graphics, TextFarOffTheScreenDrawsNothing) {
    setcolor(14);
    for (const int font : {0, 2}) {
        settextstyle(font, 0, 8);
        fill_screen(sentinel);
        outtextxy(-100000, 10, "WRONG");
        outtextxy(10, -100000, "WRONG");
        outtextxy(100000, 10, "WRONG");
        outtextxy(10, 100000, "WRONG");
        // At the ends of int: no coordinate sum may wrap round onto the screen.
        outtextxy(std::numeric_limits<int>::max() - 10, 10, "WRONG");
        outtextxy(10, std::numeric_limits<int>::max() - 10, "WRONG");
        outtextxy(std::numeric_limits<int>::min(), 10, "WRONG");
        outtextxy(10, std::numeric_limits<int>::min(), "WRONG");
        EXPECT_TRUE(screen_follows([](int, int) { return sentinel; })) << "font " << font;
    }
}

// Both fonts' masks are made glyph by glyph as each is first drawn at a
// size (and, for font 2, a pen phase), never a whole font's at once: the
// game draws few of the 95 glyphs at each of its sizes, and making them all
// costs more than a whole game's drawing. A mask made is kept, and the
// letters it draws are the same either way (the tests above).
TEST_F(Graphics, AGlyphsMaskIsMadeWhenTheGlyphIsFirstDrawnAtItsSize) {
    for (const int font : {0, 2})
        for (const int size : {2, 6, 8}) {
            SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size));
            const int before = glyph_masks_made_so_far();
            draw_text(screen, 10, 100, font, size, 14, "W");
            const int first = glyph_masks_made_so_far();
            EXPECT_LE(first - before, 1) << "drawing one W made other glyphs' masks";
            draw_text(screen, 10, 200, font, size, 14, "W");
            EXPECT_EQ(glyph_masks_made_so_far(), first) << "a W at the same place again made a mask anew";
            // The W again where it was, then an o: font 0's at its one
            // phase, font 2's at the phase the W's advance leaves.
            draw_text(screen, 10, 300, font, size, 14, "Wo");
            EXPECT_LE(glyph_masks_made_so_far() - first, 1);
        }
}

}  // namespace
