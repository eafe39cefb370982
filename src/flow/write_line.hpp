// The text line writer through which all text reaches the screen.
#pragma once

#include <cstdint>

// The shared text cursor, in screen pixels; every caller sets both before a line.
extern std::int16_t text_x;
extern std::int16_t text_y;

// Longest line write_line draws; a longer one is cut to this many characters.
constexpr int line_buffer_size = 140;

// Formats a printf-style line (cut to 139 characters), draws it at (*x, *y)
// in the text style and colour in force, moves *y down by textheight("H") + 2
// and returns the length of the drawn line.
std::int16_t write_line(std::int16_t* x, std::int16_t* y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A line at a place of its own: sets the shared cursor to (x, y), then
// formats and draws the line there as write_line does, leaving the cursor
// below the line. Returns the length of the drawn line.
std::int16_t write_line_at(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
