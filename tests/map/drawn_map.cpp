/*
 * Reads, lays out and draws the map on first use, and keeps the result for later calls.
 */
#include "drawn_map.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/graphics.hpp"
#include "render.hpp"

using namespace zelmap;

const Drawn& drawn() {
    static const Drawn d = [] {
        Drawn out;
        if (const std::string error =
                read_map_file(std::string(ZELMOR_SOURCE_DIR) + "/assets/zelmor_land.map", out.map);
            !error.empty()) {
            ADD_FAILURE() << error;
            return out;
        }
        reset_graphics();
        out.layout = lay_out(out.map);
        draw_ground(out.map, out.layout);
        // Must be taken before draw_map, whose texts and furniture would otherwise be in it.
        out.ground = map_image(out.map);
        draw_map(out.map, out.layout);
        out.whole = map_image(out.map);
        return out;
    }();
    return d;
}

std::uint8_t pixel(const IndexedImage& image, int x, int y) {
    // Rows lie one after another: at width 640, (3, 2) is index 1283.
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
}
