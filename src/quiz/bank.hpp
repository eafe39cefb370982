// The question bank: 21 questions, their option lines and the answer letters.
#pragma once

#include "platform/progress.hpp"

constexpr int question_count = 21;

// Question texts, indexed by qnum.
extern const char* const questions[question_count];
// Option lines "(a)... (b)... (c)... (d)...", indexed by qnum.
extern const char* const choices[question_count];
// The options of question qnum's line by letter: the text after each
// "(x)" up to the space before the next one.
zelmor::QuestionOptions options_of(int qnum);
// Letter of the right option of each question, lower case, in bank order.
extern const char answer_key[question_count + 1];
