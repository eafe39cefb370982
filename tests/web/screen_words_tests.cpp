// The words the screen holds, as the page reads them to screen readers:
// what puts a text there and what takes it away.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/web/screen_words.hpp"

using zelmor::ScreenWords;

namespace {

// Runs a table of short drawings through ScreenWords and compares the lines it then gives. A row's
// draw makes its text, bar and clear calls in order on an object of its own, and lines is the
// whole answer expected, with a newline between texts and none after the last. No state passes
// from row to row, so their order does not matter.
struct Case {
    const char* name;
    std::function<void(ScreenWords&)> draw;
    const char* lines;
};

// The rows count 0 as the background, the colour that rubs out and is never added; the other two
// must differ from it.
constexpr int white = 15, black = 0, cyan = 11;

// clang-format off
const Case cases[] = {
    {"texts one a line, in the order drawn",
     [](ScreenWords& w) { w.text(0, 390, white, "question"); w.text(0, 410, white, "choices"); },
     "question\nchoices"},
    {"a text drawn again elsewhere is read once",
     [](ScreenWords& w) { w.text(173, 130, 12, "ZELMOR"); w.text(170, 133, 14, "ZELMOR"); w.text(243, 200, 12, "MAP"); },
     "ZELMOR\nMAP"},
    {"the same text in the background colour at its place rubs it out",
     [](ScreenWords& w) { w.text(100, 440, cyan, "WRONG"); w.text(190, 445, cyan, "Answer is c");
                          // Place, words and background colour all match, so WRONG goes; the
                          // answer has its own corner at (190, 445) and stays.
                          w.text(100, 440, black, "WRONG"); },
     "Answer is c"},
    {"the background colour elsewhere, or with other words, rubs out nothing",
     [](ScreenWords& w) { w.text(100, 440, cyan, "WRONG"); w.text(101, 440, black, "WRONG");
                          // The first try misses by one pixel, x 101 for 100, and this one by its
                          // words.
                          w.text(100, 440, black, "CORRECT"); },
     "WRONG"},
    {"a text in the background colour is never added",
     [](ScreenWords& w) { w.text(0, 0, black, "unseen"); },
     ""},
    {"rubbing out one of two copies keeps the other",
     [](ScreenWords& w) { w.text(0, 0, white, "x"); w.text(8, 0, white, "x"); w.text(0, 0, black, "x"); },
     "x"},
    {"a bar takes the texts whose corner it holds, edges included",
     [](ScreenWords& w) { w.text(0, 380, white, "map"); w.text(0, 388, white, "top edge");
                          // Two corners on the bar's own limits, (0, 388) and (639, 449), must go;
                          // y 380 and y 450 lie just outside and stay.
                          w.text(639, 449, white, "far corner"); w.text(0, 450, white, "prompt");
                          w.bar(0, 388, 639, 449); },
     "map\nprompt"},
    {"a text drawn after the bar stays",
     [](ScreenWords& w) { w.text(0, 390, white, "old"); w.bar(0, 388, 639, 449); w.text(0, 390, white, "new"); },
     "new"},
    {"clearing the screen takes every text",
     [](ScreenWords& w) { w.text(0, 0, white, "a"); w.text(0, 8, white, "b"); w.clear(); w.text(0, 16, white, "c"); },
     "c"},
};
// clang-format on

TEST(ScreenWords, KeepsWhatTheScreenShows) {
    for (const Case& c : cases) {
        ScreenWords words;
        c.draw(words);
        // The rows share one test, so the name tells which failed; EXPECT_EQ lets the later rows
        // still run.
        EXPECT_EQ(words.lines(), c.lines) << c.name;
    }
}

}  // namespace
