// The one screen of the program and its colours.
#include "screen.hpp"

#include <cstring>

namespace zelmor {

Screen screen{};

const std::uint8_t default_registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

void reset_screen(Screen& target) {
    std::memset(target.pixels, 0, sizeof target.pixels);
    std::memcpy(target.registers, default_registers, sizeof target.registers);
    ++target.generation;
    // Set directly, because rows_touched marks only the global screen, not target.
    target.changed_first = 0;
    target.changed_last = screen_height;
}

// Bits 0 to 2 give each channel's high bit and bits 3 to 5 its low bit, so a channel is 0, 0x55,
// 0xAA or 0xFF. Register 20 (binary 010100) has red high and green low, giving 0xAA5500.
std::uint32_t ega_rgb(unsigned v) {
    auto channel = [](unsigned high, unsigned low) { return 0x55u * (2 * high + low); };
    const unsigned r = channel((v >> 2) & 1, (v >> 5) & 1);
    const unsigned g = channel((v >> 1) & 1, (v >> 4) & 1);
    const unsigned b = channel(v & 1, (v >> 3) & 1);
    return r << 16 | g << 8 | b;
}

void screen_to_rgb(std::uint32_t* out) {
    std::uint32_t lookup[16];
    for (int i = 0; i < 16; ++i) lookup[i] = ega_rgb(screen.registers[i]);
    const std::uint8_t* in = &screen.pixels[0][0];
    // The mask keeps any pixel byte inside the 16-entry lookup.
    for (int i = 0; i < screen_width * screen_height; ++i) out[i] = lookup[in[i] & 15];
}

}  // namespace zelmor
