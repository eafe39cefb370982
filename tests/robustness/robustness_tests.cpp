// Long streams of random keys through zelmor-replay --trace: whatever is
// typed, the game never crashes or hangs, always ends by one of its own
// exits (0 normal end, 1 ESC, 3 when the keys run out), and every score it
// shows has 0 <= correct <= tries <= 21. Beside those rules, a model of the
// prompts at the level of keys says for each stream which exit it must take
// and which scores it must show, so a game that ends or counts wrongly on
// some stream is caught even when its numbers stay in range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "quiz/bank.hpp"
#include "support/game_folder.hpp"
#include "support/run.hpp"

namespace {

constexpr int key_esc = 27;

// Keys drawn so that games go on: many answers, some replies to the replay
// offer, rarely ESC, and every one of the 256 codes now and then. The draw
// uses mt19937's output directly, which the standard fixes, so a seed gives
// the same stream everywhere.
std::string random_keys(std::uint32_t seed, int count) {
    std::mt19937 draw(seed);
    std::string keys;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t r = draw() % 1000;
        int code;
        if (r < 560)
            code = "abcd"[r % 4];  // 56%: an answer
        else if (r < 640)
            code = "ynYN"[r % 4];  // 8%: a reply
        else if (r < 643)
            code = key_esc;  // 0.3%
        else
            code = static_cast<int>(draw() % 256);  // any code, ESC and 0 among them
        keys += static_cast<char>(code);
    }
    return keys;
}

// The keys as zelmor-replay takes them: every code as \xNN.
std::string as_escapes(const std::string& keys) {
    std::string text;
    char escape[5];
    for (const char key : keys) {
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(key));
        text += escape;
    }
    return text;
}

struct Score {
    int correct = 0;
    int tries = 0;
    bool operator==(const Score&) const = default;
};
void PrintTo(const Score& score, std::ostream* out) { *out << score.correct << " of " << score.tries; }

// What a stream of keys must lead to.
struct Outcome {
    int status = -1;
    std::vector<Score> scores;  // in the order the score screens show them
};

// The game at the level of keys: which key each prompt takes and drops,
// where ESC ends the program, and how answers count.
class GameModel {
public:
    explicit GameModel(const std::string& keys) : keys_(keys) {}

    Outcome play() {
        try {
            prompt();  // title
            prompt();  // instructions
            play_questions();
            score_screen();
            int reply;
            do reply = read();
            while (reply != 'y' && reply != 'n' && reply != 'Y' && reply != 'N');
            if (reply == 'y' || reply == 'Y') {
                score_ = {};
                play_questions();
                score_screen();
            }
            outcome_.status = 0;
        } catch (const Ended& end) { outcome_.status = end.status; }
        return outcome_;
    }

private:
    struct Ended {
        int status;
    };

    int read() {
        if (next_ >= keys_.size()) throw Ended{3};
        return static_cast<unsigned char>(keys_[next_++]);
    }
    void prompt() {
        if (read() == key_esc) throw Ended{1};
    }
    void score_screen() {
        outcome_.scores.push_back(score_);
        prompt();
    }
    void play_questions() {
        for (int q = 0; q < question_count; ++q) {
            int key;
            do key = read();
            while (key != 'a' && key != 'b' && key != 'c' && key != 'd' && key != key_esc);
            if (key == key_esc) {
                score_screen();
                throw Ended{1};
            }
            ++score_.tries;
            if (key == answer_key[q]) ++score_.correct;
        }
    }

    const std::string& keys_;
    std::size_t next_ = 0;
    Score score_;
    Outcome outcome_;
};

// The scores the game drew, read from its trace: "text 80 200 15 0 2 No
// correct = C Tries = T " and the percentage line after it. Lines that do
// not read as a score or a percentage go to bad.
struct TracedScores {
    std::vector<Score> scores;
    std::vector<int> percents;  // -1 where a score with no tries showed none
    std::vector<std::string> bad;
};

TracedScores traced_scores(const std::string& trace) {
    TracedScores traced;
    for (const std::string& line : lines_with(trace, "text ")) {
        const auto score_at = line.find("No correct = ");
        const auto percent_at = line.find("Percent = ");
        if (score_at != std::string::npos) {
            Score score;
            char rest = 0;
            if (std::sscanf(line.c_str() + score_at, "No correct = %d Tries = %d %c", &score.correct, &score.tries,
                            &rest) != 2)
                traced.bad.push_back(line);
            traced.scores.push_back(score);
            traced.percents.push_back(-1);
        } else if (percent_at != std::string::npos) {
            int percent = 0;
            if (traced.percents.empty() || traced.percents.back() != -1 ||
                std::sscanf(line.c_str() + percent_at, "Percent = %d", &percent) != 1)
                traced.bad.push_back(line);
            else
                traced.percents.back() = percent;
        }
    }
    return traced;
}

struct Stream {
    std::uint32_t seed;
    int length;
};

// Names a stream in test output.
void PrintTo(const Stream& stream, std::ostream* out) {
    *out << "seed " << stream.seed << ", " << stream.length << " keys";
}

class RandomKeys : public ::testing::TestWithParam<Stream> {
protected:
    static void SetUpTestSuite() { folder_ = new ScratchFolder(make_game_folder("robustness")); }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static ScratchFolder* folder_;
};
ScratchFolder* RandomKeys::folder_ = nullptr;

TEST_P(RandomKeys, EndByItsOwnExitsWithScoresInRange) {
    const Stream stream = GetParam();
    const std::string keys = random_keys(stream.seed, stream.length);
    const Outcome expected = GameModel(keys).play();
    // A hang is a run killed after the time-out, which no exit status of the
    // game's can be mistaken for.
    const RunResult run = run_program({ZELMOR_REPLAY, "--trace", as_escapes(keys)}, folder_->path(), 60);
    SCOPED_TRACE("seed " + std::to_string(stream.seed) + ", " + std::to_string(stream.length) + " keys");

    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 3) << "status " << run.status << "\n" << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
    const TracedScores traced = traced_scores(run.err);
    EXPECT_TRUE(traced.bad.empty()) << traced.bad.front();
    for (std::size_t i = 0; i < traced.scores.size(); ++i) {
        const Score& s = traced.scores[i];
        EXPECT_TRUE(0 <= s.correct && s.correct <= s.tries && s.tries <= question_count)
            << "No correct = " << s.correct << " Tries = " << s.tries;
        EXPECT_EQ(traced.percents[i], s.tries ? 100 * s.correct / s.tries : -1)
            << "No correct = " << s.correct << " Tries = " << s.tries;
    }

    EXPECT_EQ(run.status, expected.status) << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
    EXPECT_EQ(traced.scores, expected.scores);
}

// A few seeds at each length: short streams run out (3), long ones end by
// ESC (1) or play on to the normal end (0), often through a second game.
std::vector<Stream> streams() {
    std::vector<Stream> all;
    const int lengths[] = {20, 60, 120, 250, 600, 3000};
    std::uint32_t seed = 20240601;
    for (const int length : lengths)
        for (int i = 0; i < 6; ++i) all.push_back({seed++, length});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::ValuesIn(streams()),
                         [](const ::testing::TestParamInfo<Stream>& info) {
                             return "seed" + std::to_string(info.param.seed) + "_keys" +
                                    std::to_string(info.param.length);
                         });

// The streams above are only worth running if they reach every end and the
// second game; a change of weights that stopped that would leave the rules
// above checking little.
TEST(RandomKeyStreams, ReachEveryEndAndTheSecondGame) {
    bool ended[4] = {};
    bool second_game = false;
    for (const Stream& stream : streams()) {
        const Outcome outcome = GameModel(random_keys(stream.seed, stream.length)).play();
        ASSERT_TRUE(outcome.status == 0 || outcome.status == 1 || outcome.status == 3);
        ended[outcome.status] = true;
        if (outcome.scores.size() == 2) second_game = true;
    }
    EXPECT_TRUE(ended[0]) << "no stream reaches the normal end";
    EXPECT_TRUE(ended[1]) << "no stream ends by ESC";
    EXPECT_TRUE(ended[3]) << "no stream runs out of keys";
    EXPECT_TRUE(second_game) << "no stream plays the second game";
}

}  // namespace
