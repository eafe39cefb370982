// The map's drawing into a canvas of zelmap's own: straight into its colour
// indices for the shapes, through the drawing layer's rasterisers for every
// text.
#include "render.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/graphics/raster.hpp"
#include "platform/graphics/screen.hpp"

using zelmor::draw_text;
using zelmor::fill_rect;
using zelmor::IndexedImage;
using zelmor::reset_screen;
using zelmor::screen;
using zelmor::Screen;
using zelmor::screen_height;
using zelmor::screen_image;
using zelmor::screen_width;
using zelmor::walk_line;

namespace zelmap {

namespace {

// The map's part of the canvas: rows 0 .. height - 1, columns 0 .. width - 1.
struct Canvas {
    Screen& screen;
    int width;
    int height;
    int colour_at(int x, int y) const { return screen.pixels[y][x]; }
    bool on(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void plot(int x, int y, int colour) const {
        if (on(x, y)) screen.pixels[y][x] = static_cast<std::uint8_t>(colour);
    }
    void rect(const Box& b, int colour) const {
        fill_rect(screen, std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, width - 1),
                  std::min(b.bottom, height - 1), colour);
    }
    void frame(const Box& b, int colour) const {
        for (int x = b.left; x <= b.right; ++x) {
            plot(x, b.top, colour);
            plot(x, b.bottom, colour);
        }
        for (int y = b.top; y <= b.bottom; ++y) {
            plot(b.left, y, colour);
            plot(b.right, y, colour);
        }
    }
};

// Fills an outline by the even-odd rule: a pixel is in when its centre is.
void fill_outline(const Canvas& c, const std::vector<Point>& outline, int colour) {
    std::vector<double> crossings;
    for (int y = 0; y < c.height; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const Point a = outline[i], b = outline[j];
            if ((a.y > yc) != (b.y > yc)) crossings.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int x0 = static_cast<int>(std::ceil(crossings[k] - 0.5));
            const int x1 = static_cast<int>(std::floor(crossings[k + 1] - 0.5));
            for (int x = std::max(x0, 0); x <= std::min(x1, c.width - 1); ++x)
                c.screen.pixels[y][x] = static_cast<std::uint8_t>(colour);
        }
    }
}

// A line of width 1 or 2 pixels (a 2 x 2 brush) from a to b.
void draw_line(const Canvas& c, Point a, Point b, int colour, int width) {
    walk_line(round_px(a.x), round_px(a.y), round_px(b.x), round_px(b.y), [&](int x, int y) {
        for (int oy = 0; oy < width; ++oy)
            for (int ox = 0; ox < width; ++ox) c.plot(x + ox, y + oy, colour);
    });
}

void draw_polyline(const Canvas& c, const std::vector<Point>& line, int colour, int width) {
    for (std::size_t i = 1; i < line.size(); ++i) draw_line(c, line[i - 1], line[i], colour, width);
}

// How wide a river is drawn at a share of its length from its source (0)
// to its mouth (1): 1 pixel over its first third, 2 over the next, 3 over
// the last, so that it widens toward its mouth as an atlas draws it and
// shows which way it flows.
int river_width(double share) { return share < 1.0 / 3 ? 1 : share < 2.0 / 3 ? 2 : 3; }

// A river from its source to its mouth, widening as river_width says, and
// only over the land: where it meets the sea, a bay or a lake it ends at
// the shore, its last pixels on the coast. The brush runs from the line's
// point right and down, as draw_line's does.
void draw_river(const Canvas& c, const std::vector<Point>& course, int colour, const std::vector<int>& waters) {
    // The mouth lies on the shore, but the brush runs right and down from
    // it: the line goes on 3 pixels past the mouth, as far as the water,
    // so that the river's last pixels cover the coast on any side.
    std::vector<Point> line = course;
    if (line.size() >= 2) {
        const Point a = line[line.size() - 2], b = line.back();
        const double length = distance(a, b);
        if (length > 0) line.push_back({b.x + (b.x - a.x) / length * 3, b.y + (b.y - a.y) / length * 3});
    }
    double total = 0;
    for (std::size_t i = 1; i < course.size(); ++i) total += distance(course[i - 1], course[i]);
    double done = 0;
    auto on_water = [&](int x, int y) {
        return std::find(waters.begin(), waters.end(), c.colour_at(x, y)) != waters.end();
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1], b = line[i];
        const int x0 = round_px(a.x), y0 = round_px(a.y), x1 = round_px(b.x), y1 = round_px(b.y);
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        int step = 0;
        const double length = distance(a, b);
        walk_line(x0, y0, x1, y1, [&](int x, int y) {
            const double along = done + (steps ? length * step / steps : 0);
            ++step;
            const int width = river_width(total > 0 ? along / total : 1);
            for (int oy = 0; oy < width; ++oy)
                for (int ox = 0; ox < width; ++ox)
                    if (c.on(x + ox, y + oy) && !on_water(x + ox, y + oy)) c.plot(x + ox, y + oy, colour);
        });
        done += length;
    }
}

// The outline of an area already filled in its colour: each of its pixels
// with a pixel of another colour beside it takes the outline's colour, so
// that the area reads apart from the land around it by its edge as well
// as by its fill.
void outline_area(const Canvas& c, const std::vector<Point>& outline, int fill, int edge) {
    const Box b = bounds(outline);
    std::vector<std::pair<int, int>> rim;
    for (int y = std::max(b.top, 0); y <= std::min(b.bottom, c.height - 1); ++y)
        for (int x = std::max(b.left, 0); x <= std::min(b.right, c.width - 1); ++x) {
            if (c.colour_at(x, y) != fill) continue;
            const bool edge_pixel =
                (x == 0 || c.colour_at(x - 1, y) != fill) || (x + 1 == c.width || c.colour_at(x + 1, y) != fill) ||
                (y == 0 || c.colour_at(x, y - 1) != fill) || (y + 1 == c.height || c.colour_at(x, y + 1) != fill);
            if (edge_pixel) rim.emplace_back(x, y);
        }
    for (const auto& [x, y] : rim) c.plot(x, y, edge);
}

// A highway: a line 2 pixels wide (a 2 x 2 brush), but over a river only
// the brush's first pixel, the road's one-pixel line, so that the river
// shows on both sides of the road as it passes beneath: a bridge. The
// rivers are drawn before the roads, so a pixel in their colour is a river.
void draw_highway(const Canvas& c, const std::vector<Point>& line, int colour, int river) {
    for (std::size_t i = 1; i < line.size(); ++i)
        walk_line(round_px(line[i - 1].x), round_px(line[i - 1].y), round_px(line[i].x), round_px(line[i].y),
                  [&](int x, int y) {
                      c.plot(x, y, colour);
                      for (const auto& [ox, oy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
                          if (c.on(x + ox, y + oy) && c.colour_at(x + ox, y + oy) != river)
                              c.plot(x + ox, y + oy, colour);
                  });
}

// How near a cross-tie may come to a river's middle, in pixels: a pixel to
// the river's edge, and land between the edge and the tie.
constexpr double tie_clearance = 2.5;

// True when any point of the segment a-b (a 1-pixel line) comes nearer than
// the clearance to the middle of a river (a 2-pixel line); rivers holds the
// segments of every river.
bool near_a_river(Point a, Point b, const SegmentGrid& rivers, double clearance) {
    const double length = distance(a, b);
    const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
    std::vector<Point> samples;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        // A 2-pixel line's middle lies half a pixel right of and below the
        // points it is drawn through.
        samples.push_back({a.x + t * (b.x - a.x) - 0.5, a.y + t * (b.y - a.y) - 0.5});
    }
    const Box around = bounds(samples);
    return rivers.any(around.left - clearance, around.top - clearance, around.right + clearance,
                      around.bottom + clearance, [&](Point from, Point to) {
                          return std::any_of(samples.begin(), samples.end(),
                                             [&](Point p) { return distance_to_segment(p, from, to) < clearance; });
                      });
}

// The railroad: a thin line with a cross-tie every few pixels. Over a
// river it runs on a bridge: the ties stop short of the water, so that the
// track alone crosses and the river shows whole up to it on both sides.
// Without rivers (the legend's symbol) every tie is drawn.
void draw_rail(const Canvas& c, const std::vector<Point>& line, int colour, const SegmentGrid* rivers = nullptr) {
    draw_polyline(c, line, colour, 1);
    constexpr double spacing = 5;
    double carried = spacing / 2;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1], b = line[i];
        const double length = distance(a, b);
        if (length == 0) continue;
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        double t = carried;
        for (; t < length; t += spacing) {
            const Point m{a.x + ux * t, a.y + uy * t};
            const Point from{m.x - uy * 2, m.y + ux * 2}, to{m.x + uy * 2, m.y - ux * 2};
            if (!rivers || !near_a_river(from, to, *rivers, tie_clearance)) draw_line(c, from, to, colour, 1);
        }
        carried = t - length;
    }
}

// Shores: land pixels with sea (or lake) beside them take the coast colour.
// The lakes may have a colour of their own, lake, or the sea's.
void draw_shores(const Canvas& c, int sea, int lake, int coast) {
    std::vector<std::uint8_t> shore(static_cast<std::size_t>(c.width * c.height), 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            auto water = [&](int px, int py) { return c.colour_at(px, py) == sea || c.colour_at(px, py) == lake; };
            if (water(x, y)) continue;
            const bool by_water = (x > 0 && water(x - 1, y)) || (x + 1 < c.width && water(x + 1, y)) ||
                                  (y > 0 && water(x, y - 1)) || (y + 1 < c.height && water(x, y + 1));
            if (by_water) shore[static_cast<std::size_t>(y * c.width + x)] = 1;
        }
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (shore[static_cast<std::size_t>(y * c.width + x)]) c.plot(x, y, coast);
}

// A peak: a small filled triangle 7 pixels wide, 4 high, top-left at (x, y).
void draw_peak(const Canvas& c, int x, int y, int colour) {
    for (int r = 0; r < 4; ++r)
        for (int k = 3 - r; k <= 3 + r; ++k) c.plot(x + k, y + r, colour);
}

// A tuft of reeds: three stalks on a base, 7 pixels wide, 4 high.
void draw_reeds(const Canvas& c, int x, int y, int colour) {
    for (int k = 0; k < 7; ++k) c.plot(x + k, y + 3, colour);
    for (int r = 1; r < 3; ++r) {
        c.plot(x + 1, y + r, colour);
        c.plot(x + 5, y + r, colour);
    }
    for (int r = 0; r < 3; ++r) c.plot(x + 3, y + r, colour);
}

// What a peak or a reed must keep clear of: every text and city marker (by
// two pixels) and every line (by three). Made once for all the map's areas.
class Blockers {
public:
    Blockers(const MapSource& map, const Layout& layout)
        : width_(map.width),
          height_(map.height),
          lines_(map.width, map.height),
          covered_(static_cast<std::size_t>((map.width + 1) * (map.height + 1)), 0) {
        // covered_ counts, for each top-left corner of a symbol's box, the
        // texts and markers that box would overlap: each one adds 1 over a
        // rectangle of corners, by the differences at its four corners,
        // summed up below.
        for (const PlacedText& t : layout.texts) cover(t.box.grown(2));
        for (const Feature& f : map.features) {
            if (f.kind == Kind::city) cover(marker_box(f).grown(2));
            if (is_line(f.kind)) lines_.add_line(f.points);
        }
        for (int y = 0; y <= height_; ++y)
            for (int x = 0; x <= width_; ++x)
                covered_[at(x, y)] += (x > 0 ? covered_[at(x - 1, y)] : 0) + (y > 0 ? covered_[at(x, y - 1)] : 0) -
                                      (x > 0 && y > 0 ? covered_[at(x - 1, y - 1)] : 0);
    }

    // True when a symbol at box (7 x 4 pixels, inside the map) would hide a
    // text or a marker or touch a line drawn later.
    bool block(const Box& box) const {
        if (covered_[at(box.left, box.top)] > 0) return true;
        return lines_.any(box.left - 3, box.top - 3, box.right + 3, box.bottom + 3,
                          [&](Point a, Point b) { return box_segment_distance(box, a, b) < 3; });
    }

private:
    static constexpr int symbol_width = 7, symbol_height = 4;
    int width_, height_;
    SegmentGrid lines_;
    std::vector<int> covered_;  // (width + 1) x (height + 1)

    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y * (width_ + 1) + x); }
    // Every corner whose symbol's box overlaps r.
    void cover(const Box& r) {
        const int left = std::max(r.left - (symbol_width - 1), 0), right = std::min(r.right, width_ - 1);
        const int top = std::max(r.top - (symbol_height - 1), 0), bottom = std::min(r.bottom, height_ - 1);
        if (left > right || top > bottom) return;
        ++covered_[at(left, top)];
        --covered_[at(right + 1, top)];
        --covered_[at(left, bottom + 1)];
        ++covered_[at(right + 1, bottom + 1)];
    }
};

// Scatters symbols over an area on a staggered grid, each wholly inside it
// and clear of what blockers keeps them from.
template <typename Draw>
void scatter(const Canvas& c, const Blockers& blockers, const Feature& area, int dx, int dy, Draw draw) {
    const Box b = bounds(area.points);
    for (int row = 0, y = b.top + 2; y + 4 <= b.bottom; y += dy, ++row) {
        for (int x = b.left + 2 + (row % 2 ? dx / 2 : 0); x + 7 <= b.right; x += dx) {
            const Box symbol{x, y, x + 6, y + 3};
            const Point corners[] = {{double(x), double(y)},
                                     {double(x + 6), double(y)},
                                     {double(x), double(y + 3)},
                                     {double(x + 6), double(y + 3)}};
            if (!std::all_of(std::begin(corners), std::end(corners), [&](Point p) {
                    return inside_outline(p, area.points) && distance_to_line(p, area.points, true) >= 1.5;
                }))
                continue;
            if (blockers.block(symbol)) continue;
            draw(c, x, y);
        }
    }
}

// The lakes' water: a colour of its own where the source names the role
// "lake", so that a lake reads apart from the sea; the sea's otherwise.
int lake_colour(const MapSource& map) {
    const int lake = map.colour("lake");
    return lake >= 0 ? lake : map.colour("sea");
}

void draw_marker(const Canvas& c, const Feature& city, const MapSource& map) {
    const Box b = marker_box(city);
    if (city.capital) {
        c.rect(b, map.colour("paper"));
        c.rect(b.grown(-1), map.colour("ink"));
        c.rect(b.grown(-2), map.colour("capital"));
        c.rect(b.grown(-4), map.colour("ink"));
    } else {
        c.rect(b, map.colour("paper"));
        c.rect(b.grown(-1), map.colour("city"));
    }
}

void draw_legend_symbol(const Canvas& c, const MapSource& map, const LegendRow& row) {
    const Box& b = row.symbol_box;
    const int mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    const Point left{double(b.left + 1), double(my)}, right{double(b.right - 1), double(my)};
    const Box swatch{b.left + 1, b.top, b.right - 1, b.bottom};
    switch (row.symbol) {
        case KeySymbol::capital: {
            Feature f;
            f.capital = true;
            f.points = {{double(mx), double(my)}};
            draw_marker(c, f, map);
            break;
        }
        case KeySymbol::city: {
            Feature f;
            f.points = {{double(mx), double(my)}};
            draw_marker(c, f, map);
            break;
        }
        // The lines and the lake stand on a patch of land, as on the map, so
        // that each shows in the colours it is drawn in there.
        case KeySymbol::highway:
            c.rect(swatch, map.colour("land"));
            draw_line(c, left, {right.x - 1, right.y}, map.colour("highway"), 2);
            break;
        case KeySymbol::railroad:
            c.rect(swatch, map.colour("land"));
            draw_rail(c, {left, right}, map.colour("railroad"));
            break;
        case KeySymbol::river: {
            // From its source on the left, widening, to its mouth at the
            // shore of a strip of sea on the right.
            c.rect(swatch, map.colour("land"));
            c.rect({swatch.right - 3, swatch.top, swatch.right, swatch.bottom}, map.colour("sea"));
            c.rect({swatch.right - 4, swatch.top, swatch.right - 4, swatch.bottom}, map.colour("coast"));
            draw_river(c, {{left.x, left.y}, {double(swatch.right - 4), right.y}}, map.colour("river"),
                       {map.colour("sea"), lake_colour(map)});
            break;
        }
        case KeySymbol::lake: {
            c.rect(swatch, map.colour("land"));
            const Box lake{b.left + 3, b.top + 1, b.right - 3, b.bottom - 1};
            c.rect(lake, lake_colour(map));
            c.frame(lake, map.colour("coast"));
            break;
        }
        case KeySymbol::mountains:
            c.rect(swatch, map.colour("mountain"));
            c.frame(swatch, map.colour("peak"));
            draw_peak(c, mx - 3, my - 2, map.colour("peak"));
            break;
        case KeySymbol::marsh:
            c.rect(swatch, map.colour("marsh"));
            c.frame(swatch, map.colour("reed"));
            draw_reeds(c, mx - 3, my - 2, map.colour("reed"));
            break;
    }
}

void draw_scale(const Canvas& c, const MapSource& map, const Layout& layout) {
    const ScaleBar& s = *map.scale;
    const Box& bar = layout.scale_bar;
    const int ink = map.colour("ink"), paper = map.colour("paper");
    c.rect(bar, ink);
    const int segments = static_cast<int>(std::lround(s.km / s.segment_km));
    for (int i = 0; i < segments; i += 2) {
        const int x0 = bar.left + round_px(i * s.segment_km / map.km_per_pixel);
        const int x1 = bar.left + round_px((i + 1) * s.segment_km / map.km_per_pixel);
        c.rect({x0 + 1, bar.top + 1, x1 - 1, bar.bottom - 1}, paper);
    }
    const int numbers = static_cast<int>(std::lround(s.km / s.number_km));
    for (int i = 0; i <= numbers; ++i) {
        const int x = bar.left + round_px(i * s.number_km / map.km_per_pixel);
        c.plot(x, bar.bottom + 1, ink);
    }
}

void draw_north(const Canvas& c, const MapSource& map, const Layout& layout) {
    const Box& a = layout.north_arrow;
    const int ink = map.colour("ink"), paper = map.colour("paper");
    const int mx = (a.left + a.right) / 2;
    // The head: a triangle, its left half dark and its right half light.
    for (int r = 0; r <= 9; ++r) {
        const int half = r / 2 + (r > 0 ? 1 : 0);
        for (int k = -half; k <= half; ++k) c.plot(mx + k, a.top + r, k <= 0 ? ink : paper);
        c.plot(mx - half, a.top + r, ink);
        c.plot(mx + half, a.top + r, ink);
    }
    for (int k = -5; k <= 5; ++k) c.plot(mx + k, a.top + 9, ink);
    c.rect({mx - 1, a.top + 10, mx + 1, a.bottom}, ink);
}

// A text with its box, frame and halo; the whole canvas is its room, as
// the screen is outtextxy's.
void draw_placed_text(Screen& canvas, const PlacedText& t) {
    const Canvas c{canvas, screen_width, screen_height};
    if (t.fill >= 0) c.rect(t.letters.grown(1), t.fill);
    if (t.frame >= 0) c.frame(t.box, t.frame);
    if (t.halo >= 0)
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox)
                if (ox || oy) draw_text(canvas, t.x + ox, t.y + oy, t.font, t.size, t.halo, t.text.c_str());
    draw_text(canvas, t.x, t.y, t.font, t.size, t.colour, t.text.c_str());
}

}  // namespace

void draw_ground(const MapSource& map, const Layout& layout, Screen& canvas) {
    const auto registers = map.registers();
    std::copy(registers.begin(), registers.end(), canvas.registers);

    const Canvas c{canvas, map.width, map.height};
    const int sea = map.colour("sea");
    c.rect({0, 0, map.width - 1, map.height - 1}, sea);
    for (const Feature& f : map.features)
        if (is_land(f.kind)) fill_outline(c, f.points, map.colour("land"));
    for (const Feature& f : map.features)
        if (f.kind == Kind::mountains)
            fill_outline(c, f.points, map.colour("mountain"));
        else if (f.kind == Kind::marsh)
            fill_outline(c, f.points, map.colour("marsh"));
    for (const Feature& f : map.features)
        if (f.kind == Kind::mountains)
            outline_area(c, f.points, map.colour("mountain"), map.colour("peak"));
        else if (f.kind == Kind::marsh)
            outline_area(c, f.points, map.colour("marsh"), map.colour("reed"));
    const int lake = lake_colour(map);
    for (const Feature& f : map.features)
        if (f.kind == Kind::bay || f.kind == Kind::lake) fill_outline(c, f.points, f.kind == Kind::lake ? lake : sea);
    draw_shores(c, sea, lake, map.colour("coast"));

    const Blockers blockers(map, layout);
    for (const Feature& f : map.features)
        if (f.kind == Kind::mountains)
            scatter(c, blockers, f, 9, 6,
                    [&](const Canvas& cv, int x, int y) { draw_peak(cv, x, y, map.colour("peak")); });
        else if (f.kind == Kind::marsh)
            scatter(c, blockers, f, 9, 5,
                    [&](const Canvas& cv, int x, int y) { draw_reeds(cv, x, y, map.colour("reed")); });

    for (const Feature& f : map.features)
        if (f.kind == Kind::river) draw_river(c, f.points, map.colour("river"), {sea, lake});
    SegmentGrid rivers(map.width, map.height);
    for (const Feature& f : map.features)
        if (f.kind == Kind::river) rivers.add_line(f.points);
    for (const Feature& f : map.features)
        if (f.kind == Kind::railroad) draw_rail(c, f.points, map.colour("railroad"), &rivers);
    for (const Feature& f : map.features)
        if (f.kind == Kind::highway) draw_highway(c, f.points, map.colour("highway"), map.colour("river"));
    for (const Feature& f : map.features)
        if (f.kind == Kind::city) draw_marker(c, f, map);
}

void draw_furniture(const MapSource& map, const Layout& layout, Screen& canvas) {
    const Canvas c{canvas, map.width, map.height};
    if (!layout.legend.empty()) {
        c.rect(layout.legend, map.colour("paper"));
        c.frame(layout.legend, map.colour("ink"));
        for (const LegendRow& row : layout.legend_rows) draw_legend_symbol(c, map, row);
    }
    if (map.scale) draw_scale(c, map, layout);
    if (map.north) draw_north(c, map, layout);
}

void draw_texts(const Layout& layout, Screen& canvas) {
    for (const PlacedText& t : layout.texts) draw_placed_text(canvas, t);
}

void draw_map(const MapSource& map, const Layout& layout, Screen& canvas) {
    draw_ground(map, layout, canvas);
    draw_furniture(map, layout, canvas);
    draw_texts(layout, canvas);
}

std::unique_ptr<Screen> blank_canvas() {
    auto canvas = std::make_unique<Screen>();
    reset_screen(*canvas);
    return canvas;
}

IndexedImage map_image(const MapSource& map, const Screen& canvas) {
    return screen_image(canvas, map.width, map.height);
}

}  // namespace zelmap
