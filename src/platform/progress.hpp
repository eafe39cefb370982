// What the game tells its backend of a game's progress, beside its
// screens: each question as it is asked, each answer as it is judged, each
// score as it is shown. The calls change nothing in the game and return at
// once; a backend that has no use for them leaves them out (backend.hpp).
// The headless trace prints them; the browser page keeps them for its
// results after the game.
#pragma once

// Question number (1 for the first) is on the screen, its text and its
// line of choices as they are drawn, and the game waits for its answer.
void report_question(int number, const char* question, const char* choices);
// The answer key to question number was judged; right is the letter it
// counts as right.
void report_answer(int number, char key, char right);
// The score screen shows correct of tries.
void report_score(int correct, int tries);
