// The question bank's shape: what the quiz relies on when it shows a question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quiz/bank.hpp"

namespace {

TEST(QuestionBank, EveryOptionLineHoldsFourLabelledOptionsInOrder) {
    for (int q = 0; q < question_count; ++q) {
        const std::string line = choices[q];
        std::size_t at = 0;
        for (const char* label : {"(a)", "(b)", "(c)", "(d)"}) {
            // Searching from just past the previous label enforces the order: a (c) standing only
            // before (b) is not found. The ASSERT ends the test on npos, which must not reach the
            // indexing below.
            const std::size_t found = line.find(label, at);
            ASSERT_NE(found, std::string::npos) << "question " << q + 1 << " has no " << label;
            if (label[1] == 'a')
                EXPECT_EQ(found, 0u) << "question " << q + 1;
            else
                EXPECT_EQ(line[found - 1], ' ') << "one space before " << label << " in question " << q + 1;
            // found + 3 is at most line.size(), where operator[] of std::string yields a null
            // character, so the read is valid even for a label that ends the line.
            EXPECT_NE(line[found + 3], ' ') << "no space after " << label << " in question " << q + 1;
            at = found + 3;
        }
    }
}

TEST(QuestionBank, AnswersAreLowerCaseLettersOfTheOptions) {
    // The literal below has 21 letters, so the two checks together also pin question_count to 21.
    EXPECT_EQ(std::strlen(answer_key), static_cast<std::size_t>(question_count));
    EXPECT_STREQ(answer_key, "bdbaccbbdbdbbcdacddab");
    for (int q = 0; q < question_count; ++q) EXPECT_TRUE(answer_key[q] >= 'a' && answer_key[q] <= 'd') << q;
}

TEST(QuestionBank, TextsArePrintableSingleLinesWithinTheirLengths) {
    std::size_t longest_question = 0, longest_choice = 0, shortest_choice = 1000;
    for (int q = 0; q < question_count; ++q) {
        // The range 32 to 126 rejects line breaks, tabs and non-ASCII bytes, whether char is
        // signed or not.
        for (const char* text : {questions[q], choices[q]})
            for (const char* c = text; *c; ++c) EXPECT_TRUE(*c >= 32 && *c <= 126) << "question " << q + 1;
        longest_question = std::max(longest_question, std::strlen(questions[q]));
        longest_choice = std::max(longest_choice, std::strlen(choices[q]));
        shortest_choice = std::min(shortest_choice, std::strlen(choices[q]));
    }
    // The maximum is exact: questions[7] below is itself 62 characters long, so lengthening it by
    // one fails here.
    EXPECT_EQ(longest_question, 62u);
    EXPECT_EQ(longest_choice, 65u);
    EXPECT_EQ(shortest_choice, 19u);
    EXPECT_STREQ(questions[7], "How long is zelmor land from North to South?(LONGEST DISTANCE)");
    EXPECT_STREQ(questions[0], "Which city is the capitol of Zelmor Land?");
}

}  // namespace
