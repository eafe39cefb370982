// Where every text and piece of furniture of the map goes: label boxes
// measured with the drawing layer's text_width and text_height, the legend,
// the scale bar, the north arrow and the city markers. The renderer draws
// what this places, and the tests check the same boxes.
#pragma once

#include <string>
#include <vector>

#include "geometry.hpp"
#include "map_source.hpp"
#include "platform/error_text.hpp"

namespace zelmap {

// What a placed text belongs to.
enum class TextRole { label, title, legend, scale, north };

// One text as outtextxy draws it, with the box of every pixel drawn for it
// (letters, halo, background box and frame).
struct PlacedText {
    TextRole role = TextRole::label;
    const Label* label = nullptr;  // for labels and the title
    std::string text;
    int font = 2;
    int size = 4;
    int colour = 0;
    int halo = -1;
    int fill = -1;   // background box colour, or -1
    int frame = -1;  // frame colour, or -1
    int x = 0;       // outtextxy position: top-left corner of the letters
    int y = 0;
    Box letters;  // the letters alone
    Box box;      // everything drawn for the text
};

// One row of the legend: its symbol's box and its text.
struct LegendRow {
    KeySymbol symbol = KeySymbol::city;
    Box symbol_box;
};

struct Layout {
    std::vector<PlacedText> texts;  // labels in source order, then title, legend, scale and north texts
    Box legend;                     // the legend's frame (empty without a legend)
    std::vector<LegendRow> legend_rows;
    Box scale;        // the bar with its numbers (empty without one)
    Box scale_bar;    // the bar alone
    Box north;        // the letter and the arrow (empty without one)
    Box north_arrow;  // the arrow alone
};

// Pixel rows from a text's top to the lowest row its letters (descenders
// included) may reach, in the font and size given.
int text_rows(int font, int size);

// The box of a text drawn at (x, y) in the font and size given.
Box letters_box(int x, int y, const std::string& text, int font, int size);

// Places every text and piece of furniture of the map. Sets the text style
// of the graphics layer while it measures.
Layout lay_out(const MapSource& map);

// The first text, legend, scale bar or north arrow that reaches outside
// the picture, as "<file>:<line>: <what>" with the source line that placed
// it; empty when all fit.
zelmor::ErrorText outside_picture(const MapSource& map, const Layout& layout, const std::string& file);

// The pixels a city's marker covers.
Box marker_box(const Feature& city);

}  // namespace zelmap
