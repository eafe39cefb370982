// Plane geometry of the map.
#include "geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelmap {

int round_px(double v) { return static_cast<int>(std::lround(v)); }

// Empty boxes are ruled out first because the comparisons alone would let them through: a default
// box, 0 to -1, passes all four against a box from -5 to 5.
bool overlap(const Box& a, const Box& b) {
    return !a.empty() && !b.empty() && a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool inside(const Box& a, const Box& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

double line_length(const std::vector<Point>& line) {
    double total = 0;
    for (std::size_t i = 1; i < line.size(); ++i) total += distance(line[i - 1], line[i]);
    return total;
}

// Projects p onto the endless line through a and b and pulls the foot back to the nearer end when
// it falls outside. From (0, 0) to (10, 0), the point (3, 4) gets t = 0.3 and distance 4; (13, 4)
// gets t = 1.3, clamped to 1, and distance 5. A segment of no length is measured from a.
double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

double distance_to_line(Point p, const std::vector<Point>& line, bool closed) {
    // An empty line stays infinitely far away, so it never wins a caller's minimum.
    double best = std::numeric_limits<double>::infinity();
    if (line.size() == 1) return distance(p, line[0]);
    for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, distance_to_segment(p, line[i - 1], line[i]));
    // With two points the closing edge would be the one already measured.
    if (closed && line.size() > 2) best = std::min(best, distance_to_segment(p, line.back(), line.front()));
    return best;
}

bool inside_outline(Point p, const std::vector<Point>& outline) {
    bool in = false;
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        const Point& a = outline[i];
        const Point& b = outline[j];
        // Counts the edges that a ray from p to the right crosses. Comparing with > on both ends
        // counts a corner at the ray's height for just one of two edges passing through it, and
        // skips level edges, so the division is never by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

namespace {

// The sign tells on which side of the line o-a the point b lies; 0 means all three are in line.
double cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Only compares ranges, so it is right only for a p already known to be in line with a and b.
bool on_segment(Point p, Point a, Point b) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

}  // namespace

bool segments_cross(Point a, Point b, Point c, Point d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // A true crossing: the ends of each segment lie strictly on opposite sides of the other. The
    // tests below catch an end that touches the other segment, and segments in line that overlap.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    if (d1 == 0 && on_segment(a, c, d)) return true;
    if (d2 == 0 && on_segment(b, c, d)) return true;
    if (d3 == 0 && on_segment(c, a, b)) return true;
    if (d4 == 0 && on_segment(d, a, b)) return true;
    return false;
}

bool lines_meet(const std::vector<Point>& a, const std::vector<Point>& b) {
    for (std::size_t i = 1; i < a.size(); ++i)
        for (std::size_t j = 1; j < b.size(); ++j)
            if (segments_cross(a[i - 1], a[i], b[j - 1], b[j])) return true;
    return false;
}

std::optional<Point> segment_crossing(Point a, Point b, Point c, Point d) {
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double denominator = rx * sy - ry * sx;
    // Parallel segments, and those of no length, stop here, before the divisions.
    if (denominator == 0) return std::nullopt;
    // t and u are the crossing's shares of the way along a-b and c-d, and both must be within 0 to
    // 1. For (0, 0)-(4, 4) and (0, 4)-(4, 0) the denominator is -32 and both shares are 0.5,
    // giving (2, 2).
    const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / denominator;
    const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / denominator;
    if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
    return Point{a.x + t * rx, a.y + t * ry};
}

double box_point_distance(const Box& box, Point p) {
    const double dx = std::max({box.left - p.x, 0.0, p.x - box.right});
    const double dy = std::max({box.top - p.y, 0.0, p.y - box.bottom});
    return std::hypot(dx, dy);
}

double box_segment_distance(const Box& box, Point a, Point b) {
    // A segment wholly inside the box crosses none of its edges, so the loop below would miss it.
    if (box.contains(a) || box.contains(b)) return 0;
    const Point corners[4] = {{double(box.left), double(box.top)},
                              {double(box.right), double(box.top)},
                              {double(box.right), double(box.bottom)},
                              {double(box.left), double(box.bottom)}};
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 4; ++i) {
        const Point c = corners[i], d = corners[(i + 1) % 4];
        if (segments_cross(a, b, c, d)) return 0;
        // Two segments that do not meet are nearest at an end of one of them. Each corner comes up
        // once as c, so the corner d needs no test of its own.
        best =
            std::min({best, distance_to_segment(c, a, b), distance_to_segment(a, c, d), distance_to_segment(b, c, d)});
    }
    return best;
}

double box_line_distance(const Box& box, const std::vector<Point>& line, bool closed) {
    if (line.size() == 1) return box_point_distance(box, line[0]);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < line.size(); ++i)
        best = std::min(best, box_segment_distance(box, line[i - 1], line[i]));
    if (closed && line.size() > 2) best = std::min(best, box_segment_distance(box, line.back(), line.front()));
    return best;
}

double box_area_distance(const Box& box, const std::vector<Point>& outline) {
    // One corner is enough: if no edge of the outline touches the box, the box is wholly inside or
    // wholly outside. If one does, box_line_distance finds the 0.
    if (inside_outline({double(box.left), double(box.top)}, outline)) return 0;
    return box_line_distance(box, outline, true);
}

// Rounds up so that a partly covered cell counts: a width of 17 gives 3 columns. At least one cell
// each way keeps the clamps in column_of and row_of valid. The columns and rows must stay declared
// before the cells, whose number is computed from them.
SegmentGrid::SegmentGrid(int width, int height)
    : columns_(std::max(1, (width + cell - 1) / cell)),
      rows_(std::max(1, (height + cell - 1) / cell)),
      cells_(static_cast<std::size_t>(columns_ * rows_)) {}

int SegmentGrid::column_of(double x) const {
    // Clamped while still a double, so that a coordinate far off the map becomes an edge cell
    // rather than overflowing the int.
    return static_cast<int>(std::clamp(std::floor(x / cell), 0.0, static_cast<double>(columns_ - 1)));
}

int SegmentGrid::row_of(double y) const {
    return static_cast<int>(std::clamp(std::floor(y / cell), 0.0, static_cast<double>(rows_ - 1)));
}

void SegmentGrid::add_line(const std::vector<Point>& line) {
    for (std::size_t k = 1; k < line.size(); ++k) {
        const Point a = line[k - 1], b = line[k];
        const std::size_t index = segments_.size();
        segments_.push_back({a, b});
        // Runs parallel to segments_. Zero means not asked yet, as any() raises its query number
        // before comparing.
        asked_.push_back(0);
        // Row by row of cells, the part of the segment inside the row's
        // band (a pixel wider on each side, so that no rounding loses a
        // cell) is filed in the cells it spans, a pixel wider too.
        for (int row = row_of(std::min(a.y, b.y) - 1); row <= row_of(std::max(a.y, b.y) + 1); ++row) {
            const double band_top = row * cell - 1.0, band_bottom = (row + 1) * cell + 1.0;
            double t0 = 0, t1 = 1;
            // A level segment keeps the whole range 0 to 1. For the others, t0 and t1 are where
            // the segment enters and leaves the band, swapped when it runs upwards. From (0, 0) to
            // (16, 16), row 0 has the band -1 to 9, so x runs from 0 to 9 and columns 0 and 1 are
            // filed, not column 2.
            if (a.y != b.y) {
                t0 = std::clamp((band_top - a.y) / (b.y - a.y), 0.0, 1.0);
                t1 = std::clamp((band_bottom - a.y) / (b.y - a.y), 0.0, 1.0);
                if (t0 > t1) std::swap(t0, t1);
            }
            const double x0 = a.x + t0 * (b.x - a.x), x1 = a.x + t1 * (b.x - a.x);
            for (int column = column_of(std::min(x0, x1) - 1); column <= column_of(std::max(x0, x1) + 1); ++column)
                cells_[static_cast<std::size_t>(row * columns_ + column)].push_back(index);
        }
    }
}

Point centre(const std::vector<Point>& outline) {
    Point sum;
    for (const Point& p : outline) {
        sum.x += p.x;
        sum.y += p.y;
    }
    const double n = outline.empty() ? 1.0 : static_cast<double>(outline.size());
    return {sum.x / n, sum.y / n};
}

Box bounds(const std::vector<Point>& points) {
    if (points.empty()) return {};
    // Rounds outwards, so that points from 2.3 to 5.1 get the range 2 to 6.
    Box b{int(std::floor(points[0].x)), int(std::floor(points[0].y)), int(std::ceil(points[0].x)),
          int(std::ceil(points[0].y))};
    for (const Point& p : points) {
        b.left = std::min(b.left, int(std::floor(p.x)));
        b.top = std::min(b.top, int(std::floor(p.y)));
        b.right = std::max(b.right, int(std::ceil(p.x)));
        b.bottom = std::max(b.bottom, int(std::ceil(p.y)));
    }
    return b;
}

}  // namespace zelmap
