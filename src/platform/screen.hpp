// The in-memory screen that every graphics operation draws into and that
// the backends show.
#pragma once

#include <cstdint>

constexpr int screen_width = 640;
constexpr int screen_height = 480;

struct Screen {
    std::uint8_t pixels[screen_height][screen_width];  // colour indices 0..15
    std::uint8_t registers[16];                        // palette: EGA register values
    std::uint32_t generation;                          // bumped by every change
};

// The one screen of the program.
extern Screen screen;

// The default EGA/VGA palette registers.
extern const std::uint8_t default_registers[16];

// 0xRRGGBB of an EGA register value (low six bits rgbRGB).
std::uint32_t ega_rgb(unsigned register_value);

// The screen as 0xRRGGBB per pixel through the palette, row by row.
void screen_to_rgb(std::uint32_t* out);

// Marks the screen changed, so a backend knows to upload it again.
inline void screen_touched() { ++screen.generation; }
