// The segment grid that finds what comes near a small region of the map:
// asked of a region, it must ask of every segment with a point in it (a
// segment missed is a peak drawn over a road, or a cross-tie in a river),
// each once, whatever cells the segment and the region fall in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "geometry.hpp"

using namespace zelmap;

namespace {

struct Region {
    double left, top, right, bottom;
};

// True when the segment a-b has a point in the region, by clipping the
// segment's parameter to each of the region's four sides.
bool passes_through(Point a, Point b, const Region& r) {
    double t0 = 0, t1 = 1;
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double low[2] = {r.left - a.x, r.top - a.y}, high[2] = {r.right - a.x, r.bottom - a.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (low[axis] > 0 || high[axis] < 0) return false;
            continue;
        }
        double enter = low[axis] / d[axis], leave = high[axis] / d[axis];
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
    }
    return t0 <= t1;
}

}  // namespace

TEST(SegmentGrid, AsksOfEverySegmentThatPassesThroughARegionOnce) {
    constexpr int width = 640, height = 388;
    // Lines along and across the 8-pixel cells' edges, one of a single
    // point, lines to the picture's far corner, and lines at random.
    std::vector<std::vector<Point>> lines = {
        {{0, 8}, {639, 8}},     {{16, 0}, {16, 387}},
        {{0, 0}, {639, 387}},   {{639, 0}, {0, 387}},
        {{3, 3}, {5, 4}},       {{8, 8}, {8, 8}},
        {{7, 7}, {9, 9}},       {{630, 380}, {639, 387}},
        {{100, 15}, {101, 16}}, {{40, 39}, {48, 40}, {47, 200}, {300, 201}},
    };
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> x_of(0, width - 1), y_of(0, height - 1), step(-20, 20);
    for (int i = 0; i < 200; ++i) {
        const Point a{double(x_of(random)), double(y_of(random))};
        // Half of them short, so that many end inside one cell or the next.
        const Point b = i % 2 ? Point{double(x_of(random)), double(y_of(random))}
                              : Point{std::clamp(a.x + step(random), 0.0, width - 1.0),
                                      std::clamp(a.y + step(random), 0.0, height - 1.0)};
        lines.push_back({a, b});
    }
    SegmentGrid grid(width, height);
    for (const auto& line : lines) grid.add_line(line);

    std::vector<Region> regions = {{8, 8, 8, 8},         {7.5, 7.5, 7.9, 7.9}, {-3, -3, 0, 0},    {639, 387, 642, 390},
                                   {15.9, 100, 16, 100}, {0, 7.99, 639, 8},    {320, 0, 321, 387}};
    std::uniform_real_distribution<double> size(0, 14);
    for (int i = 0; i < 3000; ++i) {
        const double left = x_of(random) + (i % 3 ? 0.0 : -2.5), top = y_of(random) + (i % 3 ? 0.0 : -2.5);
        regions.push_back({left, top, left + size(random), top + size(random)});
    }
    const auto same = [](Point a, Point b, const std::pair<Point, Point>& s) {
        return s.first.x == a.x && s.first.y == a.y && s.second.x == b.x && s.second.y == b.y;
    };
    std::vector<std::pair<Point, Point>> segments;
    for (const auto& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k) segments.push_back({line[k - 1], line[k]});
    for (const Region& r : regions) {
        std::vector<std::pair<Point, Point>> asked;
        EXPECT_FALSE(grid.any(r.left, r.top, r.right, r.bottom, [&](Point a, Point b) {
            asked.push_back({a, b});
            return false;
        }));
        for (const auto& [a, b] : segments) {
            const auto times = std::count_if(asked.begin(), asked.end(), [&](const auto& s) { return same(a, b, s); });
            const auto copies =
                std::count_if(segments.begin(), segments.end(), [&](const auto& s) { return same(a, b, s); });
            EXPECT_LE(times, copies) << "a segment asked twice";
            if (!passes_through(a, b, r)) continue;
            EXPECT_GE(times, 1) << "the segment " << a.x << "," << a.y << " to " << b.x << "," << b.y
                                << " not asked for the region " << r.left << "," << r.top << " to " << r.right << ","
                                << r.bottom;
            // What near says of it is the answer.
            EXPECT_TRUE(grid.any(r.left, r.top, r.right, r.bottom, [&](Point p, Point q) {
                return same(a, b, {p, q});
            }));
        }
    }
}
