// The rivers as drawn where highways and the railroad cross them: a road
// passes over each river on a bridge, and the river runs on unbroken, so
// that a pupil sees each river as one line from its source to its mouth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "drawn_map.hpp"
#include "geometry.hpp"
#include "map_source.hpp"

using namespace zelmap;

namespace {

using Pixel = std::pair<int, int>;  // x, y

// Where a road's line crosses a river's line in the source.
struct Crossing {
    const Feature* river;
    const Feature* road;
    Point at;
    Point road_from, road_to;  // the road's segment through the crossing
};

std::vector<Crossing> crossings_of(const MapSource& map, const Feature& river) {
    std::vector<Crossing> out;
    for (const Feature& road : map.features) {
        if (road.kind != Kind::highway && road.kind != Kind::railroad) continue;
        for (std::size_t i = 1; i < river.points.size(); ++i)
            for (std::size_t j = 1; j < road.points.size(); ++j)
                if (const auto at =
                        segment_crossing(river.points[i - 1], river.points[i], road.points[j - 1], road.points[j]))
                    out.push_back({&river, &road, *at, road.points[j - 1], road.points[j]});
    }
    return out;
}

std::string name_of(const Crossing& c) {
    std::ostringstream out;
    out << "the " << c.river->name << " under " << (c.road->kind == Kind::railroad ? "the " : "highway ")
        << c.road->name << " at " << std::lround(c.at.x) << "," << std::lround(c.at.y);
    return out.str();
}

// The point of the source's plane at a pixel's centre, for a line drawn
// w pixels wide: a 2-pixel line covers the pixels at and right of, and at
// and below, the points it is drawn through.
Point centre_of(Pixel p, int w) { return {p.first - (w - 1) / 2.0, p.second - (w - 1) / 2.0}; }

// How wide a river is drawn where it passes nearest p: it widens toward its
// mouth, 1 pixel over the first third of its length, 2 over the next and 3
// over the last, so that a pupil sees which way it flows.
int river_width(const Feature& river, Point p) {
    double total = 0, along = 0, nearest = 1e300, walked = 0;
    for (std::size_t i = 1; i < river.points.size(); ++i) total += distance(river.points[i - 1], river.points[i]);
    for (std::size_t i = 1; i < river.points.size(); ++i) {
        const Point a = river.points[i - 1], b = river.points[i];
        const double length = distance(a, b);
        const double t =
            length > 0
                ? std::clamp(((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (length * length), 0.0, 1.0)
                : 0;
        const double d = distance(p, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        if (d < nearest) nearest = d, along = walked + t * length;
        walked += length;
    }
    const double share = total > 0 ? along / total : 1;
    return share < 1.0 / 3 ? 1 : share < 2.0 / 3 ? 2 : 3;
}

// A pixel's centre for the river's line where it passes, at that width.
Point river_centre(const Feature& river, Pixel p) {
    return centre_of(p, river_width(river, {double(p.first), double(p.second)}));
}

// The pixels in a river's colour along its line: its own pixels.
std::set<Pixel> river_pixels(const Drawn& d, const Feature& river) {
    std::set<Pixel> out;
    const int colour = d.map.colour("river");
    const Box b = bounds(river.points).grown(3);
    for (int y = std::max(b.top, 0); y <= std::min(b.bottom, d.map.height - 1); ++y)
        for (int x = std::max(b.left, 0); x <= std::min(b.right, d.map.width - 1); ++x)
            if (pixel(d.ground, x, y) == colour && distance_to_line(river_centre(river, {x, y}), river.points) <= 1.5)
                out.insert({x, y});
    return out;
}

// The road's pixels that stand on the river's course at a crossing: where
// the road hides the river.
std::set<Pixel> road_on_river(const Drawn& d, const Crossing& c) {
    std::set<Pixel> out;
    const bool rail = c.road->kind == Kind::railroad;
    const int colour = d.map.colour(rail ? "railroad" : "highway");
    const int x0 = static_cast<int>(std::floor(c.at.x)), y0 = static_cast<int>(std::floor(c.at.y));
    for (int y = y0 - 10; y <= y0 + 10; ++y)
        for (int x = x0 - 10; x <= x0 + 10; ++x) {
            if (x < 0 || y < 0 || x >= d.map.width || y >= d.map.height || pixel(d.ground, x, y) != colour) continue;
            const Point p = river_centre(*c.river, {x, y});
            const Point q = centre_of({x, y}, rail ? 1 : 2);
            if (distance(p, c.at) <= 8 && distance_to_line(p, c.river->points) <= 1.5 &&
                distance_to_segment(q, c.road_from, c.road_to) <= (rail ? 0.5 : 1.0))
                out.insert({x, y});
        }
    return out;
}

// The groups of pixels joined through their 8 neighbours.
std::vector<std::set<Pixel>> pieces(const std::set<Pixel>& pixels) {
    std::vector<std::set<Pixel>> out;
    std::set<Pixel> seen;
    for (const Pixel& start : pixels) {
        if (seen.count(start)) continue;
        std::set<Pixel> piece;
        std::vector<Pixel> todo = {start};
        seen.insert(start);
        while (!todo.empty()) {
            const Pixel p = todo.back();
            todo.pop_back();
            piece.insert(p);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const Pixel n{p.first + dx, p.second + dy};
                    if (pixels.count(n) && seen.insert(n).second) todo.push_back(n);
                }
        }
        out.push_back(std::move(piece));
    }
    return out;
}

std::string describe(const std::vector<std::set<Pixel>>& parts) {
    std::ostringstream out;
    for (const auto& part : parts) {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        for (const auto& [x, y] : part) {
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        out << "\n  " << part.size() << " pixels in " << left << "," << top << "-" << right << "," << bottom;
    }
    return out.str();
}

// Which side of the road at a crossing a pixel lies on: the sign of its
// centre's distance from the road's middle. A 2-pixel line's middle lies
// half a pixel right of and below the points it is drawn through, a
// 1-pixel line's on them.
double side_of(const Crossing& c, Pixel p) {
    const double length = distance(c.road_from, c.road_to);
    const double ux = (c.road_to.x - c.road_from.x) / length, uy = (c.road_to.y - c.road_from.y) / length;
    const double shift = c.road->kind == Kind::railroad ? 0.0 : 0.5;
    return ux * (p.second - c.road_from.y - shift) - uy * (p.first - c.road_from.x - shift);
}

// True when the pixel is drawn by the line of a highway or the railroad:
// a highway's two pixels across, the railroad's one (its track, not its
// cross-ties).
bool on_a_road(const MapSource& map, Pixel p) {
    for (const Feature& road : map.features) {
        if (road.kind != Kind::highway && road.kind != Kind::railroad) continue;
        const bool rail = road.kind == Kind::railroad;
        const Point q = centre_of(p, rail ? 1 : 2);
        for (std::size_t i = 1; i < road.points.size(); ++i)
            if (distance_to_segment(q, road.points[i - 1], road.points[i]) <= (rail ? 0.75 : 1.25)) return true;
    }
    return false;
}

}  // namespace

// Along a river's course only its own colour shows, and where a road or
// the railroad crosses, the road's line: a bridge. No cross-tie, marker,
// peak or reed lies on the river or its edges beside the road, to cut it.
TEST(MapRivers, OnlyTheRoadsOwnLineLiesOverARiver) {
    const Drawn& d = drawn();
    const int river_colour = d.map.colour("river");
    // What may show at the edge of a river's line, where its pixels across
    // may leave the ground beneath (an area's outline among it), and the
    // water where it ends at the shore: a river is drawn over land only.
    std::set<int> ground, water;
    for (const char* role : {"land", "sea", "lake", "coast", "mountain", "marsh", "peak", "reed"})
        ground.insert(d.map.colour(role));
    for (const char* role : {"sea", "lake"}) water.insert(d.map.colour(role));
    for (const Feature* river : d.map.all(Kind::river)) {
        std::ostringstream faults;
        int count = 0;
        const Box b = bounds(river->points).grown(3);
        for (int y = std::max(b.top, 0); y <= std::min(b.bottom, d.map.height - 1); ++y)
            for (int x = std::max(b.left, 0); x <= std::min(b.right, d.map.width - 1); ++x) {
                // Near its middle the river's line covers every pixel; out
                // to its edge, some. The band widens with the line.
                const int w = river_width(*river, {double(x), double(y)});
                const double inner = w == 1 ? 0.3 : w == 2 ? 0.5 : 0.9;
                const double off = distance_to_line(centre_of({x, y}, w), river->points);
                if (off > inner + 0.75) continue;
                const int colour = pixel(d.ground, x, y);
                if (colour == river_colour || water.count(colour) || on_a_road(d.map, {x, y})) continue;
                if (off > inner && ground.count(colour)) continue;
                if (++count <= 12) faults << " " << x << "," << y << " (colour " << colour << ")";
            }
        EXPECT_EQ(count, 0) << "the " << river->name << " is covered at" << faults.str();
    }
}

// The river's own pixels and, at each crossing, the road's pixels on its
// course are one 8-connected whole: nothing but the road over it hides the
// river, and the river does not stop short of a road.
TEST(MapRivers, EachRiverWithTheRoadsOverItIsOneWhole) {
    const Drawn& d = drawn();
    const auto rivers = d.map.all(Kind::river);
    ASSERT_FALSE(rivers.empty());
    int crossed = 0;
    for (const Feature* river : rivers) {
        std::set<Pixel> whole = river_pixels(d, *river);
        ASSERT_FALSE(whole.empty()) << river->name << " is not drawn";
        for (const Crossing& c : crossings_of(d.map, *river)) {
            ++crossed;
            const auto road = road_on_river(d, c);
            whole.insert(road.begin(), road.end());
        }
        const auto parts = pieces(whole);
        EXPECT_EQ(parts.size(), 1u) << "the " << river->name << " shows in pieces:" << describe(parts);
    }
    EXPECT_GT(crossed, 0) << "no road crosses a river, so nothing was checked";
}

// At each crossing the river comes up to the road from both sides: its
// pixels touch the road's, upstream on one side of the road and downstream
// on the other.
TEST(MapRivers, AtEachCrossingTheRiverMeetsTheRoadOnBothSides) {
    const Drawn& d = drawn();
    int crossed = 0;
    for (const Feature* river : d.map.all(Kind::river)) {
        const auto own = river_pixels(d, *river);
        for (const Crossing& c : crossings_of(d.map, *river)) {
            ++crossed;
            const auto road = road_on_river(d, c);
            bool left = false, right = false;
            for (const auto& [x, y] : own) {
                const bool touching = road.count({x - 1, y}) || road.count({x + 1, y}) || road.count({x, y - 1}) ||
                                      road.count({x, y + 1});
                if (touching) (side_of(c, {x, y}) < 0 ? left : right) = true;
            }
            EXPECT_TRUE(left && right) << name_of(c) << ": the river meets the road on "
                                       << (left || right ? "one side only" : "neither side");
        }
    }
    EXPECT_GT(crossed, 0);
}

// Over a river a road or the railroad is a line one pixel thick: the
// river's pixels on the two sides of the road come within one pixel of each
// other across it, so that the river reads as passing beneath the road
// rather than ending at it.
TEST(MapRivers, ARoadOverARiverIsOnePixelThick) {
    const Drawn& d = drawn();
    int crossed = 0;
    for (const Feature* river : d.map.all(Kind::river)) {
        const auto own = river_pixels(d, *river);
        for (const Crossing& c : crossings_of(d.map, *river)) {
            ++crossed;
            std::vector<Pixel> left, right;
            for (const Pixel& p : own)
                if (distance(river_centre(*c.river, p), c.at) <= 6) (side_of(c, p) < 0 ? left : right).push_back(p);
            int across = 1 << 20;
            for (const Pixel& a : left)
                for (const Pixel& b : right)
                    across = std::min(across, std::max(std::abs(a.first - b.first), std::abs(a.second - b.second)));
            EXPECT_LE(across, 2) << name_of(c) << ": the river's two sides lie " << across
                                 << " pixels apart across the road";
        }
    }
    EXPECT_GT(crossed, 0);
}

// A river meets the water only at its ends: its mouth on the shore, and
// for the Crow its source at the shore of Bear Lake. A river pixel with
// the sea, a bay or a lake beside it lies within 3 pixels of the river's
// first or last point, so no river runs on past the coast into the sea
// (where the picture would show it cut off at the shore far from its
// mouth) or along the shore.
TEST(MapRivers, EachRiverMeetsTheWaterOnlyAtItsEnds) {
    const Drawn& d = drawn();
    const std::set<int> water = {d.map.colour("sea"), d.map.colour("lake")};
    for (const Feature* river : d.map.all(Kind::river)) {
        std::ostringstream faults;
        int count = 0, at_ends = 0;
        const std::set<Pixel> own = river_pixels(d, *river);
        // Where a river flows out of a lake it starts at the lake's shore:
        // its pixel nearest its source, in the water, stands for its source.
        Point source = river->points.front();
        if (water.count(pixel(d.ground, round_px(source.x), round_px(source.y)))) {
            double nearest = 1e300;
            Point first = source;
            for (const Pixel& p : own)
                if (const Point at{double(p.first), double(p.second)}; distance(at, source) < nearest)
                    nearest = distance(at, source), first = at;
            source = first;
        }
        for (const Pixel& p : own) {
            bool by_water = false;
            for (const auto& [dx, dy] : {Pixel{1, 0}, Pixel{-1, 0}, Pixel{0, 1}, Pixel{0, -1}}) {
                const int x = p.first + dx, y = p.second + dy;
                if (x >= 0 && y >= 0 && x < d.map.width && y < d.map.height && water.count(pixel(d.ground, x, y)))
                    by_water = true;
            }
            if (!by_water) continue;
            const Point at{double(p.first), double(p.second)};
            if (distance(at, source) <= 3 || distance(at, river->points.back()) <= 3) {
                ++at_ends;
                continue;
            }
            if (++count <= 12) faults << " " << p.first << "," << p.second;
        }
        EXPECT_EQ(count, 0) << "the " << river->name << " meets the water away from its ends at" << faults.str();
        EXPECT_GT(at_ends, 0) << "the " << river->name << " does not reach the water at its mouth";
    }
}
