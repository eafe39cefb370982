// The question bank: 21 questions, their option lines and the answer letters.
#pragma once

constexpr int question_count = 21;

// Question texts, indexed by qnum.
extern const char* const questions[question_count];
// Option lines "(a)... (b)... (c)... (d)...", indexed by qnum.
extern const char* const choices[question_count];
// Letter of the right option of each question, lower case, in bank order.
extern const char answer_key[question_count + 1];
