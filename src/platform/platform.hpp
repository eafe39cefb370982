// What the game needs from the machine besides drawing: the key read, the
// pause, block memory for the picture, and ending the program. The key
// read and the pause go to the active backend (backend.hpp), so the game
// never knows which one it runs on.
#pragma once

#include <cstddef>

// Shows the screen, then waits for a key and returns its code (0..255).
// A key without a character gives 0, and its scan code at the next read.
// Outside graphics mode there is nothing to type into: ESC (27) at once.
int read_key();
// Shows the screen, then waits ms milliseconds; keys typed meanwhile queue.
// Outside graphics mode it returns at once.
void pause_ms(int ms);
// One piece of memory for an image block, or nullptr when none can be had.
void* take_block_memory(std::size_t size);
// Gives back a piece from take_block_memory.
void release_block_memory(void* piece);
// Ends the program with the status: standard output flushed, the steps
// registered for the end run (program_end.hpp: graphics mode left), the
// backend's last words (on_end), then the exit. Every way out of the
// program comes here, the backends' own included.
[[noreturn]] void end_program(int status);

// The calls above stand where the game names them; these are the
// platform's own, for the backends and the tests.
namespace zelmor {

// Pieces of block memory taken and not yet given back.
int block_pieces_held();

// The key queue: codes a backend heard, in the order typed, until read_key
// takes them. Backends call these; the game never does.
void queue_key(int code);
bool key_waiting();

}  // namespace zelmor
