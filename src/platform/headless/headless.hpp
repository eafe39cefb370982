// The headless backend: the screen stays in memory, keys come from a
// string, pauses run on a virtual clock. Used by zelmor-replay and tests.
#pragma once

#include <cstdint>
#include <string>

namespace zelmor {

struct HeadlessOptions {
    std::string program = "headless";  // names the program in the backend's own error lines
    std::string keys;                  // key codes, one byte each, in the order read
    std::string shots_dir;             // where to write a PNG at every wait; empty: none
    bool trace = false;                // log every text, bar and clear drawn, and the game's progress
    int fail_alloc = 0;                // the Nth block allocation fails; 0: none
};

// How the headless backend itself ends the program: the keys ran out while
// the game waits for one, or a shot or a line of its log on standard error
// cannot be written.
constexpr int headless_keys_ran_out = 3;
constexpr int headless_failed = 64;

// Makes the headless backend the active one. The wait log and the trace go
// to standard error, which it buffers from then on (the lines go out when
// the buffer fills and at the end, through headless_exit_status); when the keys run out while the game waits for one,
// the program ends with headless_keys_ran_out, when a shot cannot be
// written with headless_failed, and so it does, whatever status the game
// ends with, when a line of the log or of the game on standard error was
// lost (standard error full or closed). With trace on, the trace is the
// drawing layer's observer (set_drawing_observer: "text", "bar" and
// "clear" lines) and the game's progress ("question", "answer" and "score"
// lines, the progress listener), and with it off there is neither: either
// way an observer and a listener set before are replaced. The picture is
// read from the current folder's file, and its hint says to start the
// runner in the picture's folder.
void use_headless_backend(const HeadlessOptions& options);

// The status the program ends with where the game ends with status: the
// same, or headless_failed after "PROGRAM: write error: REASON" (where
// standard error still takes it) when a line on standard error was lost.
// A main that returns the game's status returns it through this.
int headless_exit_status(int status);

}  // namespace zelmor
