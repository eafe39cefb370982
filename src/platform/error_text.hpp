// How a routine that can fail says what went wrong: the one form across
// src/ and tools/.
//
// It returns an ErrorText: what went wrong, as the words of one message, or
// an empty text when all went well; what it makes it hands back through a
// reference argument. Only a program's main, and the commands it runs, turn
// the text into a line on standard error and the program's exit status
// (exit_status.hpp for the game). Why this form: the type says at each
// declaration that the call may fail, where an exception would not; the
// answer lives in one place, not split over a bool and an out-argument; and
// C++20 has no std::expected.
//
// The type is [[nodiscard]], so every call that returns one must look at
// it: a call whose answer is dropped is a compiler warning wherever it is
// written, with no attribute to remember at each declaration. It is a
// std::string in all else (built, joined, compared and printed as one), so
// a message is put together with + as before.
//
// Outside text in an ErrorText (a file's name, an argument) stands there as
// terminal_safe (terminal_safe.hpp) shows it, put in by the routine that names
// it, so that main prints the text as it is and no byte of a name reaches
// the terminal raw.
#pragma once

#include <string>
#include <utility>

namespace zelmor {

// What went wrong; empty when nothing did.
class [[nodiscard]] ErrorText : public std::string {
public:
    using std::string::string;
    ErrorText() = default;
    ErrorText(std::string words) : std::string(std::move(words)) {}
};

}  // namespace zelmor
