// How a tool's routines report an error, the one form used across tools/.
//
// A routine that can fail returns an ErrorText: what went wrong, as the
// words of one message, or an empty text when all went well; what it makes
// it hands back through a reference argument. Only main, and the commands
// it runs, turn the text into a line on standard error and the tool's exit
// status. Why this form: the libraries the tools stand on answer so already
// (the picture records and writer in src/picture/, the PNG files in
// src/platform/png/png_image.hpp), so their calls and the tools' own steps read
// alike; the type says at each declaration that the call may fail, where an
// exception would not; the answer lives in one place, not split over a bool
// and an out-argument; and C++20 has no std::expected.
//
// Outside text in an ErrorText (a file's name, an argument) stands there as
// shown_text (platform/shown_text.hpp) shows it, put in by the routine that
// names it, so that main prints the text as it is and no byte of a name
// reaches the terminal raw.
#pragma once

#include <string>

// What went wrong; empty when nothing did.
using ErrorText = std::string;
