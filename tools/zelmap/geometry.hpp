// Plane geometry over the map's pixel coordinates: lengths, distances,
// insides and crossings of points, lines, outlines and boxes.
#pragma once

#include <optional>
#include <vector>

#include "map_source.hpp"

namespace zelmap {

// The whole pixel nearest to a map coordinate, halves away from zero.
int round_px(double v);

// A rectangle of whole pixels, both corners included.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < left || bottom < top; }
    // The box grown by n pixels on every side.
    Box grown(int n) const { return {left - n, top - n, right + n, bottom + n}; }
    bool contains(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

// True when the two boxes share a pixel.
bool overlap(const Box& a, const Box& b);
// True when a lies wholly inside b.
bool inside(const Box& a, const Box& b);

double distance(Point a, Point b);
// Length of a line through the points in order.
double line_length(const std::vector<Point>& line);
// Shortest distance from p to the segment a-b.
double distance_to_segment(Point p, Point a, Point b);
// Shortest distance from p to a line (open) or to an outline's edges (closed).
double distance_to_line(Point p, const std::vector<Point>& line, bool closed = false);
// True when p lies inside the outline (even-odd rule).
bool inside_outline(Point p, const std::vector<Point>& outline);
// True when the segments a-b and c-d share a point.
bool segments_cross(Point a, Point b, Point c, Point d);
// True when two lines (open polylines) share a point.
bool lines_meet(const std::vector<Point>& a, const std::vector<Point>& b);
// Where the segments a-b and c-d cross: the one point they share, or none
// when they miss each other or run along each other.
std::optional<Point> segment_crossing(Point a, Point b, Point c, Point d);
// Shortest distance between the box (its area) and a segment; 0 when they touch.
double box_segment_distance(const Box& box, Point a, Point b);
// Shortest distance between the box and a line (or outline's edges when closed).
double box_line_distance(const Box& box, const std::vector<Point>& line, bool closed = false);
// Shortest distance between the box and a point; 0 inside.
double box_point_distance(const Box& box, Point p);
// Shortest distance between the box and an area: 0 when they share any point.
double box_area_distance(const Box& box, const std::vector<Point>& outline);
// The segments of lines filed by the square cells of a grid over the map
// that each passes through, so that a question about what comes near a
// small region looks at the few segments that pass near it rather than at
// every segment of the map.
class SegmentGrid {
public:
    // A grid over a map of width x height pixels; every point added lies
    // inside it.
    SegmentGrid(int width, int height);
    // Files each segment of the line (its points in order).
    void add_line(const std::vector<Point>& line);
    // True when near(a, b) holds for a segment a-b filed here; near is asked
    // of every segment that has a point in the region [left, right] x [top,
    // bottom] (map coordinates, any reals) and of some others, each once.
    template <typename Near>
    bool any(double left, double top, double right, double bottom, Near&& near) const;

private:
    static constexpr int cell = 8;  // pixels on a side
    int columns_;
    int rows_;
    struct Segment {
        Point a, b;
    };
    std::vector<Segment> segments_;
    std::vector<std::vector<std::size_t>> cells_;  // row by row, the segments filed in each cell
    mutable std::vector<unsigned> asked_;          // per segment, the query that last asked it
    mutable unsigned query_ = 0;
    int column_of(double x) const;
    int row_of(double y) const;
};

template <typename Near>
bool SegmentGrid::any(double left, double top, double right, double bottom, Near&& near) const {
    ++query_;
    for (int row = row_of(top); row <= row_of(bottom); ++row)
        for (int column = column_of(left); column <= column_of(right); ++column)
            for (const std::size_t i : cells_[static_cast<std::size_t>(row * columns_ + column)]) {
                if (asked_[i] == query_) continue;
                asked_[i] = query_;
                if (near(segments_[i].a, segments_[i].b)) return true;
            }
    return false;
}

// The mean of an outline's corners.
Point centre(const std::vector<Point>& outline);
// The smallest box holding every point.
Box bounds(const std::vector<Point>& points);

}  // namespace zelmap
