// What the game needs from the machine besides drawing: the key read, the
// pause, block memory for the picture, and ending the program. Each call
// goes to the active backend (backend.hpp), so the game never knows which
// one it runs on.
#pragma once

#include <cstddef>

// Shows the screen, then waits for a key and returns its code (0..255).
// A key without a character gives 0, and its scan code at the next read.
int read_key();
// Shows the screen, then waits ms milliseconds; keys typed meanwhile queue.
void pause_ms(int ms);
// One piece of memory for an image block, or nullptr when none can be had.
void* take_block_memory(std::size_t size);
// Gives back a piece from take_block_memory.
void release_block_memory(void* piece);
// Waits for one key on the terminal (raw, no echo) when standard input is
// a terminal; returns at once otherwise. Used after graphics mode has ended.
void wait_terminal_key();
// Ends the program with the status, closing the window if it is open.
[[noreturn]] void end_program(int status);
