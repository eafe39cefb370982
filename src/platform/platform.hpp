// What the game needs from the machine besides drawing: the key read, the
// pause, block memory for the picture, and ending the program. Each call
// goes to the active backend (backend.hpp), so the game never knows which
// one it runs on.
#pragma once

#include <cstddef>
#include <string>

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
// the terminal of the game's foreground; returns at once otherwise, and
// when the game runs in the background. The terminal's settings are put
// back before it returns; SIGINT, SIGTERM, SIGHUP or SIGQUIT while it waits
// end the program with status 1 after that. Used after graphics mode has
// ended.
void wait_terminal_key();

// Opens path for reading without waiting, so a FIFO or a device never
// blocks the open, and keeps it only when it is a regular file, whose reads
// then wait for the disk as reads always do. Gives the handle and the file's
// length; or -1, with not_regular set when it is something else, or errno
// telling why it could not be opened (EINTR when a signal came first).
int open_regular_file(const char* path, long long& length, bool& not_regular);
// The picture file. Opens name for reading without waiting on it: only a
// regular file is taken, so a FIFO or a device is refused before anything
// could block on it. Gives a handle and the file's length, or -1 with what
// is wrong in why (for a missing file: the folder looked in and the
// backend's hint).
int open_picture_file(const char* name, long long& length, std::string& why);
// Reads up to count bytes into to from the file's position on; fewer only
// at its end. Gives the count read, or -1 with what is wrong in why.
long long read_picture_file(int file, void* to, std::size_t count, std::string& why);
// Moves the file's position to offset bytes from its start; false with
// what is wrong in why.
bool seek_picture_file(int file, long long offset, std::string& why);
void close_picture_file(int file);
// The picture file calls that a signal interrupts end the program with
// status 1 when the player asked to end (SIGINT, SIGTERM), and try again
// otherwise: an interruption is never reported as a fault of the file.
// Ends the program with the status, closing the window if it is open.
[[noreturn]] void end_program(int status);
