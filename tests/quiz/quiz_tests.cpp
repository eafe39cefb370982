// Questions, feedback, score screen and the replay offer, played through
// zelmor-replay over the tests' own picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/png/png_image.hpp"
#include "support/game_folder.hpp"
#include "support/golden.hpp"
#include "support/run.hpp"

using zelmor::IndexedImage;
using zelmor::read_indexed_png;

namespace {

const std::string answers = "bdbaccbbdbdbbcdacddab";
const std::string opening = "xx";  // closes the title and the instructions

// A wrong letter for each question.
std::string wrong_answers() {
    std::string keys;
    for (char a : answers) keys += a == 'a' ? 'b' : 'a';
    return keys;
}

// The first n answers right, the rest of the 21 wrong.
std::string right_then_wrong(int n) { return answers.substr(0, n) + wrong_answers().substr(n); }

class Quiz : public ::testing::Test {
protected:
    static void SetUpTestSuite() { folder = new ScratchFolder(make_game_folder("quiz")); }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static RunResult play(const std::string& keys, std::vector<std::string> more = {}) {
        more.push_back("--trace");
        more.push_back(keys);
        return run_replay(more, folder->path());
    }
    static ScratchFolder* folder;
};
ScratchFolder* Quiz::folder = nullptr;

std::vector<std::string> score_lines(const RunResult& run) {
    std::vector<std::string> found;
    for (const std::string& line : lines_with(run.err, "text "))
        if (line.find(" No correct = ") != std::string::npos || line.find(" Percent = ") != std::string::npos)
            found.push_back(line);
    return found;
}

TEST_F(Quiz, RightAndWrongAnswersShowTheirFeedbackAndCount) {
    const RunResult run = play(opening + "ba\\ex");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> texts = lines_with(run.err, "text ");
    const std::vector<std::string> expected_tail = {
        "text 0 390 15 2 6 Which city is the capitol of Zelmor Land?",
        "text 0 410 15 2 6 (a)Oxville (b)Dogville (c)Mule (d)Lionville",
        "text 250 440 11 2 8 CORRECT",
        "text 250 440 0 2 8 CORRECT",
        "text 0 390 15 2 6 Which river is the longest?",
        "text 0 410 15 2 6 (a)Crow R. (b)Owl R. (c)Teal R. (d)Cat R.",
        "text 100 440 11 2 8 WRONG",
        "text 190 445 11 2 6 Answer is d",
        "text 100 440 0 2 8 WRONG",
        "text 190 445 0 2 6 Answer is d",
        "text 0 390 15 2 6 Through what town does the railroad pass?",
        "text 0 410 15 2 6 (a)Rattown (b)Apetown (c)Colt City (d)Birdland",
        "text 80 200 15 0 2 No correct = 1 Tries = 2 ",
        "text 170 240 15 0 2 Percent = 50",
        "text 75 450 15 2 7 Press any key to continue or ESC to exit.",
        "text 75 450 0 2 7 Press any key to continue or ESC to exit.",
    };
    ASSERT_GE(texts.size(), expected_tail.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<long>(expected_tail.size()), texts.end()),
              expected_tail);
}

TEST_F(Quiz, OnlyLowerCaseABCDAndEscAnswer) {
    const RunResult run = play(opening + "ABCD.e1\\r\\x00;b\\e\\e");
    EXPECT_EQ(run.status, 1);
    const auto keys = lines_with(run.err, "key ");
    // Ten keys dropped, then b judged at question 1, then ESC at question 2.
    EXPECT_EQ(keys.size(), 2u + 10u + 1u + 1u + 1u);
    EXPECT_EQ(lines_with(run.err, "text 250 440 11 2 8 CORRECT").size(), 1u);
    EXPECT_EQ(score_lines(run), (std::vector<std::string>{"text 80 200 15 0 2 No correct = 1 Tries = 1 ",
                                                          "text 170 240 15 0 2 Percent = 100"}));
}

TEST_F(Quiz, EscAtTheFirstQuestionShowsNoTriesAndNoPercentage) {
    const RunResult run = play(opening + "\\ex");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(score_lines(run), std::vector<std::string>{"text 80 200 15 0 2 No correct = 0 Tries = 0 "});
    EXPECT_TRUE(lines_with(run.err, "text 30 200").empty()) << "no replay offer after ESC";
}

struct ScoreCase {
    const char* name;
    std::string answer_keys;  // after the opening
    const char* score;
    const char* percent;  // empty: no percentage line
};

TEST_F(Quiz, ScoresAndTruncatedPercentages) {
    const ScoreCase cases[] = {
        {"13 of 21", right_then_wrong(13) + "x", "No correct = 13 Tries = 21 ", "Percent = 61"},
        {"2 of 3, then ESC", answers.substr(0, 2) + "a\\ex", "No correct = 2 Tries = 3 ", "Percent = 66"},
        {"21 of 21", answers + "x", "No correct = 21 Tries = 21 ", "Percent = 100"},
        {"0 of 21", wrong_answers() + "x", "No correct = 0 Tries = 21 ", "Percent = 0"},
    };
    for (const ScoreCase& c : cases) {
        const RunResult run = play(opening + c.answer_keys + "n");
        const std::vector<std::string> lines = score_lines(run);
        ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << run.err;
        EXPECT_EQ(lines[0], std::string("text 80 200 15 0 2 ") + c.score) << c.name;
        EXPECT_EQ(lines[1], std::string("text 170 240 15 0 2 ") + c.percent) << c.name;
    }
}

// The trace's lines of the kinds named, in order.
std::vector<std::string> events(const RunResult& run, const std::vector<std::string>& kinds) {
    std::vector<std::string> found;
    for (const std::string& line : lines_with(run.err, ""))
        for (const std::string& kind : kinds)
            if (line.rfind(kind + " ", 0) == 0 || line == kind) found.push_back(line);
    return found;
}

// The game's progress as it reports it: each question once it is on the
// screen, each answer once judged (a dropped key is none), each score.
TEST_F(Quiz, ReportsItsQuestionsAnswersAndScores) {
    struct ProgressCase {
        const char* name;
        std::string keys;
        std::vector<std::string> progress;
    };
    // Question 5's right answer is c; the game's fifth answer here is a.
    const std::string one_wrong = answers.substr(0, 4) + "a" + answers.substr(5);
    std::vector<std::string> whole;
    for (int q = 1; q <= 21; ++q) {
        whole.push_back("question " + std::to_string(q));
        whole.push_back("answer " + std::to_string(q) + " " + one_wrong[q - 1] + " " + answers[q - 1]);
    }
    whole.push_back("score 20 21");
    whole.push_back("question 1");
    whole.push_back("score 0 0");
    const ProgressCase cases[] = {
        {"ESC at the first question: asked, none answered", opening + "\\ex", {"question 1", "score 0 0"}},
        {"a whole game with one wrong answer, then ESC at the second game's first question",
         opening + one_wrong + "xy\\e\\e", whole},
        {"ESC at the title: no game, nothing reported", "\\e", {}},
    };
    for (const ProgressCase& c : cases) {
        const RunResult run = play(c.keys);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_EQ(events(run, {"question", "answer", "score"}), c.progress) << c.name;
    }
}

// Where the reports, the bars and the clears come among the waits: a
// question once its band is drawn and before its key is read, an answer
// after its key and before its feedback's pause, the score before its
// prompt's key; every clearing of the screen and the question band's bar.
TEST_F(Quiz, TheTraceTellsWhenEachHappens) {
    const RunResult run = play(opening + "Ab.\\e\\e");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> expected = {
        "clear",      "clear",
        "key 120",                // graphics mode on, the title
        "clear",      "key 120",  // the instructions
        "clear",      "bar 0 388 639 449 0",
        "question 1", "key 65",
        "key 98",     "answer 1 b b",
        "pause 2000", "bar 0 388 639 449 0",
        "question 2", "key 46",
        "key 27",  // a dropped key, then ESC
        "clear",      "clear",
        "score 1 1",  "key 27",  // the score screen, left by ESC
        "clear",                 // graphics mode off
    };
    EXPECT_EQ(events(run, {"question", "answer", "score", "key", "pause", "clear", "bar"}), expected);
}

TEST_F(Quiz, EachFeedbackLastsTwoSecondsOnTheClock) {
    const RunResult run = play(opening + answers + "xn");
    EXPECT_EQ(run.status, 0) << run.err;
    const auto pauses = lines_with(run.err, "pause ");
    ASSERT_EQ(pauses.size(), 21u);
    for (const std::string& pause : pauses) EXPECT_EQ(pause, "pause 2000");
    // Each question's text is drawn 2000 ms after the previous one's.
    const auto questions_drawn = lines_with(run.err, "", false);
    std::vector<long> times;
    for (const std::string& line : questions_drawn)
        if (line.find("\ttext 0 390 15 ") != std::string::npos) times.push_back(std::stol(line));
    ASSERT_EQ(times.size(), 21u);
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], static_cast<long>(2000 * i));
}

struct ReplyCase {
    const char* name;
    std::string reply_keys;
    bool second_game;
};

TEST_F(Quiz, TheReplayOfferTakesYOrNOnly) {
    // clang-format off
    const ReplyCase cases[] = {
        {"n", "n", false},
        {"N", "N", false},
        {"ESC and others ignored, then n", "\\eq\\r1n", false},
        {"y", "y", true},
        {"Y", "Y", true},
        {"ESC ignored, then Y", "\\eY", true},
    };
    // clang-format on
    // The second game: all wrong, so its score shows it counts alone.
    for (const ReplyCase& c : cases) {
        const std::string second = c.second_game ? wrong_answers() + "x" : "";
        const RunResult run = play(opening + answers + "x" + c.reply_keys + second);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_EQ(lines_with(run.err, "text 30 200 15 0 2 Do you want to play again? (Y or N)").size(), 1u)
            << c.name << ": one offer only";
        std::vector<std::string> expected = {"text 80 200 15 0 2 No correct = 21 Tries = 21 ",
                                             "text 170 240 15 0 2 Percent = 100"};
        if (c.second_game) {
            expected.push_back("text 80 200 15 0 2 No correct = 0 Tries = 21 ");
            expected.push_back("text 170 240 15 0 2 Percent = 0");
        }
        EXPECT_EQ(score_lines(run), expected) << c.name;
        EXPECT_EQ(lines_with(run.err, "text 0 390 15 2 6 Which city").size(), c.second_game ? 2u : 1u) << c.name;
    }
}

TEST_F(Quiz, TheReplyIsNoAnswerToTheSecondGamesFirstQuestion) {
    // After y, question 1 of the second game waits for a fresh key.
    const RunResult run = play(opening + answers + "xy");
    EXPECT_EQ(run.status, 3) << "the keys ran out at question 1 of the second game";
    EXPECT_EQ(lines_with(run.err, "text 0 390 15 2 6 Which city").size(), 2u);
}

TEST_F(Quiz, EscInTheSecondGameShowsTheSecondScore) {
    const RunResult run = play(opening + wrong_answers() + "xy" + answers.substr(0, 3) + "\\ex");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(score_lines(run),
              (std::vector<std::string>{
                  "text 80 200 15 0 2 No correct = 0 Tries = 21 ", "text 170 240 15 0 2 Percent = 0",
                  "text 80 200 15 0 2 No correct = 3 Tries = 3 ", "text 170 240 15 0 2 Percent = 100"}));
}

TEST_F(Quiz, TheSecondGameDrawsTheMapAgain) {
    const ScratchFolder shots_scratch("replay-shots");
    const std::string& shots = shots_scratch.path();
    const RunResult run = play(opening + "b" + std::string(20, 'a') + "xy\\e\\e", {"--shots", shots});
    ASSERT_EQ(run.status, 1) << run.err;
    // The first wait of each game's question 1: the map above a fresh band.
    IndexedImage first, second;
    ASSERT_EQ(read_indexed_png(shots + "/0003-key.png", first), "");
    // Waits: 2 opening, 21 answers, 21 pauses, score, offer = 46; the next is question 1 again.
    ASSERT_EQ(read_indexed_png(shots + "/0047-key.png", second), "");
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_EQ(first.palette, second.palette);
    for (int y = 0; y < test_picture_height; ++y)
        for (int x = 0; x < test_picture_width; x += 7)
            ASSERT_EQ(second.pixels[static_cast<std::size_t>(y) * 640 + x], test_picture_pixel(x, y)) << x << "," << y;
}

TEST(GoldenQuiz, QuestionFeedbackScoreAndOffer) {
    const ScratchFolder scratch = make_game_folder("golden-quiz");
    const std::string& folder = scratch.path();
    const ScratchFolder shots_scratch("golden-quiz-shots");
    const std::string& shots = shots_scratch.path();
    // A whole game, question 1 right and the rest wrong, up to the offer.
    const RunResult run = run_replay({"--shots", shots, opening + "b" + wrong_answers().substr(1) + "xn"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    auto shot = [&](const char* name) {
        IndexedImage image;
        EXPECT_EQ(read_indexed_png(shots + "/" + name, image), "");
        return image;
    };
    expect_golden("question", shot("0003-key.png"));
    expect_golden("feedback-correct", shot("0004-pause.png"));
    expect_golden("feedback-wrong", shot("0006-pause.png"));
    expect_golden("score", shot("0045-key.png"));
    expect_golden("replay-offer", shot("0046-key.png"));
}

}  // namespace
