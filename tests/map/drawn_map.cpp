/*
 * Draws the map once per process, on the first call, and reads single pixels from the images.
 */
#include "drawn_map.hpp"

#include <gtest/gtest.h>

#include <string>

#include "render.hpp"

using zelmor::IndexedImage;

using namespace zelmap;

const Drawn& drawn() {
    static const Drawn d = [] {
        Drawn out;
        if (const std::string error =
                read_map_file(std::string(ZELMOR_SOURCE_DIR) + "/assets/zelmor_land.map", out.map);
            !error.empty()) {
            // Fails only the test that called first; later calls return the same Drawn, without
            // images.
            ADD_FAILURE() << error;
            return out;
        }
        out.layout = lay_out(out.map);
        const auto canvas = blank_canvas();
        draw_ground(out.map, out.layout, *canvas);
        // Must come before draw_map, which draws on the same canvas.
        out.ground = map_image(out.map, *canvas);
        draw_map(out.map, out.layout, *canvas);
        out.whole = map_image(out.map, *canvas);
        return out;
    }();
    return d;
}

// Callers keep x and y inside the image; at width 100, (5, 2) is index 205.
std::uint8_t pixel(const IndexedImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}
