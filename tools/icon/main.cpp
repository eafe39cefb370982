// zelmor-icon: draws the game's icon, an island of Zelmor Land in a blue
// sea with a compass rose, in the game's own 16 EGA colours (the default
// palette's), and writes it as an indexed PNG.
//   zelmor-icon SIZE OUT.png               the icon, in a grey frame
//   zelmor-icon --maskable SIZE OUT.png    the icon for a launcher's mask
// SIZE is the side in pixels, from 16 (48 for the maskable icon) to 512.
// The maskable icon has no frame: the sea runs to every edge, and the
// island and the compass lie within the circle of 80 % of the side around
// the middle, the part of the icon that a launcher's mask (a circle, a
// rounded square, a drop) always keeps.
// The shapes are given in units of the icon's side, so each size is drawn
// afresh, not scaled from another, pixel by pixel straight into the image:
// the icon is larger than the game's screen and needs none of its calls.
// OUT.png is replaced only once written whole
// (platform/output/output_file.hpp).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/graphics/screen.hpp"
#include "platform/png/png_image.hpp"

using zelmor::default_registers;
using zelmor::ega_rgb;
using zelmor::IndexedImage;
using zelmor::write_indexed_png;

namespace {

// Colour indices of the default EGA palette.
constexpr int black = 0, blue = 1, red = 4, brown = 6, light_grey = 7, dark_grey = 8, light_green = 10, light_cyan = 11,
              light_red = 12, yellow = 14, white = 15;

// How far inside the island the point (u, v) lies: above 1 on land. Three
// round hills of land and a wavy coast, so it reads as a map, not a disc.
double island(double u, double v) {
    auto hill = [&](double cu, double cv, double r) {
        const double du = (u - cu) / r, dv = (v - cv) / r;
        return std::exp(-(du * du + dv * dv));
    };
    const double coast = 0.06 * std::sin(23 * u + 4 * v) + 0.05 * std::sin(17 * v - 3 * u);
    return 1.9 * (hill(0.36, 0.34, 0.26) + 0.8 * hill(0.58, 0.22, 0.16) + 0.7 * hill(0.22, 0.62, 0.15)) + coast;
}

// The river: a bend from the northern hills to the western shore.
bool on_river(double u, double v, double width) {
    const double centre_v = 0.28 + 0.9 * (u - 0.2) * (u - 0.2) + 0.05 * std::sin(14 * u);
    return u > 0.08 && u < 0.5 && std::fabs(v - centre_v) < width;
}

// The compass rose in the south-east: a ring and a four-pointed star whose
// north point is red.
int compass(double u, double v, double side_px) {
    constexpr double cu = 0.75, cv = 0.75, radius = 0.21;
    const double du = u - cu, dv = v - cv;
    const double r = std::sqrt(du * du + dv * dv);
    const double line = std::max(1.0 / side_px, 0.018);
    if (r > radius + line) return -1;
    // The star's arms: narrow triangles from the centre to the rim.
    const double along_v = std::fabs(dv), along_u = std::fabs(du);
    const double half_width = 0.055;
    const bool vertical_arm = along_u <= half_width * (1 - along_v / radius);
    const bool horizontal_arm = along_v <= half_width * (1 - along_u / radius);
    if (r < 1.5 * line) return black;
    if (vertical_arm && dv < 0) return du < 0 ? light_red : red;  // north: two shades of red
    if (vertical_arm || horizontal_arm) return (du < 0) == (dv < 0) ? white : light_grey;
    if (std::fabs(r - 0.72 * radius) < line) return white;
    if (r > radius - line) return dark_grey;
    return -1;
}

// Colour of the drawing, the island and the compass, at (u, v) in units of
// its side, or -1 for the sea around them.
int drawing_colour(double u, double v, double side_px) {
    if (const int c = compass(u, v, side_px); c >= 0) return c;
    const double land = island(u, v);
    const double shore = std::max(1.2 / side_px, 0.025);
    if (land < 1) return -1;
    // A yellow shore a fixed width inside the coast, found by looking a
    // shore's width around the point.
    if (island(u - shore, v) < 1 || island(u + shore, v) < 1 || island(u, v - shore) < 1 || island(u, v + shore) < 1)
        return yellow;
    if (on_river(u, v, std::max(0.8 / side_px, 0.014))) return light_cyan;
    // Two towns: small red squares.
    for (const auto& [tu, tv] : {std::pair{0.30, 0.42}, std::pair{0.55, 0.25}})
        if (std::fabs(u - tu) < 0.035 && std::fabs(v - tv) < 0.035) return light_red;
    // Mountains on the largest hill: brown where it is highest.
    if (land > 2.05) return brown;
    return light_green;
}

// Colour of the framed icon's pixel at (u, v), in units of its side.
int icon_colour(double u, double v, double side_px) {
    const double frame = std::max(1.0 / side_px, 0.02);
    if (u < frame || v < frame || u > 1 - frame || v > 1 - frame) return dark_grey;
    const int c = drawing_colour(u, v, side_px);
    return c >= 0 ? c : blue;
}

// The drawing's island and compass lie within this circle of its own units
// (the smallest around them, found by sampling the drawing finely, with a
// little room for the outermost pixels).
constexpr double drawing_centre_u = 0.577, drawing_centre_v = 0.534, drawing_radius = 0.51;
// The launcher's safe circle has a radius of 0.4 of the side; the drawing
// is shrunk into a circle a little inside it, so no pixel of it touches
// the mask's edge.
constexpr double safe_radius = 0.4, maskable_radius = 0.38;
static_assert(maskable_radius < safe_radius);

// Colour of the maskable icon's pixel at (u, v): the drawing shrunk about
// the middle of its circle into the middle of the icon, in the sea.
int maskable_colour(double u, double v, double side_px) {
    constexpr double scale = maskable_radius / drawing_radius;
    const int c =
        drawing_colour(drawing_centre_u + (u - 0.5) / scale, drawing_centre_v + (v - 0.5) / scale, side_px * scale);
    return c >= 0 ? c : blue;
}

constexpr int smallest_side = 16, largest_side = 512;
// Below this side the compass's lines, never thinner than a pixel, would
// reach past the safe circle.
constexpr int smallest_maskable_side = 48;

constexpr const char* usage = "usage: zelmor-icon [--maskable] SIZE OUT.png\n";

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string_view(argv[1]) == "--maskable";
    const int first = 1 + maskable;
    if (argc - first != 2 || std::string_view(argv[first]).starts_with("--")) {
        std::fputs(usage, stderr);
        return 2;
    }
    const char* size = argv[first];
    const char* out = argv[first + 1];
    char* end = nullptr;
    errno = 0;
    const long side = std::strtol(size, &end, 10);
    const int least = maskable ? smallest_maskable_side : smallest_side;
    if (end == size || *end || errno == ERANGE || side < least || side > largest_side) {
        std::fprintf(stderr, "zelmor-icon: SIZE must be a whole number from %d to %d%s, not '%s'\n", least,
                     largest_side, maskable ? " for a maskable icon" : "", size);
        return 2;
    }
    const int n = static_cast<int>(side);
    const auto colour = maskable ? maskable_colour : icon_colour;

    // Each pixel the colour at its centre, in the default colours.
    IndexedImage icon;
    icon.width = n;
    icon.height = n;
    for (const std::uint8_t r : default_registers) icon.palette.push_back(ega_rgb(r));
    icon.pixels.reserve(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            icon.pixels.push_back(static_cast<std::uint8_t>(colour((x + 0.5) / n, (y + 0.5) / n, n)));
    if (const std::string error = write_indexed_png(out, icon); !error.empty()) {
        std::fprintf(stderr, "zelmor-icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
