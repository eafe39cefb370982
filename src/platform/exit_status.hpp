// Every way the game ends, as its exit status. These are the game's only
// statuses; the README's table, zelmor --help and the manual page zelmor(6)
// list the same, and a table of the command line's tests ties each of them
// to this one. The header includes nothing, so every part of the game may
// include it.
#pragma once

namespace zelmor {

// The replay offer declined, or the second game's score screen passed.
constexpr int exit_normal = 0;
// ESC at a continue prompt or at a question, the window closed, SIGINT or
// SIGTERM (also while the picture is read, or its out-of-memory key awaited).
constexpr int exit_quit = 1;
// --help or --version whose words cannot be written to standard output
// (a full disk): the status of the system's own tools then. Into a pipe
// whose reader has gone they end by SIGPIPE, as those tools do.
constexpr int exit_write_error = 1;
// The picture file is missing, unreadable, not a regular file or damaged.
constexpr int exit_bad_picture = 2;
// No memory for a block of the picture.
constexpr int exit_no_memory = 12;
// An argument the game does not take: the usage on standard error, before
// graphics start (64, the BSD sysexits convention's EX_USAGE).
constexpr int exit_usage = 64;
// Graphics cannot start (no display) or are lost.
constexpr int exit_no_graphics = 255;

}  // namespace zelmor
