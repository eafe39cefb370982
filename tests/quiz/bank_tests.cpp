// The question bank's shape: what the quiz relies on when it shows a question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quiz/bank.hpp"

using zelmor::QuestionOptions;

namespace {

// Checks that the question, option and answer tables agree with each other and that options_of
// cuts an option line without loss. One index q, from 0 to question_count - 1, picks the matching
// entry in each table, while most failure messages print q + 1. The tests share no state and run
// in any order. This first one walks a line label by label, moving its search start past each
// label, so a label out of order counts as missing.
TEST(QuestionBank, EveryOptionLineHoldsFourLabelledOptionsInOrder) {
    for (int q = 0; q < question_count; ++q) {
        const std::string line = choices[q];
        std::size_t at = 0;
        for (const char* label : {"(a)", "(b)", "(c)", "(d)"}) {
            const std::size_t found = line.find(label, at);
            // An assertion that ends the test, because found is used as an index below and npos
            // would reach far outside the line.
            ASSERT_NE(found, std::string::npos) << "question " << q + 1 << " has no " << label;
            if (label[1] == 'a')
                EXPECT_EQ(found, 0u) << "question " << q + 1;
            else
                EXPECT_EQ(line[found - 1], ' ') << "one space before " << label << " in question " << q + 1;
            EXPECT_NE(line[found + 3], ' ') << "no space after " << label << " in question " << q + 1;
            at = found + 3;
        }
    }
}

// The options the game reports by letter are the line's own: put back
// with their labels they give the line as drawn, and a few known ones hold
// their inner spaces and full stops.
TEST(QuestionBank, OptionsByLetterMakeUpTheirLine) {
    for (int q = 0; q < question_count; ++q) {
        const QuestionOptions options = options_of(q);
        std::string joined;
        for (std::size_t letter = 0; letter < options.size(); ++letter) {
            // Checked apart from the joined line, since an empty option would still rebuild a line
            // such as "(a)(b)" style text without a difference.
            EXPECT_FALSE(options[letter].empty()) << "question " << q + 1 << " option " << char('a' + letter);
            // Only the first label goes without a leading space: "Oxville" and "Dogville" become
            // "(a)Oxville (b)Dogville".
            joined += std::string(letter ? " (" : "(") + char('a' + letter) + ")" + std::string(options[letter]);
        }
        EXPECT_EQ(joined, choices[q]) << "question " << q + 1;
    }
    // clang-format off
    const struct { int q; char letter; const char* text; } known[] = {
        {0, 'a', "Oxville"},      {0, 'd', "Lionville"},         {6, 'b', "30 4 6 5"},
        {9, 'd', "from Dog Bay"}, {12, 'c', "4"},                {17, 'a', "300 km."},
    };
    // clang-format on
    for (const auto& one : known) EXPECT_EQ(options_of(one.q)[one.letter - 'a'], one.text) << "question " << one.q + 1;
}

TEST(QuestionBank, AnswersAreLowerCaseLettersOfTheOptions) {
    EXPECT_EQ(std::strlen(answer_key), static_cast<std::size_t>(question_count));
    EXPECT_STREQ(answer_key, "bdbaccbbdbdbbcdacddab");
    for (int q = 0; q < question_count; ++q) EXPECT_TRUE(answer_key[q] >= 'a' && answer_key[q] <= 'd') << q;
}

TEST(QuestionBank, TextsArePrintableSingleLinesWithinTheirLengths) {
    std::size_t longest_question = 0, longest_choice = 0, shortest_choice = 1000;
    for (int q = 0; q < question_count; ++q) {
        // The lower bound also rejects tabs and line breaks, and bytes above 126 fail whether char
        // is signed or not.
        for (const char* text : {questions[q], choices[q]})
            for (const char* c = text; *c; ++c) EXPECT_TRUE(*c >= 32 && *c <= 126) << "question " << q + 1;
        longest_question = std::max(longest_question, std::strlen(questions[q]));
        longest_choice = std::max(longest_choice, std::strlen(choices[q]));
        shortest_choice = std::min(shortest_choice, std::strlen(choices[q]));
    }
    // Exact lengths, so any edit that changes an extreme must change these too; the 62 is the
    // length of questions[7], compared in full below.
    EXPECT_EQ(longest_question, 62u);
    EXPECT_EQ(longest_choice, 65u);
    EXPECT_EQ(shortest_choice, 19u);
    EXPECT_STREQ(questions[7], "How long is zelmor land from North to South?(LONGEST DISTANCE)");
    EXPECT_STREQ(questions[0], "Which city is the capitol of Zelmor Land?");
}

}  // namespace
