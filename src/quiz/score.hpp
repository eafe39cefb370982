// The score screen that closes every game, and the one replay offer.
#pragma once

// Shows the counts and the percentage of the game, then the continue prompt.
void score_screen();
// Offers one more game; on y or Y plays it on a freshly drawn map with
// fresh counts and shows its score. Returns when declined or after that.
void play_again();
