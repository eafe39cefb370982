// Placing the map's texts and furniture by the fonts' own measures.
#include "layout.hpp"

#include <algorithm>
#include <cmath>

#include "platform/graphics/fonts.hpp"
#include "platform/graphics/raster.hpp"

using zelmor::ErrorText;
using zelmor::stroked_cap_height;
using zelmor::stroked_descent;
using zelmor::stroked_units_per_size;
using zelmor::text_height;
using zelmor::text_width;

namespace zelmap {

namespace {

// An empty box must not take part, or its corner near the origin would stretch the result.
Box unite(const Box& a, const Box& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Pixels of padding a label's halo, background box and frame add around
// its letters.
int padding(int halo, int fill, int frame) {
    // A negative colour means the part is absent. Halo and background share one pixel and a frame
    // adds another, so the result is 0 to 2.
    return std::max(halo >= 0 ? 1 : 0, fill >= 0 ? 1 : 0) + (frame >= 0 ? 1 : 0);
}

// A text placed so that its anchor point lands on at.
PlacedText place(const Label& l, TextRole role) {
    PlacedText t;
    t.role = role;
    // Points into the map, which must therefore outlive the layout; outside_picture takes the line
    // for its message from here.
    t.label = &l;
    t.text = l.text;
    t.font = l.font;
    t.size = l.size;
    t.colour = l.colour;
    t.halo = l.halo;
    t.fill = l.fill;
    t.frame = l.frame;
    const int width = static_cast<int>(text_width(l.font, l.size, l.text.c_str()));
    const int cap = text_height(l.font, l.size);
    const int rows = text_rows(l.font, l.size);
    const int pad = padding(l.halo, l.fill, l.frame);
    const int ax = round_px(l.at.x), ay = round_px(l.at.y);
    switch (l.anchor) {
        // It is the padded box, not the letters, that meets the anchor. With width 40, padding 1
        // and an eastern anchor at 100, x is 59, the letters span 59 to 99 and the box 58 to 100.
        case Anchor::w:
        case Anchor::nw:
        case Anchor::sw: t.x = ax + pad; break;
        case Anchor::e:
        case Anchor::ne:
        case Anchor::se: t.x = ax - pad - width; break;
        default: t.x = ax - width / 2; break;
    }
    switch (l.anchor) {
        case Anchor::n:
        case Anchor::nw:
        case Anchor::ne: t.y = ay + pad; break;
        case Anchor::s:
        case Anchor::sw:
        case Anchor::se: t.y = ay - pad - (rows - 1); break;
        // Centred by the text height alone, since the rows of a stroked font also count the
        // descent.
        default: t.y = ay - cap / 2; break;
    }
    t.letters = letters_box(t.x, t.y, l.text, l.font, l.size);
    t.box = t.letters.grown(pad);
    return t;
}

// Sets no label, so outside_picture judges these texts by the box of the legend, scale or arrow
// they belong to.
PlacedText plain_text(TextRole role, const std::string& text, int font, int size, int colour, int x, int y) {
    PlacedText t;
    t.role = role;
    t.text = text;
    t.font = font;
    t.size = size;
    t.colour = colour;
    t.x = x;
    t.y = y;
    t.letters = letters_box(x, y, text, font, size);
    t.box = t.letters;
    return t;
}

std::string km_text(double km) {
    const long whole = std::lround(km);
    // The tolerance lets a product such as i * number_km that is a hair off a whole number print
    // without decimals.
    return std::fabs(km - static_cast<double>(whole)) < 1e-9 ? std::to_string(whole) : std::to_string(km);
}

}  // namespace

int text_rows(int font, int size) {
    if (font == 0) return 8 * size;
    const int units = stroked_cap_height + stroked_descent;
    // Adding half the divisor rounds to nearest, and the last 1 counts both end rows: a scaled
    // height of 12.6 becomes 13, thus 14 rows.
    return (units * size + stroked_units_per_size / 2) / stroked_units_per_size + 1;
}

Box letters_box(int x, int y, const std::string& text, int font, int size) {
    // One column more than the text's width: a stroke may end on the pen's
    // next position.
    return {x, y, x + static_cast<int>(text_width(font, size, text.c_str())), y + text_rows(font, size) - 1};
}

ErrorText outside_picture(const MapSource& map, const Layout& layout, const std::string& file) {
    const Box picture{0, 0, map.width - 1, map.height - 1};
    const auto fault = [&](int line, const std::string& what) {
        return file + ":" + std::to_string(line) + ": " + what;
    };
    for (const PlacedText& t : layout.texts)
        if (t.label && !inside(t.box, picture))
            return fault(t.label->line, std::string(t.role == TextRole::title ? "the title" : "the label") + " \"" +
                                            source_text(t.text) + "\" runs off the picture");
    // A legend without keys is never laid out and its box stays empty, so there is nothing to
    // report.
    if (map.legend && !layout.legend.empty() && !inside(layout.legend, picture))
        return fault(map.legend->line, "the legend runs off the picture");
    if (map.scale && !inside(layout.scale, picture))
        return fault(map.scale->line, "the scale bar runs off the picture");
    if (map.north && !inside(layout.north, picture))
        return fault(map.north->line, "the north arrow runs off the picture");
    return {};
}

Box marker_box(const Feature& city) {
    const int x = round_px(city.points[0].x), y = round_px(city.points[0].y);
    // The centre pixel plus r on each side makes 11 pixels for a capital and 7 for another city.
    const int r = city.capital ? 5 : 3;
    return {x - r, y - r, x + r, y + r};
}

Layout lay_out(const MapSource& map) {
    Layout out;
    const int ink = map.colour("ink");
    for (const Label& l : map.labels) out.texts.push_back(place(l, TextRole::label));
    if (map.title) out.texts.push_back(place(*map.title, TextRole::title));

    if (map.legend && !map.keys.empty()) {
        const Legend& g = *map.legend;
        const int rows = text_rows(g.font, g.size);
        const int cap = text_height(g.font, g.size);
        // At least 9 rows for the symbol, however small the font, and 3 blank ones below.
        const int row_height = std::max(rows, 9) + 3;
        const int left = round_px(g.at.x), top = round_px(g.at.y);
        int widest = 0;
        for (const LegendKey& k : map.keys) {
            // Counts the rows already stored, so it has to come before this row is added.
            const int y = top + 4 + static_cast<int>(out.legend_rows.size()) * row_height;
            LegendRow row;
            row.symbol = k.symbol;
            // Both corners are included, so the symbol is 20 pixels wide. With 8 text rows the row
            // height is 12 and the symbol 9 high.
            row.symbol_box = {left + 4, y, left + 4 + 19, y + row_height - 4};
            out.legend_rows.push_back(row);
            const int middle = (row.symbol_box.top + row.symbol_box.bottom) / 2;
            out.texts.push_back(
                plain_text(TextRole::legend, k.text, g.font, g.size, ink, left + 4 + 20 + 4, middle - cap / 2));
            widest = std::max(widest, out.texts.back().letters.width());
        }
        // The width is known only now, after the widest text: a margin of 4, the symbol's 20, a
        // gap of 4, the text and a margin of 4.
        out.legend = {left, top, left + 4 + 20 + 4 + widest + 4,
                      top + 4 + static_cast<int>(map.keys.size()) * row_height};
    }

    if (map.scale) {
        const ScaleBar& s = *map.scale;
        const int left = round_px(s.at.x), top = round_px(s.at.y);
        const int length = round_px(s.km / map.km_per_pixel);
        out.scale_bar = {left, top, left + length, top + 4};
        out.scale = out.scale_bar;
        // Rounded, not cut off, because a quotient can fall just short: 0.3 / 0.1 comes out below
        // 3 and would lose the last number.
        const int steps = static_cast<int>(std::lround(s.km / s.number_km));
        for (int i = 0; i <= steps; ++i) {
            const std::string number = km_text(i * s.number_km);
            // Measured from the bar's start each time, so rounding errors do not add up along the
            // bar.
            const int cx = left + round_px(i * s.number_km / map.km_per_pixel);
            const int width = static_cast<int>(text_width(s.font, s.size, number.c_str()));
            out.texts.push_back(plain_text(TextRole::scale, number, s.font, s.size, ink, cx - width / 2, top + 7));
            // The box grows with each number, which may stick out past the bar's ends.
            out.scale = unite(out.scale, out.texts.back().box);
        }
        // Must follow the loop: only then does the right edge include the last number, which the
        // unit stands 4 pixels clear of.
        out.texts.push_back(plain_text(TextRole::scale, "km", s.font, s.size, ink, out.scale.right + 4, top + 7));
        out.scale = unite(out.scale, out.texts.back().box);
    }

    if (map.north) {
        const NorthArrow& n = *map.north;
        const int x = round_px(n.at.x), y = round_px(n.at.y);
        const int width = static_cast<int>(text_width(n.font, n.size, "N"));
        out.texts.push_back(plain_text(TextRole::north, "N", n.font, n.size, ink, x - width / 2, y));
        // The arrow hangs from the letter's measured bottom with one blank row between, so it
        // moves down with a larger font.
        const int arrow_top = out.texts.back().letters.bottom + 2;
        out.north_arrow = {x - 5, arrow_top, x + 5, arrow_top + 19};
        out.north = unite(out.texts.back().box, out.north_arrow);
    }
    return out;
}

}  // namespace zelmap
