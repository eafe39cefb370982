// Drawing the map into a canvas of zelmap's own, a screen apart from the
// game's: filled land and water, shores, peaks and reeds, rivers, roads
// and the railroad (over bridges where they cross a river), city markers,
// the legend, scale bar and north arrow, and every text in the game's
// fonts.
#pragma once

#include <memory>

#include "layout.hpp"
#include "map_source.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/png/png_image.hpp"

namespace zelmap {

// A canvas as graphics mode starts the screen: colour 0 with the default
// palette registers. (A Screen is too large for the stack.)
std::unique_ptr<zelmor::Screen> blank_canvas();

// Draws the map over rows 0 .. map.height - 1 of canvas and installs its
// palette into canvas's registers: the ground, then the furniture, then
// the texts.
void draw_map(const MapSource& map, const Layout& layout, zelmor::Screen& canvas);

// The three steps of draw_map. The ground is the sea, land and waters with
// their shores, peaks, reeds, rivers, roads, railroad and city markers
// (peaks and reeds keep clear of the layout's texts); it also installs the
// palette. The furniture is the legend, the scale bar and the north arrow.
void draw_ground(const MapSource& map, const Layout& layout, zelmor::Screen& canvas);
void draw_furniture(const MapSource& map, const Layout& layout, zelmor::Screen& canvas);
void draw_texts(const Layout& layout, zelmor::Screen& canvas);

// The map's rows of canvas, with the map's palette.
zelmor::IndexedImage map_image(const MapSource& map, const zelmor::Screen& canvas);

}  // namespace zelmap
