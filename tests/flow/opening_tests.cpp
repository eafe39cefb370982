// The opening screens as the player sees them, and every way the program ends.
#include <gtest/gtest.h>

#include "platform/png/png_image.hpp"
#include "support/game_folder.hpp"
#include "support/golden.hpp"
#include "support/run.hpp"

using zelmor::IndexedImage;
using zelmor::read_indexed_png;

namespace {

// A picture that cannot be read fails the test here, with the reader's error text in the report.
// EXPECT is used because gtest's ASSERT macros need a function returning void, so the caller goes
// on with whatever image holds.
IndexedImage shot(const std::string& folder, const std::string& name) {
    IndexedImage image;
    EXPECT_EQ(read_indexed_png(folder + "/" + name, image), "");
    return image;
}

// Pixels lie row after row: in an image 640 wide, (160, 120) is entry 120 * 640 + 160 = 76960.
// Nothing checks the range, so x and y must lie inside the image.
int at(const IndexedImage& image, int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x]; }

TEST(GoldenOpening, TitleAndInstructionsScreens) {
    const ScratchFolder scratch("opening");
    const std::string& folder = scratch.path();
    // The x leaves the title and the escape \e ends the run at the instructions with status 1. A
    // key's picture shows the screen that key was pressed on, so 0001 is the title and 0002 the
    // instructions.
    const RunResult run = run_replay({"--shots", folder, "x\\e"});
    ASSERT_EQ(run.status, 1) << run.err;
    expect_golden("title", shot(folder, "0001-key.png"));
    expect_golden("instructions", shot(folder, "0002-key.png"));
}

TEST(OpeningScreens, TitleShowsRedRimsBesideYellowLetters) {
    const ScratchFolder scratch("title");
    const std::string& folder = scratch.path();
    ASSERT_EQ(run_replay({"--shots", folder, "\\e"}).status, 1);
    const IndexedImage title = shot(folder, "0001-key.png");
    int yellow = 0, red = 0, other = 0;
    // The box of 310 by 140 pixels may hold yellow 14, red 12 and background 0 only; a pixel of
    // another colour counts in other and fails the test.
    for (int y = 120; y < 260; ++y)
        for (int x = 160; x < 470; ++x) {
            const int c = at(title, x, y);
            yellow += c == 14;
            red += c == 12;
            other += c != 14 && c != 12 && c != 0;
        }
    EXPECT_GT(yellow, 1000);
    EXPECT_GT(red, 200) << "the red copy shows as a rim";
    EXPECT_LT(red, yellow) << "the yellow letters cover the red ones";
    EXPECT_EQ(other, 0);
    // The red "ZELMOR" lies right of and above the yellow one: red shows in
    // rows 130..132 above the yellow letters' top at 133, none below 130.
    int red_above = 0, yellow_above = 0;
    for (int x = 170; x < 470; ++x) {
        // The comma makes both counts run for each pixel of the three rows.
        for (int y = 130; y < 133; ++y) red_above += at(title, x, y) == 12, yellow_above += at(title, x, y) == 14;
        EXPECT_EQ(at(title, x, 129), 0);
    }
    EXPECT_GT(red_above, 0);
    EXPECT_EQ(yellow_above, 0);
}

TEST(OpeningScreens, TheTextsStandInTheirPlaces) {
    const RunResult run = run_replay({"--trace", "x\\e"});
    ASSERT_EQ(run.status, 1);
    // The order matters as much as the places: the colour 12 copies come before the colour 14
    // ones, which therefore cover them. The prompt at 75 450 is drawn in 15, then again in 0 once
    // the title is left; after ESC at the instructions no such second drawing follows.
    const std::vector<std::string> expected = {
        "text 173 130 12 0 6 ZELMOR",
        "text 243 200 12 0 6 MAP",
        "text 170 133 14 0 6 ZELMOR",
        "text 240 197 14 0 6 MAP",
        "text 75 450 15 2 7 Press any key to continue or ESC to exit.",
        "text 75 450 0 2 7 Press any key to continue or ESC to exit.",
        "text 210 0 14 0 2 ZELMOR MAP",
        "text 0 80 15 2 6 A map will be shown on your screen. Answer the questions that",
        "text 0 120 15 2 6 appear at the bottom of the screen. If you are asked the distance",
        "text 0 160 15 2 6 between two towns, use a sheet of paper to measure that distance",
        "text 0 200 15 2 6 Then put that sheet alongside the scale to read the distance.",
        "text 250 280 15 2 6 GOOD LUCK!",
        "text 75 450 15 2 7 Press any key to continue or ESC to exit.",
    };
    EXPECT_EQ(lines_with(run.err, "text "), expected);
}

struct EndCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    // An empty message is found at position 0 of whatever text there is, so such a case checks
    // only the status and the empty standard output.
    const char* message;  // a part of standard error
};

TEST(ProgramEnd, EveryWayOfEndingHasItsStatus) {
    // Two keys pass the opening screens, 21 answers follow, then x and n decline another game.
    const std::string full_game = "xxbdbaccbbdbdbbcdacddabxn";
    const EndCase cases[] = {
        {"declined replay", {full_game}, 0, ""},
        {"ESC at the title", {"\\e"}, 1, ""},
        {"ESC at a question", {"xx\\ex"}, 1, ""},
        {"keys ran out", {"x"}, 3, "keys ran out"},
        {"bad escape", {"\\q"}, 64, "unknown escape"},
        {"short hex escape", {"\\x4"}, 64, "two hexadecimal digits"},
        {"no keys", {}, 64, "no KEYS"},
        {"unknown option", {"--fast", "x"}, 64, "unknown option"},
        {"bad --fail-alloc", {"--fail-alloc", "zero", "x"}, 64, "--fail-alloc"},
        {"unwritable shots folder", {"--shots", "/proc/zelmor-shots", "x"}, 64, "cannot"},
    };
    const ScratchFolder scratch = make_game_folder("end");
    const std::string& folder = scratch.path();
    for (const EndCase& c : cases) {
        const RunResult run = run_replay(c.args, folder);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << c.name;
    }
}

TEST(ProgramEnd, TheScreenIsClearedBeforeGraphicsModeEnds) {
    const ScratchFolder scratch = make_game_folder("cleared");
    const std::string& folder = scratch.path();
    const RunResult run = run_replay({"--shots", folder, "x\\e"}, folder);
    ASSERT_EQ(run.status, 1);
    // Two keys took pictures 0001 and 0002, so the picture of the end is numbered 0003.
    const IndexedImage end = shot(folder, "0003-end.png");
    // ASSERT stops at the first pixel that is not 0, where EXPECT would report each one.
    for (std::uint8_t pixel : end.pixels) ASSERT_EQ(pixel, 0);
}

}  // namespace
