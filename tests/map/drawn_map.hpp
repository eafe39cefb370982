// The map of assets/zelmor_land.map drawn once, as zelmap draws it, for the
// tests that look at the picture itself.
#pragma once

#include <cstdint>

#include "layout.hpp"
#include "map_source.hpp"
#include "platform/png/png_image.hpp"

struct Drawn {
    zelmap::MapSource map;
    zelmap::Layout layout;
    zelmor::IndexedImage ground;  // sea, land, waters, lines and markers: no furniture, no texts
    zelmor::IndexedImage whole;   // the finished map
};

// The map drawn; a source that does not read is a failure of the test.
const Drawn& drawn();

// The colour index of the image at (x, y), which must lie inside it.
std::uint8_t pixel(const zelmor::IndexedImage& image, int x, int y);
