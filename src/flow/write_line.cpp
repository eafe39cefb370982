// The text line writer.
#include "write_line.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/graphics/graphics.hpp"

std::int16_t text_x = 0;
std::int16_t text_y = 0;

namespace {

// Copies text into line, cut to its size, as vsnprintf would.
void copy_line(char (&line)[line_buffer_size], const char* text) {
    const std::size_t length = strnlen(text, sizeof line - 1);
    std::memcpy(line, text, length);
    line[length] = '\0';
}

// Formats into line, cut to its size; an encoding error gives an empty line,
// which draws nothing. Most of the game's lines are a plain text or "%s" of
// one: those are copied as they stand, without the formatter's work.
void format_line(char (&line)[line_buffer_size], const char* format, va_list args) {
    if (!std::strchr(format, '%'))
        copy_line(line, format);
    else if (std::strcmp(format, "%s") == 0)
        copy_line(line, va_arg(args, const char*));
    else if (std::vsnprintf(line, sizeof line, format, args) < 0)
        line[0] = '\0';
}

// Draws the line at (*x, *y) and moves *y down below it.
std::int16_t draw_line(std::int16_t* x, std::int16_t* y, const char* line) {
    outtextxy(*x, *y, line);
    *y = static_cast<std::int16_t>(*y + textheight("H") + 2);
    return static_cast<std::int16_t>(std::strlen(line));
}

}  // namespace

std::int16_t write_line(std::int16_t* x, std::int16_t* y, const char* format, ...) {
    char line[line_buffer_size];
    va_list args;
    va_start(args, format);
    format_line(line, format, args);
    va_end(args);
    return draw_line(x, y, line);
}

std::int16_t write_line_at(int x, int y, const char* format, ...) {
    char line[line_buffer_size];
    va_list args;
    va_start(args, format);
    format_line(line, format, args);
    va_end(args);
    text_x = static_cast<std::int16_t>(x);
    text_y = static_cast<std::int16_t>(y);
    return draw_line(&text_x, &text_y, line);
}
