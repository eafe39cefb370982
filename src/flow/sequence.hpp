// The entry routine: the fixed order of screens and every way the game ends.
#pragma once

// Runs the whole game on the active backend and returns the exit status
// of a normal end, 0. Every other end leaves the program from inside.
int run_game();
