// Plain files, read by their length and at an offset: the picture file of
// the game's native builds, the PNG reader's files and the tools' inputs.
// Only a regular file is taken, opened without waiting, so a FIFO or a
// device named by mistake is refused at once instead of blocking or pouring
// out bytes without end. This room includes nothing of the tree: a signal
// that interrupts a call is its caller's to handle (EINTR), as the caller
// alone knows whether the player asked to end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmor {

// Opens path for reading without waiting, so a FIFO or a device never
// blocks the open, and keeps it only when it is a regular file, whose reads
// then wait for the disk as reads always do. Gives the handle and the file's
// length; or -1, with not_regular set when it is something else, or errno
// telling why it could not be opened (EINTR when a signal came first).
int open_regular_file(const char* path, long long& length, bool& not_regular);

// Reads up to count bytes of file from offset on into to, without moving
// the file's position: all of them, fewer only where the file ends. Gives
// the count read, or -1 with errno telling why (EINTR when a signal
// interrupted it: the same read may simply be asked again).
long long read_regular_file(int file, std::uint64_t offset, void* to, std::size_t count);

// Closes a handle from open_regular_file.
void close_regular_file(int file);

}  // namespace zelmor
