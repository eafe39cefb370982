// The text line writer.
#include "write_line.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/graphics/graphics.hpp"

std::int16_t text_x = 0;
std::int16_t text_y = 0;

std::int16_t write_line(std::int16_t* x, std::int16_t* y, const char* format, ...) {
    char line[line_buffer_size];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (wanted < 0) line[0] = '\0';  // an encoding error draws nothing
    outtextxy(*x, *y, line);
    *y = static_cast<std::int16_t>(*y + textheight("H") + 2);
    return static_cast<std::int16_t>(std::strlen(line));
}
