// The text line writer: its advance, its bound, and what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/write_line.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"

using zelmor::DrawingObserver;
using zelmor::reset_graphics;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::set_drawing_observer;

namespace {

// The texts drawn and where, as the drawing layer tells of them.
struct Drawn {
    int x, y;
    std::string text;
};
// Kept at file level because remember is a plain function with no object of its own to store into.
std::vector<Drawn> drawn;
// Copies the text into a string, so the record stays valid after the drawing call returns. The
// three unnamed numbers are not needed by these tests.
void remember(int x, int y, int, int, int, const char* text) { drawn.push_back({x, y, text}); }
const DrawingObserver rememberer{.text = remember};

// Every test here starts with fresh graphics state and an empty list, and sees each text through
// the observer as it is drawn.
class WriteLine : public ::testing::Test {
protected:
    void SetUp() override {
        reset_graphics();
        set_drawing_observer(&rememberer);
        drawn.clear();
    }
    // Detaches the observer so that drawing done by later tests in the same program no longer adds
    // to the list.
    void TearDown() override { set_drawing_observer(nullptr); }
};

struct Style {
    int font, size;
};

// The texts mix capitals, descenders, digits, dots and nothing at all, since the advance must stay
// the same for each of them in a given style.
TEST_F(WriteLine, AdvancesByTheStyleNotTheText) {
    const Style styles[] = {{0, 1}, {0, 2}, {0, 6}, {2, 6}, {2, 7}, {2, 8}};
    const char* texts[] = {"HELLO", "gypsy", "12345", "", "..."};
    for (const Style& style : styles) {
        settextstyle(style.font, 0, style.size);
        // Measured after settextstyle, because textheight answers for the style now in force.
        const int expected = textheight("H") + 2;
        for (const char* text : texts) {
            // Both are set again for each text, so an advance is checked from 100 and does not
            // build up.
            std::int16_t x = 10, y = 100;
            write_line(&x, &y, "%s", text);
            EXPECT_EQ(y, 100 + expected) << "font " << style.font << " size " << style.size << " text '" << text << "'";
            EXPECT_EQ(x, 10);
        }
    }
    // Font 0 at size 2 is 16 pixels high: the advance is 18.
    settextstyle(0, 0, 2);
    std::int16_t x = 0, y = 0;
    write_line(&x, &y, "%s", "x");
    EXPECT_EQ(y, 18);
}

TEST_F(WriteLine, EmptyLineDrawsNothingButAdvances) {
    clearviewport();
    settextstyle(2, 0, 6);
    setcolor(15);
    std::int16_t x = 0, y = 390;
    // The return value is the number of characters drawn, so an empty line gives 0 while y still
    // moves on.
    EXPECT_EQ(write_line(&x, &y, "%s", ""), 0);
    EXPECT_GT(y, 390);
    for (int row = 0; row < screen_height; ++row)
        for (int col = 0; col < screen_width; ++col) ASSERT_EQ(screen.pixels[row][col], 0);
}

// The first line counts 27 with its trailing space. In the last, the percent sign arrives in an
// argument and must come out as it is, not be read as a format.
TEST_F(WriteLine, FormatsItsArguments) {
    std::int16_t x = 0, y = 0;
    EXPECT_EQ(write_line(&x, &y, "No correct = %d Tries = %d ", 13, 21), 27);
    EXPECT_EQ(write_line(&x, &y, "Answer is %c", 'b'), 11);
    EXPECT_EQ(write_line(&x, &y, "%s", "100% sure"), 9);
    // Stops here if a line is missing, since the checks below index the list.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "No correct = 13 Tries = 21 ");
    EXPECT_EQ(drawn[1].text, "Answer is b");
    EXPECT_EQ(drawn[2].text, "100% sure");
}

TEST_F(WriteLine, LongLinesAreCutAt139Characters) {
    // One below the bound, at it, one above and far above.
    const struct { std::size_t length, drawn_length; } cases[] = {{138, 138}, {139, 139}, {140, 139}, {500, 139}};
    for (const auto& c : cases) {
        drawn.clear();
        const std::string text(c.length, 'W');
        std::int16_t x = 0, y = 0;
        // The count returned is what was drawn, not what was asked for: 500 characters give 139.
        EXPECT_EQ(write_line(&x, &y, "%s", text.c_str()), static_cast<std::int16_t>(c.drawn_length)) << c.length;
        // A line at a place of its own is cut the same, and so is one that
        // goes through the formatter rather than being copied.
        EXPECT_EQ(write_line_at(0, 0, "%s", text.c_str()), static_cast<std::int16_t>(c.drawn_length)) << c.length;
        // The extra W makes 138 characters into 139, which still fits; from 139 up, the last W is
        // cut away.
        const std::size_t formatted_length = std::min<std::size_t>(c.length + 1, 139);
        EXPECT_EQ(write_line(&x, &y, "%s%c", text.c_str(), 'W'), static_cast<std::int16_t>(formatted_length))
            << c.length;
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].text, std::string(c.drawn_length, 'W')) << c.length;
        EXPECT_EQ(drawn[1].text, drawn[0].text) << c.length;
        EXPECT_EQ(drawn[2].text, std::string(formatted_length, 'W')) << c.length;
    }
}

TEST_F(WriteLine, AtAPlaceSetsTheSharedCursorThenWritesThere) {
    settextstyle(2, 0, 6);
    const int advance = textheight("H") + 2;
    // Stale values that neither call asks for, so a line drawn from the old cursor would show up
    // at the wrong place.
    text_x = 7;
    text_y = 9;
    EXPECT_EQ(write_line_at(190, 445, "Answer is %c", 'c'), 11);
    // Goes up from row 445 to 390, which shows that the place is absolute and not added to where
    // the first line left the cursor.
    EXPECT_EQ(write_line_at(0, 390, "%s", "100% sure"), 9);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].x, 190);
    EXPECT_EQ(drawn[0].y, 445);
    EXPECT_EQ(drawn[0].text, "Answer is c");
    EXPECT_EQ(drawn[1].x, 0);
    EXPECT_EQ(drawn[1].y, 390);
    EXPECT_EQ(drawn[1].text, "100% sure");
    // The cursor is left below the last line, as write_line leaves it.
    EXPECT_EQ(text_x, 0);
    EXPECT_EQ(text_y, 390 + advance);
}

}  // namespace
