// Every text of the game inside its room, as drawn by the graphics layer:
// the longest lines fit the screen's width, lines 20 pixels apart stay
// apart, "WRONG" ends before "Answer is", and nothing runs off the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ink.hpp"
#include "platform/graphics/fonts.hpp"
#include "platform/graphics/screen.hpp"
#include "quiz/bank.hpp"
#include "support/game_folder.hpp"
#include "support/run.hpp"

namespace {

const char* const longest_option_line = "(a)from marshland (b)from mountains (c)from ocean (d)from Dog Bay";
const char* const prompt_text = "Press any key to continue or ESC to exit.";

// A text at its place with the right and bottom edges it must stay before.
struct FitCase {
    const char* what;
    int font, size, x, y;
    const char* text;
    int right_limit;   // every pixel's x is below this
    int bottom_limit;  // every pixel's y is below this
};

const FitCase fit_cases[] = {
    {"longest option line", 2, 6, 0, 410, longest_option_line, screen_width, screen_height},
    {"WRONG, before Answer is at x 190", 2, 8, 100, 440, "WRONG", 190, screen_height},
    {"Answer is", 2, 6, 190, 445, "Answer is b", screen_width, screen_height},
    {"CORRECT", 2, 8, 250, 440, "CORRECT", screen_width, screen_height},
    {"continue prompt", 2, 7, 75, 450, prompt_text, screen_width, screen_height},
    {"title, yellow", 0, 6, 170, 133, "ZELMOR", screen_width, screen_height},
    {"title, red copy", 0, 6, 173, 130, "ZELMOR", screen_width, screen_height},
    {"title MAP, yellow", 0, 6, 240, 197, "MAP", screen_width, screen_height},
    {"title MAP, red copy", 0, 6, 243, 200, "MAP", screen_width, screen_height},
    {"score line", 0, 2, 80, 200, "No correct = 21 Tries = 21 ", screen_width, screen_height},
    {"replay offer", 0, 2, 30, 200, "Do you want to play again? (Y or N)", screen_width, screen_height},
};

void expect_inside(const Extent& e, int right_limit, int bottom_limit) {
    ASSERT_FALSE(e.empty()) << "nothing drawn";
    EXPECT_GE(e.left, 0);
    EXPECT_GE(e.top, 0);
    EXPECT_LT(e.right, right_limit);
    EXPECT_LT(e.bottom, bottom_limit);
}

TEST(TextFit, MeasuringSeesTheWholeTextPastTheScreensEdges) {
    // What the screen clips away still counts: a line that runs off any
    // edge is seen to do so.
    const Extent right = extent_of(ink(2, 8, 600, 0, "WWWWW"));
    EXPECT_GE(right.right, screen_width + 30);
    const Extent left = extent_of(ink(0, 6, -100, -20, "AB"));
    EXPECT_EQ(left.left, -100);
    EXPECT_EQ(left.top, -20);
    const Extent below = extent_of(ink(0, 6, 0, 470, "H"));
    EXPECT_EQ(below.bottom, 470 + 7 * 6 - 1);
}

TEST(TextFit, GameTextsStayInsideTheirLimits) {
    ASSERT_EQ(std::strlen(longest_option_line), 65u);
    for (const FitCase& c : fit_cases) {
        SCOPED_TRACE(c.what);
        expect_inside(extent_of(ink(c.font, c.size, c.x, c.y, c.text)), c.right_limit, c.bottom_limit);
    }
}

TEST(TextFit, EveryQuestionAndOptionLineFitsTheWidthAtSize6) {
    for (int q = 0; q < question_count; ++q) {
        SCOPED_TRACE("question " + std::to_string(q + 1));
        expect_inside(extent_of(ink(2, 6, 0, 390, questions[q])), screen_width, screen_height);
        expect_inside(extent_of(ink(2, 6, 0, 410, choices[q])), screen_width, screen_height);
    }
}

// Lines 20 apart share no row and no neighbouring row.
void expect_apart(const Extent& upper, const Extent& lower) {
    ASSERT_FALSE(upper.empty());
    ASSERT_FALSE(lower.empty());
    EXPECT_LT(upper.bottom - upper.top + 1, 20) << "rows of the upper line";
    EXPECT_LT(lower.bottom - lower.top + 1, 20) << "rows of the lower line";
    EXPECT_LT(upper.bottom + 1, lower.top) << "the lines touch";
}

TEST(TextFit, LinesTwentyApartAtSize6NeverTouch) {
    // Every glyph, capitals, ascenders and descenders in one line: the
    // tallest a line can be.
    std::string every_glyph;
    for (int code = font_first_code; code <= font_last_code; ++code) every_glyph += static_cast<char>(code);
    expect_apart(extent_of(ink(2, 6, 0, 390, every_glyph)), extent_of(ink(2, 6, 0, 410, every_glyph)));
    for (int q = 0; q < question_count; ++q) {
        SCOPED_TRACE("question " + std::to_string(q + 1));
        expect_apart(extent_of(ink(2, 6, 0, 390, questions[q])), extent_of(ink(2, 6, 0, 410, choices[q])));
    }
}

// One "text" line of zelmor-replay's trace.
struct TracedText {
    int x = 0, y = 0, colour = 0, font = 0, size = 0;
    std::string text;
};

std::vector<TracedText> traced_texts(const std::string& log) {
    std::vector<TracedText> found;
    for (const std::string& line : lines_with(log, "text ")) {
        TracedText t;
        int used = 0;
        if (std::sscanf(line.c_str(), "text %d %d %d %d %d %n", &t.x, &t.y, &t.colour, &t.font, &t.size, &used) < 5 ||
            used == 0)
            continue;
        t.text = line.substr(static_cast<std::size_t>(used));
        found.push_back(t);
    }
    return found;
}

TEST(TextFit, EveryTextAWholeGameDrawsStaysOnTheScreen) {
    // Title, instructions, 21 answers "a" (some right, most wrong), the
    // score screen and "n" at the replay offer.
    const std::string folder = make_game_folder("font-fit");
    const RunResult run = run_replay({"--trace", "  " + std::string(question_count, 'a') + " n"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<TracedText> texts = traced_texts(run.err);
    ASSERT_GT(texts.size(), static_cast<std::size_t>(2 * question_count));
    bool saw_wrong = false, saw_correct = false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TracedText& t = texts[i];
        SCOPED_TRACE("\"" + t.text + "\" at " + std::to_string(t.x) + "," + std::to_string(t.y));
        const Extent e = extent_of(ink(t.font, t.size, t.x, t.y, t.text));
        if (t.text.find_first_not_of(' ') == std::string::npos) continue;
        expect_inside(e, screen_width, screen_height);
        saw_correct |= t.text == "CORRECT";
        // "WRONG" and the answer letter after it stand side by side.
        if (t.text == "WRONG" && t.colour != 0 && i + 1 < texts.size()) {
            saw_wrong = true;
            const TracedText& next = texts[i + 1];
            ASSERT_EQ(next.text.rfind("Answer is ", 0), 0u) << next.text;
            const Extent answer = extent_of(ink(next.font, next.size, next.x, next.y, next.text));
            EXPECT_LT(e.right + 1, answer.left) << "WRONG runs into \"" << next.text << "\"";
        }
    }
    EXPECT_TRUE(saw_wrong);
    EXPECT_TRUE(saw_correct);
}

}  // namespace
