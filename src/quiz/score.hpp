// The score of a game: its two counts, the score screen that closes every
// game, and the one replay offer.
#pragma once

#include <cstdint>

// Correct answers and judged answers of the current game; zero when the
// program starts, reset only before the second game.
extern std::int16_t num_correct;
extern std::int16_t num_tries;

// Shows the counts and the percentage of the game, then the continue prompt.
void score_screen();
// Asks "Do you want to play again? (Y or N)" on a cleared screen and waits
// for y, Y, n or N (every other key, ESC's included, is dropped); true for
// y or Y.
bool replay_offer_taken();
