// The wait for a key on the terminal, after graphics mode has ended.
#pragma once

namespace zelmor {

// Waits for one key on the terminal (raw, no echo) when standard input is
// the terminal of the game's foreground; returns at once otherwise, and
// when the game runs in the background. The terminal's settings are put
// back before it returns; SIGINT, SIGTERM, SIGHUP or SIGQUIT while it waits
// end the program with status 1 after that.
void wait_terminal_key();

}  // namespace zelmor
