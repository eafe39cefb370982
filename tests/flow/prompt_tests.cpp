// The continue prompt and the key it leaves behind, in the running game.
#include <gtest/gtest.h>

#include "flow/prompt.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/headless/headless.hpp"
#include "platform/png/png_image.hpp"
#include "support/game_folder.hpp"
#include "support/run.hpp"

using zelmor::HeadlessOptions;
using zelmor::IndexedImage;
using zelmor::read_indexed_png;
using zelmor::screen;
using zelmor::Screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::use_headless_backend;

namespace {

// Runs in this process, not through a replay: one scripted key, x, is there for press_any_key to
// take, and the screen array is compared pixel by pixel around the call.
TEST(ContinuePrompt, ErasesItselfAndLeavesTheScreenAsItWas) {
    HeadlessOptions options;
    options.keys = "x";
    use_headless_backend(options);
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    settextstyle(0, 0, 2);
    setcolor(14);
    // Something must already be on the screen, or a prompt that wiped the whole screen would pass
    // as one that erased only itself.
    outtextxy(210, 0, "ZELMOR MAP");
    static Screen before;
    before = screen;
    // Starts from a known value, so the check at the end sees only what press_any_key leaves: had
    // it kept the x, last_key would be 120.
    last_key = 0;
    press_any_key();
    // Differences are added up and checked once, so a leftover prompt gives one failure with a
    // count instead of one for each pixel.
    int differing = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) differing += screen.pixels[y][x] != before.pixels[y][x];
    EXPECT_EQ(differing, 0) << "pixels of the prompt left on the screen";
    EXPECT_EQ(last_key, 0) << "the key that closed the prompt is not carried over";
}

TEST(ContinuePrompt, ShowsItsLineWhileItWaits) {
    const ScratchFolder scratch("prompt");
    const std::string& folder = scratch.path();
    // The doubled backslash hands the replay the two characters \e, its spelling of ESC, which the
    // trace reports as key 27.
    const RunResult run = run_replay({"--trace", "--shots", folder, "\\e"});
    ASSERT_EQ(run.status, 1) << run.err;
    IndexedImage shot;
    // The reader returns its error as text, so an empty string means the image was read.
    ASSERT_EQ(read_indexed_png(folder + "/0001-key.png", shot), "");
    int lit = 0;  // white pixels of the prompt, from row 450 down
    for (int y = 450; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) lit += shot.pixels[static_cast<std::size_t>(y) * screen_width + x] == 15;
    EXPECT_GT(lit, 200);
    // The numbers are x, y, colour, font and size. A redraw in black would have colour 0 and would
    // not be counted here.
    EXPECT_EQ(lines_with(run.err, "text 75 450 15 2 7 Press any key to continue or ESC to exit.").size(), 1u);
}

struct EscCase {
    const char* name;
    const char* keys;
    const char* last_text;  // the last text drawn before the end
};

// Each script first gets past the earlier screens and then sends ESC at a prompt. In the third,
// two x's close the title and the instructions, the first ESC leaves question 1 for the score, and
// the second ends the game there. The fourth gives 21 answers between the two x's and the ESC.
TEST(ContinuePrompt, EscEndsTheGameWithStatusOne) {
    const EscCase cases[] = {
        {"title", "\\e", "Press any key to continue or ESC to exit."},
        {"instructions", "x\\e", "Press any key to continue or ESC to exit."},
        {"score after ESC at a question", "xx\\e\\e", "Press any key to continue or ESC to exit."},
        {"score of a whole game", "xxbdbaccbbdbdbbcdacddab\\e", "Press any key to continue or ESC to exit."},
    };
    const ScratchFolder scratch = make_game_folder("esc");
    const std::string& folder = scratch.path();
    for (const EscCase& c : cases) {
        const RunResult run = run_replay({"--trace", c.keys}, folder);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        const auto texts = lines_with(run.err, "text ");
        ASSERT_FALSE(texts.empty()) << c.name;
        // Searched for rather than compared whole, because the traced line begins with the place,
        // colour, font and size.
        EXPECT_NE(texts.back().find(c.last_text), std::string::npos) << c.name << ": " << texts.back();
        // Nothing is read after the ESC.
        EXPECT_EQ(lines_with(run.err, "key ").back(), "key 27") << c.name;
    }
    // ESC at the title: the instructions never appear.
    const RunResult title = run_replay({"--trace", "\\e"}, folder);
    // Matching only the place catches the instructions heading in whatever colour it is drawn.
    EXPECT_TRUE(lines_with(title.err, "text 210 0").empty());
}

// The key under test closes the title and the ESC after it ends the game at the instructions. A
// key that failed to close the title would leave the ESC to end the game there, and the heading
// would be missing.
TEST(ContinuePrompt, AnyOtherKeyClosesIt) {
    const char* keys[] = {"a", "7", "\\r", " ", "\\x03", "\\t", "\\b"};
    for (const char* key : keys) {
        const RunResult run = run_replay({"--trace", std::string(key) + "\\e"});
        EXPECT_EQ(run.status, 1) << key;
        EXPECT_EQ(lines_with(run.err, "text 210 0 14 0 2 ZELMOR MAP").size(), 1u) << "instructions after " << key;
    }
}

TEST(ContinuePrompt, TheClosingKeyIsNotTakenAsTheFirstAnswer) {
    // The instructions close with 'a'; question 1 waits for a fresh key, and
    // 'b' (right for question 1) answers it.
    const ScratchFolder scratch = make_game_folder("carry");
    const std::string& folder = scratch.path();
    const RunResult run = run_replay({"--trace", "xab\\e\\e"}, folder);
    // After b answers question 1, the first ESC leaves the questions and the second ends the game
    // at the score's prompt, hence status 1.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(lines_with(run.err, "text 250 440 11 2 8 CORRECT").size(), 1u) << run.err;
    // Had the a been carried over, it would have answered question 1 wrongly and drawn this text.
    EXPECT_TRUE(lines_with(run.err, "text 100 440 11 2 8 WRONG").empty());
}

TEST(ContinuePrompt, ATwoCodeKeyClosesItAndItsSecondCodeReachesTheNextRead) {
    // F1 gives 0 and then 59: 0 closes the title, 59 the instructions.
    const ScratchFolder scratch = make_game_folder("twocode");
    const std::string& folder = scratch.path();
    // In the script \0 is code 0 and the semicolon is code 59, together one F1 press. The two ESCs
    // then leave question 1 and the score.
    const RunResult opening = run_replay({"--trace", "\\0;\\e\\e"}, folder);
    EXPECT_EQ(opening.status, 1);
    EXPECT_EQ(lines_with(opening.err, "text 210 0 14 0 2 ZELMOR MAP").size(), 1u);
    const auto questions = lines_with(opening.err, "text 0 390 15 2 6 Which city is the capitol of Zelmor Land?");
    EXPECT_EQ(questions.size(), 1u) << "the 59 closed the instructions screen";
    // Up (0, 72) closes the instructions; the 72 reaches question 1, which drops it.
    const RunResult question = run_replay({"--trace", "x\\0Hb\\e\\e"}, folder);
    EXPECT_EQ(question.status, 1);
    const auto keys = lines_with(question.err, "key ");
    // Guards the indexing below. keys[0] is the x that closed the title; H is code 72 and b is
    // code 98.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys[1], "key 0");
    EXPECT_EQ(keys[2], "key 72");
    EXPECT_EQ(keys[3], "key 98");
    EXPECT_EQ(lines_with(question.err, "text 250 440 11 2 8 CORRECT").size(), 1u);
}

}  // namespace
