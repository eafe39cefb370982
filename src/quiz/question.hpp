// One question of a game in the band below the map, with its feedback.
#pragma once

#include <cstdint>

// Index of the current question, 0 .. question_count - 1; play_game sets it.
extern std::int16_t qnum;

// Runs question qnum: blanks the band, shows the question and its options,
// waits for a, b, c, d or ESC, judges, counts (quiz/score.hpp) and shows the feedback for 2000 ms.
// ESC shows the score so far and ends the program with status 1.
void ask_question();
// Blanks the question band, (0, 388) to (639, 449).
void clear_question_band();
// Counts a right answer and shows "CORRECT" for 2000 ms.
void show_correct();
// Counts a wrong answer and shows "WRONG" with the right letter for 2000 ms.
void show_wrong();
