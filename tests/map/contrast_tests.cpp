// The map's colours as drawn, measured: for each pair of features a pupil
// must tell apart, the contrast ratio of their colours in normal sight, as
// a pupil with protanopia, deuteranopia or tritanopia sees them, and in
// greyscale, as a printer keeps them. A pair whose colours come too close
// in some sight must be told apart by a line style, and that style is
// checked in the picture. docs/map.md has the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawn_map.hpp"
#include "geometry.hpp"
#include "map_source.hpp"

using namespace zelmap;

namespace {

// The floors: an area against an area, a line against a line, a text
// against what stands behind its letters.
constexpr double area_floor = 1.5;
constexpr double line_floor = 3.0;
constexpr double text_floor = 3.0;

struct Linear {
    double r, g, b;
};

double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Linear linear_of(std::uint32_t rgb) {
    return {to_linear(((rgb >> 16) & 0xFF) / 255.0), to_linear(((rgb >> 8) & 0xFF) / 255.0),
            to_linear((rgb & 0xFF) / 255.0)};
}

// The sights a colour is seen in. The three kinds of colour blindness are
// the simulation of Machado, Oliveira and Fernandes (2009) at severity 1,
// a matrix applied in linear RGB; greyscale is the luma a printer or a
// greyscale conversion keeps of the sRGB values (Rec. 601), seen as a grey.
enum class Sight { normal, protanopia, deuteranopia, tritanopia, greyscale };
constexpr Sight sights[] = {Sight::normal, Sight::protanopia, Sight::deuteranopia, Sight::tritanopia, Sight::greyscale};
const char* name_of(Sight s) {
    switch (s) {
        case Sight::normal: return "normal sight";
        case Sight::protanopia: return "protanopia";
        case Sight::deuteranopia: return "deuteranopia";
        case Sight::tritanopia: return "tritanopia";
        case Sight::greyscale: return "greyscale";
    }
    return "";
}

// clang-format off
constexpr double protanopia[3][3] = {{0.152286, 1.052583, -0.204868},
                                     {0.114503, 0.786281, 0.099216},
                                     {-0.003882, -0.048116, 1.051998}};
constexpr double deuteranopia[3][3] = {{0.367322, 0.860646, -0.227968},
                                       {0.280085, 0.672501, 0.047413},
                                       {-0.011820, 0.042940, 0.968881}};
constexpr double tritanopia[3][3] = {{1.255528, -0.076749, -0.178779},
                                     {-0.078411, 0.930809, 0.147602},
                                     {0.004733, 0.691367, 0.303900}};
// clang-format on

Linear seen(const double (&m)[3][3], Linear c) {
    auto row = [&](int i) { return std::clamp(m[i][0] * c.r + m[i][1] * c.g + m[i][2] * c.b, 0.0, 1.0); };
    return {row(0), row(1), row(2)};
}

// The relative luminance of a colour (0xRRGGBB) in a sight.
double luminance(std::uint32_t rgb, Sight sight) {
    if (sight == Sight::greyscale) {
        const double luma = (0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF)) / 255.0;
        return to_linear(luma);
    }
    Linear c = linear_of(rgb);
    if (sight == Sight::protanopia) c = seen(protanopia, c);
    if (sight == Sight::deuteranopia) c = seen(deuteranopia, c);
    if (sight == Sight::tritanopia) c = seen(tritanopia, c);
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

double contrast(std::uint32_t a, std::uint32_t b, Sight sight) {
    const double la = luminance(a, sight), lb = luminance(b, sight);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the ground picture show where want holds (a
// pixel's centre given), or -1 where it holds nowhere.
int most_drawn(const Drawn& d, const std::function<bool(Point)>& want) {
    std::map<int, int> counts;
    for (int y = 0; y < d.map.height; ++y)
        for (int x = 0; x < d.map.width; ++x)
            if (want({x + 0.5, y + 0.5})) ++counts[pixel(d.ground, x, y)];
    int best = -1, most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) best = colour, most = count;
    return best;
}

bool in_any(const Drawn& d, Kind kind, Point p) {
    for (const Feature* f : d.map.all(kind))
        if (inside_outline(p, f->points)) return true;
    return false;
}

bool on_land(const Drawn& d, Point p) {
    return in_any(d, Kind::mainland, p) || in_any(d, Kind::island, p) || in_any(d, Kind::peninsula, p);
}

bool near_any(const Drawn& d, Kind kind, Point p, double within) {
    for (const Feature* f : d.map.all(kind))
        if (distance_to_line(p, f->points) <= within) return true;
    return false;
}

// Each feature's colour as the picture shows it, found where that feature
// is drawn: not the colour its role names, so that a drawing step that
// paints over it shows here.
std::map<std::string, int> drawn_colours(const Drawn& d) {
    std::map<std::string, int> out;
    out["sea"] = most_drawn(d, [&](Point p) { return !on_land(d, p); });
    out["land"] = most_drawn(d, [&](Point p) {
        return in_any(d, Kind::mainland, p) && !in_any(d, Kind::mountains, p) && !in_any(d, Kind::marsh, p) &&
               !in_any(d, Kind::lake, p) && !in_any(d, Kind::bay, p);
    });
    out["lake"] = most_drawn(d, [&](Point p) { return in_any(d, Kind::lake, p); });
    out["mountains"] = most_drawn(d, [&](Point p) { return in_any(d, Kind::mountains, p); });
    out["marsh"] = most_drawn(d, [&](Point p) { return in_any(d, Kind::marsh, p) && !near_any(d, Kind::river, p, 3); });
    // The coast: the land's pixels with the open sea beside them.
    out["coast"] = most_drawn(d, [&](Point p) {
        if (!on_land(d, p) || in_any(d, Kind::bay, p)) return false;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
            if (!on_land(d, {p.x + dx, p.y + dy})) return true;
        return false;
    });
    out["river"] = most_drawn(d, [&](Point p) { return near_any(d, Kind::river, {p.x - 0.5, p.y - 0.5}, 0.3); });
    out["highway"] = most_drawn(d, [&](Point p) {
        return near_any(d, Kind::highway, {p.x - 0.5, p.y - 0.5}, 0.3) && !near_any(d, Kind::river, p, 4);
    });
    out["railroad"] = most_drawn(d, [&](Point p) { return near_any(d, Kind::railroad, p, 0.3); });
    return out;
}

// The pixels of a line's colour, each with the share of the line's length
// from its start (0) to its end (1) at the line's point nearest it, and its
// distance from the line.
struct LinePixel {
    double share;
    double off;
};
std::vector<LinePixel> line_pixels(const Drawn& d, const Feature& line, int colour, double within) {
    double total = 0;
    for (std::size_t i = 1; i < line.points.size(); ++i) total += distance(line.points[i - 1], line.points[i]);
    std::vector<LinePixel> out;
    const Box b = bounds(line.points).grown(static_cast<int>(within) + 2);
    for (int y = std::max(b.top, 0); y <= std::min(b.bottom, d.map.height - 1); ++y)
        for (int x = std::max(b.left, 0); x <= std::min(b.right, d.map.width - 1); ++x) {
            if (pixel(d.ground, x, y) != colour) continue;
            const Point p{double(x), double(y)};
            double nearest = 1e300, along = 0, walked = 0;
            for (std::size_t i = 1; i < line.points.size(); ++i) {
                const Point a = line.points[i - 1], c = line.points[i];
                const double length = distance(a, c);
                const double t =
                    length > 0 ? std::clamp(((p.x - a.x) * (c.x - a.x) + (p.y - a.y) * (c.y - a.y)) / (length * length),
                                            0.0, 1.0)
                               : 0;
                const double dist = distance(p, {a.x + t * (c.x - a.x), a.y + t * (c.y - a.y)});
                if (dist < nearest) nearest = dist, along = walked + t * length;
                walked += length;
            }
            if (nearest <= within) out.push_back({total > 0 ? along / total : 0, nearest});
        }
    return out;
}

// The styles that tell two lines apart where their colours come close.
// Each returns what is wrong, or "" when the picture shows the style.

// Every river widens toward its mouth: its last third has half as many
// pixels again as its first, so that it reads as a river flowing to the
// sea and not as a coast, which is one pixel wide everywhere.
std::string rivers_widen(const Drawn& d) {
    std::ostringstream faults;
    for (const Feature* river : d.map.all(Kind::river)) {
        int first = 0, last = 0;
        for (const LinePixel& p : line_pixels(d, *river, d.map.colour("river"), 3)) {
            if (p.share < 1.0 / 3) ++first;
            if (p.share > 2.0 / 3) ++last;
        }
        if (last * 2 < first * 3)
            faults << " the " << river->name << " has " << first << " pixels in its first third and " << last
                   << " in its last;";
    }
    return faults.str();
}

// The railroad carries cross-ties: pixels of its colour 1.5 to 2.5 pixels
// off its track, at least one for every 10 pixels of its length, so that
// it reads as a railroad and not as a river or a road.
std::string railroad_has_ties(const Drawn& d) {
    std::ostringstream faults;
    for (const Feature* rail : d.map.all(Kind::railroad)) {
        double length = 0;
        for (std::size_t i = 1; i < rail->points.size(); ++i) length += distance(rail->points[i - 1], rail->points[i]);
        int ties = 0;
        for (const LinePixel& p : line_pixels(d, *rail, d.map.colour("railroad"), 2.5))
            if (p.off >= 1.5) ++ties;
        if (ties < length / 10)
            faults << " the " << rail->name << " has " << ties << " tie pixels over " << length << " px;";
    }
    return faults.str();
}

struct Pair {
    const char* a;
    const char* b;
    double floor;
    // The line style that tells them apart where their colours do not, and
    // its check; nullptr when the colours must hold the floor in every sight.
    const char* style;
    std::string (*style_shown)(const Drawn&);
};

// clang-format off
const Pair pairs[] = {
    {"land",    "mountains", area_floor, nullptr, nullptr},
    {"land",    "marsh",     area_floor, nullptr, nullptr},
    {"lake",    "sea",       area_floor, nullptr, nullptr},
    {"marsh",   "lake",      area_floor, nullptr, nullptr},
    {"highway", "coast",     line_floor, nullptr, nullptr},
    {"river",   "coast",     line_floor, "the river widens toward its mouth; the coast is one pixel wide", rivers_widen},
    {"river",   "railroad",  line_floor, "the railroad carries cross-ties", railroad_has_ties},
};
// clang-format on

std::uint32_t rgb_of(const Drawn& d, int index) { return d.whole.palette[static_cast<std::size_t>(index)]; }

}  // namespace

// Each feature is found in the picture in a colour of its own: the pairs
// below compare colours, so two features drawn in one colour would pass
// them only by a style.
TEST(MapContrast, EachFeatureIsDrawnInAColour) {
    const Drawn& d = drawn();
    const auto colours = drawn_colours(d);
    for (const auto& [feature, colour] : colours) EXPECT_GE(colour, 0) << "no pixel of the " << feature << " found";
    EXPECT_NE(colours.at("lake"), colours.at("sea")) << "the lakes are drawn in the sea's colour";
}

TEST(MapContrast, EachPairReadsApartInEverySight) {
    const Drawn& d = drawn();
    const auto colours = drawn_colours(d);
    for (const Pair& pair : pairs) {
        const int a = colours.at(pair.a), b = colours.at(pair.b);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        std::ostringstream below;
        for (Sight s : sights)
            if (const double ratio = contrast(rgb_of(d, a), rgb_of(d, b), s); ratio < pair.floor)
                below << " " << name_of(s) << " " << std::round(ratio * 100) / 100 << ":1;";
        if (below.str().empty()) continue;
        if (!pair.style) {
            ADD_FAILURE() << pair.a << " against " << pair.b << " is under " << pair.floor << ":1 in" << below.str();
            continue;
        }
        EXPECT_EQ(pair.style_shown(d), "") << pair.a << " against " << pair.b << " is under " << pair.floor << ":1 in"
                                           << below.str() << " and " << pair.style << " is not drawn:";
    }
}

// Every text of the map against what stands behind its letters: its halo
// or its box where it has one, otherwise each colour of the ground that
// covers a tenth of its letters' box or more.
TEST(MapContrast, EachLabelReadsOnItsBackgroundInEverySight) {
    const Drawn& d = drawn();
    for (const PlacedText& t : d.layout.texts) {
        std::vector<int> behind;
        if (t.halo >= 0)
            behind.push_back(t.halo);
        else if (t.fill >= 0)
            behind.push_back(t.fill);
        else {
            std::map<int, int> counts;
            int all = 0;
            for (int y = std::max(t.letters.top, 0); y <= std::min(t.letters.bottom, d.map.height - 1); ++y)
                for (int x = std::max(t.letters.left, 0); x <= std::min(t.letters.right, d.map.width - 1); ++x)
                    ++counts[pixel(d.ground, x, y)], ++all;
            for (const auto& [colour, count] : counts)
                if (count * 10 >= all) behind.push_back(colour);
        }
        ASSERT_FALSE(behind.empty()) << "\"" << t.text << "\" has nothing behind it";
        for (int back : behind)
            for (Sight s : sights)
                EXPECT_GE(contrast(rgb_of(d, t.colour), rgb_of(d, back), s), text_floor)
                    << "\"" << t.text << "\" in colour " << t.colour << " on colour " << back << " in " << name_of(s);
    }
}

// The simulation itself on colours whose answer is known: each sight keeps
// a grey grey, so that white on black is 21:1 and a mid grey is as light
// as in normal sight; and protanopia, which lacks the red-sensing cones,
// sees pure red far darker than normal sight does, while deuteranopia does
// not (a swapped matrix shows here).
TEST(MapContrast, TheSimulationKeepsGreysAndDarkensRedForProtanopia) {
    for (Sight s : sights) {
        EXPECT_NEAR(contrast(0xFFFFFF, 0x000000, s), 21.0, 0.01) << name_of(s);
        EXPECT_NEAR(luminance(0x777777, s), luminance(0x777777, Sight::normal), 0.002) << name_of(s);
    }
    EXPECT_LT(luminance(0xFF0000, Sight::protanopia), 0.6 * luminance(0xFF0000, Sight::normal));
    EXPECT_GT(luminance(0xFF0000, Sight::deuteranopia), 0.6 * luminance(0xFF0000, Sight::normal));
}

// The legend shows each symbol in the colours the map draws it in, so that
// a pupil matches it by sight: the lake in the lakes' colour (not the
// sea's), the river, highway and railroad in theirs, the mountains and the
// marsh with their fill and outline. Each symbol stays inside its own box:
// between and beside the boxes the legend shows only its paper and the ink
// of its words and frame.
TEST(MapContrast, TheLegendShowsEachSymbolInTheMapsColours) {
    const Drawn& d = drawn();
    const auto colours = drawn_colours(d);
    auto shown_in = [&](const Box& b, int colour) {
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                if (pixel(d.whole, x, y) == colour) return true;
        return false;
    };
    ASSERT_FALSE(d.layout.legend_rows.empty());
    for (const LegendRow& row : d.layout.legend_rows) {
        std::vector<std::pair<const char*, int>> wanted;
        switch (row.symbol) {
            case KeySymbol::lake: wanted = {{"lake", colours.at("lake")}}; break;
            case KeySymbol::river: wanted = {{"river", colours.at("river")}}; break;
            case KeySymbol::highway: wanted = {{"highway", colours.at("highway")}}; break;
            case KeySymbol::railroad: wanted = {{"railroad", colours.at("railroad")}}; break;
            case KeySymbol::mountains:
                wanted = {{"mountains", colours.at("mountains")}, {"peak", d.map.colour("peak")}};
                break;
            case KeySymbol::marsh: wanted = {{"marsh", colours.at("marsh")}, {"reed", d.map.colour("reed")}}; break;
            default: break;
        }
        for (const auto& [what, colour] : wanted)
            EXPECT_TRUE(shown_in(row.symbol_box, colour)) << "the legend's symbol at " << row.symbol_box.left << ","
                                                          << row.symbol_box.top << " shows no " << what;
        if (row.symbol == KeySymbol::lake) {
            EXPECT_FALSE(shown_in(row.symbol_box, colours.at("sea"))) << "the legend's lake is in the sea's colour";
        }
    }
    const Box& l = d.layout.legend;
    const int paper = d.map.colour("paper"), ink = d.map.colour("ink");
    std::ostringstream faults;
    int count = 0;
    for (int y = l.top; y <= l.bottom; ++y)
        for (int x = l.left; x <= l.right; ++x) {
            const bool in_a_symbol =
                std::any_of(d.layout.legend_rows.begin(), d.layout.legend_rows.end(), [&](const LegendRow& r) {
                    return r.symbol_box.contains({double(x), double(y)});
                });
            const int colour = pixel(d.whole, x, y);
            if (in_a_symbol || colour == paper || colour == ink) continue;
            if (++count <= 12) faults << " " << x << "," << y << " (colour " << colour << ")";
        }
    EXPECT_EQ(count, 0) << "the legend shows a symbol's colour outside its box at" << faults.str();
}
