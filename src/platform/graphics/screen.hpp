// The in-memory screen that every graphics operation draws into and that
// the backends show.
#pragma once

#include <cstdint>

namespace zelmor {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

struct Screen {
    std::uint8_t pixels[screen_height][screen_width];  // colour indices 0..15
    std::uint8_t registers[16];                        // palette: EGA register values
    std::uint32_t generation;                          // bumped by every change
    // The rows [changed_first, changed_last) drawn into since a backend last
    // took them (changed_rows); empty when the two are equal.
    std::int16_t changed_first;
    std::int16_t changed_last;
};

// The one screen of the program.
extern Screen screen;

// The default EGA/VGA palette registers.
extern const std::uint8_t default_registers[16];

// Clears target to colour 0 with the default palette registers and marks
// it changed whole: the screen as graphics mode starts it (reset_graphics
// does so to the game's screen), or a tool's own canvas before it draws.
void reset_screen(Screen& target);

// 0xRRGGBB of an EGA register value (low six bits rgbRGB).
std::uint32_t ega_rgb(unsigned register_value);

// The screen as 0xRRGGBB per pixel through the palette, row by row.
void screen_to_rgb(std::uint32_t* out);

// Marks rows [first, last) changed (clipped to the screen), so a backend
// knows to show them again.
inline void rows_touched(long long first, long long last) {
    ++screen.generation;
    if (first < 0) first = 0;
    if (last > screen_height) last = screen_height;
    if (first >= last) return;
    if (screen.changed_first == screen.changed_last) {
        screen.changed_first = static_cast<std::int16_t>(first);
        screen.changed_last = static_cast<std::int16_t>(last);
        return;
    }
    if (first < screen.changed_first) screen.changed_first = static_cast<std::int16_t>(first);
    if (last > screen.changed_last) screen.changed_last = static_cast<std::int16_t>(last);
}

// Marks the whole screen changed (its palette too).
inline void screen_touched() { rows_touched(0, screen_height); }

// The rows changed since the last call, [first, last); forgets them.
inline void take_changed_rows(int& first, int& last) {
    first = screen.changed_first;
    last = screen.changed_last;
    screen.changed_first = screen.changed_last = 0;
}

}  // namespace zelmor
