// Every text of the game inside its room, as drawn by the graphics layer:
// the longest lines fit the screen's width, a question and its option line
// stay apart, "WRONG" ends before "Answer is", and nothing runs off the
// screen. The texts, their places, colours, fonts and sizes are read from
// the trace of games played through, so a text that moves is checked where
// the game now draws it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ink.hpp"
#include "platform/graphics/fonts.hpp"
#include "platform/graphics/screen.hpp"
#include "quiz/bank.hpp"
#include "support/game_folder.hpp"
#include "support/run.hpp"

using zelmor::font_first_code;
using zelmor::font_last_code;
using zelmor::screen_height;
using zelmor::screen_width;

namespace {

// One "text" line of zelmor-replay's trace.
struct TracedText {
    int x = 0, y = 0, colour = 0, font = 0, size = 0;
    std::string text;

    // Drawn to be seen: the game erases a text by drawing it again in black.
    bool shown() const { return colour != 0; }
    std::vector<Point> pixels() const { return ink(font, size, x, y, text); }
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

// Games that between them draw every text there is: the title and the
// instructions, every question, CORRECT, WRONG beside each other answer
// letter, the widest score lines, the score without a percentage and the
// replay offer.
struct KeyRun {
    const char* what;
    std::string keys;
    int status;
};

struct PlayedRun {
    KeyRun how;
    RunResult result;
    std::vector<TracedText> texts;
};

enum { every_answer_right, every_answer_a, esc_at_first_question };

// The runs, played once for all the tests here.
const std::vector<PlayedRun>& played_runs() {
    static const std::vector<PlayedRun> played = [] {
        const std::vector<KeyRun> runs = {
            {"every answer right", "  " + std::string(answer_key) + " n", 0},
            {"every answer a", "  " + std::string(question_count, 'a') + " n", 0},
            {"ESC at the first question", "  \\e ", 1},
        };
        const ScratchFolder folder = make_game_folder("font-fit");
        std::vector<PlayedRun> out;
        for (const KeyRun& run : runs) {
            PlayedRun p{run, run_replay({"--trace", run.keys}, folder.path()), {}};
            p.texts = traced_texts(p.result.err);
            out.push_back(p);
        }
        return out;
    }();
    return played;
}

const PlayedRun& played(int which) { return played_runs()[static_cast<std::size_t>(which)]; }

std::string where(const TracedText& t) {
    return "\"" + t.text + "\" at " + std::to_string(t.x) + "," + std::to_string(t.y);
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The first shown text that is text, or that starts with it when prefix.
const TracedText* find_shown(const PlayedRun& run, const std::string& text, bool prefix = false) {
    for (const TracedText& t : run.texts)
        if (t.shown() && (prefix ? t.text.rfind(text, 0) == 0 : t.text == text)) return &t;
    return nullptr;
}

void expect_inside(const Extent& e, int right_limit, int bottom_limit) {
    ASSERT_FALSE(e.empty()) << "nothing drawn";
    EXPECT_GE(e.left, 0);
    EXPECT_GE(e.top, 0);
    EXPECT_LT(e.right, right_limit);
    EXPECT_LT(e.bottom, bottom_limit);
}

// Lines gap pixels apart share no row and no neighbouring row.
void expect_apart(const Extent& upper, const Extent& lower, int gap) {
    ASSERT_FALSE(upper.empty());
    ASSERT_FALSE(lower.empty());
    EXPECT_LT(upper.bottom - upper.top + 1, gap) << "rows of the upper line";
    EXPECT_LT(lower.bottom - lower.top + 1, gap) << "rows of the lower line";
    EXPECT_LT(upper.bottom + 1, lower.top) << "the lines touch";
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

TEST(TextFit, TheGamesPlayedDrawEveryText) {
    for (const PlayedRun& run : played_runs()) {
        SCOPED_TRACE(run.how.what);
        ASSERT_EQ(run.result.status, run.how.status) << run.result.err;
        for (const char* text :
             {"ZELMOR", "MAP", "ZELMOR MAP", "GOOD LUCK!", "Press any key to continue or ESC to exit."})
            EXPECT_TRUE(find_shown(run, text)) << text;
    }
    const struct {
        int run;
        const char* text;
    } reached[] = {
        {every_answer_right, "CORRECT"},
        {every_answer_right, "No correct = 21 Tries = 21 "},  // the widest score line
        {every_answer_right, "Percent = 100"},
        {every_answer_right, "Do you want to play again? (Y or N)"},
        {every_answer_a, "CORRECT"},  // a is the right answer three times
        {every_answer_a, "WRONG"},
        {every_answer_a, "Answer is b"},
        {every_answer_a, "Answer is c"},
        {every_answer_a, "Answer is d"},
        {esc_at_first_question, "No correct = 0 Tries = 0 "},
    };
    for (const auto& r : reached)
        EXPECT_TRUE(find_shown(played(r.run), r.text)) << played(r.run).how.what << ": " << r.text;
    EXPECT_FALSE(find_shown(played(esc_at_first_question), "Percent", true)) << "a percentage of no tries";
    for (const int whole_game : {every_answer_right, every_answer_a})
        for (int q = 0; q < question_count; ++q) {
            SCOPED_TRACE(std::string(played(whole_game).how.what) + ", question " + std::to_string(q + 1));
            EXPECT_TRUE(find_shown(played(whole_game), questions[q]));
            EXPECT_TRUE(find_shown(played(whole_game), choices[q]));
        }
}

TEST(TextFit, EveryTextTheGameDrawsStaysOnTheScreen) {
    for (const PlayedRun& run : played_runs()) {
        SCOPED_TRACE(run.how.what);
        ASSERT_EQ(run.result.status, run.how.status) << run.result.err;
        for (const TracedText& t : run.texts) {
            if (blank(t.text)) continue;
            SCOPED_TRACE(where(t));
            expect_inside(extent_of(t.pixels()), screen_width, screen_height);
        }
    }
}

TEST(TextFit, WrongEndsBeforeTheAnswerLetterBesideIt) {
    int pairs = 0;
    for (const PlayedRun& run : played_runs()) {
        ASSERT_EQ(run.result.status, run.how.status) << run.how.what << ": " << run.result.err;
        for (std::size_t i = 0; i < run.texts.size(); ++i) {
            const TracedText& wrong = run.texts[i];
            if (wrong.text != "WRONG" || !wrong.shown()) continue;
            SCOPED_TRACE(std::string(run.how.what) + ": " + where(wrong));
            ASSERT_LT(i + 1, run.texts.size());
            const TracedText& answer = run.texts[i + 1];
            ASSERT_EQ(answer.text.rfind("Answer is ", 0), 0u) << answer.text;
            const Extent e = extent_of(wrong.pixels());
            ASSERT_FALSE(e.empty());
            // Before the place of "Answer is" and before its first pixel.
            EXPECT_LT(e.right, answer.x) << "WRONG runs past the start of \"" << answer.text << "\"";
            EXPECT_LT(e.right + 1, extent_of(answer.pixels()).left) << "WRONG runs into \"" << answer.text << "\"";
            ++pairs;
        }
    }
    EXPECT_GE(pairs, 3) << "WRONG beside b, c and d";
}

TEST(TextFit, AQuestionAndItsOptionLineNeverTouch) {
    const PlayedRun& run = played(every_answer_right);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // Where the two lines of the band stand, in their fonts and sizes, each
    // such pair of places once.
    std::set<std::vector<int>> places;
    const TracedText* longest = nullptr;
    for (int q = 0; q < question_count; ++q) {
        SCOPED_TRACE("question " + std::to_string(q + 1));
        const TracedText* question = find_shown(run, questions[q]);
        ASSERT_TRUE(question);
        const auto next = static_cast<std::size_t>(question - run.texts.data()) + 1;
        ASSERT_LT(next, run.texts.size());
        const TracedText& option = run.texts[next];
        ASSERT_EQ(option.text, choices[q]) << "the option line right after its question";
        expect_apart(extent_of(question->pixels()), extent_of(option.pixels()), option.y - question->y);
        places.insert(
            {question->font, question->size, question->x, question->y, option.font, option.size, option.x, option.y});
        if (!longest || option.text.size() > longest->text.size()) longest = &option;
    }
    // The longest option line fits the screen's width.
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->text.size(), 65u) << longest->text;
    expect_inside(extent_of(longest->pixels()), screen_width, screen_height);
    // Every glyph, capitals, ascenders and descenders in one line: the
    // tallest a line can be, at the places the game draws the two lines.
    std::string every_glyph;
    for (int code = font_first_code; code <= font_last_code; ++code) every_glyph += static_cast<char>(code);
    for (const std::vector<int>& p : places) {
        SCOPED_TRACE("lines at " + std::to_string(p[3]) + " and " + std::to_string(p[7]));
        expect_apart(extent_of(ink(p[0], p[1], p[2], p[3], every_glyph)),
                     extent_of(ink(p[4], p[5], p[6], p[7], every_glyph)), p[7] - p[3]);
    }
}

}  // namespace
