// The entry routine and the one owner of the order of screens: graphics on,
// title, instructions, one game, the replay offer, graphics off.
#pragma once

// Runs the whole game on the active backend and returns exit_normal. Every
// other end leaves the program from inside (platform/exit_status.hpp).
int run_game();
// One game: the map drawn on a cleared screen, the 21 questions of the bank
// in order, the score screen. The counts are the caller's to reset.
void play_game();
// Offers one more game; on y or Y resets the counts and plays it through
// play_game, returning after its score screen. Returns at once when declined.
void play_again();
