// What must be undone when the program ends, whichever way it ends: a
// short list of steps that end_program (platform.hpp) runs before the
// backend's last words. initgraph registers the stop of graphics mode here,
// so the end never calls back into graphics itself.
#pragma once

namespace zelmor {

// Registers step to run at the end; a step already registered is not
// added again.
void at_program_end(void (*step)());

// Runs the steps registered, the last registered first, each once: a step
// is taken off the list before it runs, so one that ends the program
// itself leaves the rest to that end and is never run twice.
void run_program_end_steps();

}  // namespace zelmor
