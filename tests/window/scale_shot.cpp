// What the window shows of a screen at a size: a headless shot (an indexed
// PNG of the screen with its palette) through the picture scaler, written
// as a binary PPM for ImageMagick's compare.
//
//   scale_shot SHOT.png WIDTH HEIGHT OUT.ppm
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/scaler.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/png/png_image.hpp"

using zelmor::ega_rgb;
using zelmor::IndexedImage;
using zelmor::PixelLayout;
using zelmor::read_indexed_png;
using zelmor::scale_screen;
using zelmor::Screen;
using zelmor::screen_height;
using zelmor::screen_width;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: scale_shot SHOT.png WIDTH HEIGHT OUT.ppm\n");
        return 2;
    }
    IndexedImage shot;
    const std::string error = read_indexed_png(argv[1], shot);
    if (!error.empty() || shot.width != screen_width || shot.height != screen_height) {
        std::fprintf(stderr, "scale_shot: %s: %s\n", argv[1], error.empty() ? "not a screen shot" : error.c_str());
        return 1;
    }
    auto screen_copy = std::make_unique<Screen>();
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            screen_copy->pixels[y][x] = shot.pixels[static_cast<std::size_t>(y * screen_width + x)];
    // Each palette colour back to the register value that shows it.
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t rgb = i < shot.palette.size() ? shot.palette[i] : 0;
        unsigned value = 0;
        while (value < 64 && ega_rgb(value) != rgb) ++value;
        if (value == 64) {
            std::fprintf(stderr, "scale_shot: colour %06X is no EGA colour\n", rgb);
            return 1;
        }
        screen_copy->registers[i] = static_cast<std::uint8_t>(value);
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    if (width <= 0 || height <= 0) return 2;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    scale_screen(*screen_copy, width, height, PixelLayout{}, out.data(), width * 4);
    std::FILE* file = std::fopen(argv[4], "wb");
    if (!file) return 1;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    for (const std::uint32_t p : out) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}
