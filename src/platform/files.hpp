// The files the game and its tools read: regular files only, opened
// without waiting, and the picture file's calls. The picture file calls
// that a signal interrupts end the program with status 1 when the player
// asked to end (SIGINT, SIGTERM), and try again otherwise: an interruption
// is never reported as a fault of the file.
#pragma once

#include <cstddef>
#include <string>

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
