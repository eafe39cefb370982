// The text line writer.
#include "write_line.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/graphics/graphics.hpp"

std::int16_t text_x = 0;
std::int16_t text_y = 0;

namespace {

// Formats into line, cut to its size; an encoding error gives an empty line,
// which draws nothing.
void format_line(char (&line)[line_buffer_size], const char* format, va_list args) {
    if (std::vsnprintf(line, sizeof line, format, args) < 0) line[0] = '\0';
}

}  // namespace

std::int16_t write_line(std::int16_t* x, std::int16_t* y, const char* format, ...) {
    char line[line_buffer_size];
    va_list args;
    va_start(args, format);
    format_line(line, format, args);
    va_end(args);
    outtextxy(*x, *y, line);
    *y = static_cast<std::int16_t>(*y + textheight("H") + 2);
    return static_cast<std::int16_t>(std::strlen(line));
}

std::int16_t write_line_at(int x, int y, const char* format, ...) {
    char line[line_buffer_size];
    va_list args;
    va_start(args, format);
    format_line(line, format, args);
    va_end(args);
    text_x = static_cast<std::int16_t>(x);
    text_y = static_cast<std::int16_t>(y);
    return write_line(&text_x, &text_y, "%s", line);
}
