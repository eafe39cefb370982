// Drawing the map into the graphics layer's screen: filled land and water,
// shores, peaks and reeds, rivers, roads and the railroad (over bridges
// where they cross a river), city markers, the legend, scale bar and north
// arrow, and every text through outtextxy.
#pragma once

#include "layout.hpp"
#include "map_source.hpp"
#include "platform/png/png_image.hpp"

namespace zelmap {

// Draws the map over rows 0 .. map.height - 1 of the screen and installs
// its palette: the ground, then the furniture, then the texts, with the
// drawing layer as reset_graphics leaves it.
void draw_map(const MapSource& map, const Layout& layout);

// The three steps of draw_map. The ground is the sea, land and waters with
// their shores, peaks, reeds, rivers, roads, railroad and city markers
// (peaks and reeds keep clear of the layout's texts); it also installs the
// palette. The furniture is the legend, the scale bar and the north arrow.
void draw_ground(const MapSource& map, const Layout& layout);
void draw_furniture(const MapSource& map, const Layout& layout);
void draw_texts(const Layout& layout);

// The map's rows of the screen, with the map's palette.
IndexedImage map_image(const MapSource& map);

}  // namespace zelmap
