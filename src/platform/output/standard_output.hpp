// Standard output checked as the system's own tools check it: a write to
// it that failed, or its close, ends the program with an error instead of
// a success that lost the words (a full disk, a closed pipe).
#pragma once

#include "platform/error_text.hpp"

namespace zelmor {

// Closes standard output. Returns an empty text when all written to it
// reached its file, else "write error" with the system's reason, e.g.
// "write error: No space left on device".
ErrorText close_standard_output();

// The end of a program's main: closes standard output and returns status;
// when that fails, prints "PROGRAM: write error: REASON" on standard error
// and returns failed_status.
int end_standard_output(const char* program, int status, int failed_status);

}  // namespace zelmor
