// The texts of the map as drawn with the game's fonts: every label shows
// whole inside the picture, in its box, clear of every other text and of
// every feature it does not name, beside the feature it names; the legend,
// scale bar and north arrow stand in open sea.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <sstream>

#include "drawn_map.hpp"
#include "geometry.hpp"
#include "layout.hpp"
#include "map_source.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "render.hpp"

using zelmor::IndexedImage;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;

using namespace zelmap;

namespace {

std::string where(const PlacedText& t) {
    std::ostringstream out;
    out << '"' << t.text << "\" at " << t.box.left << "," << t.box.top << "-" << t.box.right << "," << t.box.bottom;
    if (t.label) out << " (source line " << t.label->line << ")";
    return out.str();
}

// The text's own letters: the pixels outtextxy sets for it on an empty screen.
std::vector<std::pair<int, int>> letters_of(const PlacedText& t) {
    clearviewport();
    settextstyle(t.font, 0, t.size);
    setcolor(15);
    outtextxy(t.x, t.y, t.text.c_str());
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (screen.pixels[y][x]) out.push_back({x, y});
    return out;
}

// A name as the map may shorten it: "Crow R." for "Crow River".
std::string spelled_out(const std::string& text) {
    static const std::pair<const char*, const char*> short_forms[] = {
        {"R.", "RIVER"}, {"L.", "LAKE"}, {"IS.", "ISLAND"}, {"O.", "OCEAN"}, {"MTS.", "MOUNTAINS"}};
    std::istringstream words(text);
    std::string word, out;
    while (words >> word) {
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
        for (const auto& [from, to] : short_forms)
            if (word == from) word = to;
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// Pixels between two boxes; 0 when they touch or overlap.
double gap(const Box& a, const Box& b) {
    const int dx = std::max({0, a.left - b.right, b.left - a.right});
    const int dy = std::max({0, a.top - b.bottom, b.top - a.bottom});
    return std::hypot(dx, dy);
}

const Feature& named_feature(const PlacedText& t) { return *drawn().map.find(t.label->feature); }

std::vector<const PlacedText*> labels() {
    std::vector<const PlacedText*> out;
    for (const PlacedText& t : drawn().layout.texts)
        if (t.role == TextRole::label) out.push_back(&t);
    return out;
}

// Labels and the title: the texts placed on the map itself.
std::vector<const PlacedText*> map_texts() {
    std::vector<const PlacedText*> out;
    for (const PlacedText& t : drawn().layout.texts)
        if (t.role == TextRole::label || t.role == TextRole::title) out.push_back(&t);
    return out;
}

}  // namespace

// zelmap draws on a canvas of its own: the game's screen, with whatever it
// holds, stays as it was, and every canvas starts blank, so the map drawn
// again on a fresh one is the same picture.
TEST(MapCanvas, TheMapIsDrawnOnACanvasOfItsOwnNotOnTheGamesScreen) {
    std::memset(screen.pixels, 13, sizeof screen.pixels);
    std::memset(screen.registers, 9, sizeof screen.registers);
    const auto canvas = blank_canvas();
    draw_map(drawn().map, drawn().layout, *canvas);
    int changed = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) changed += screen.pixels[y][x] != 13;
    EXPECT_EQ(changed, 0) << "pixels of the game's screen changed";
    EXPECT_EQ(std::count(screen.registers, screen.registers + 16, 9), 16) << "the game's palette changed";
    const IndexedImage again = map_image(drawn().map, *canvas);
    EXPECT_EQ(again.pixels, drawn().whole.pixels);
    EXPECT_EQ(again.palette, drawn().whole.palette);
}

TEST(MapLabels, EveryLabelOfTheSourceIsPlaced) {
    const Drawn& d = drawn();
    ASSERT_FALSE(d.map.labels.empty());
    EXPECT_EQ(labels().size(), d.map.labels.size());
    ASSERT_TRUE(d.map.title);
    EXPECT_EQ(map_texts().size(), d.map.labels.size() + 1);
}

TEST(MapLabels, EveryTextShowsWholeInsideItsBoxAndThePicture) {
    const Drawn& d = drawn();
    const Box picture{0, 0, d.map.width - 1, d.map.height - 1};
    for (const PlacedText& t : d.layout.texts) {
        EXPECT_TRUE(inside(t.box, picture)) << where(t) << " is not inside the picture";
        const auto letters = letters_of(t);
        EXPECT_FALSE(letters.empty()) << where(t) << " draws nothing";
        int outside = 0, hidden = 0;
        for (const auto& [x, y] : letters) {
            if (!t.letters.contains({double(x), double(y)}))
                ++outside;
            else if (y < d.map.height && pixel(d.whole, x, y) != t.colour)
                ++hidden;
        }
        EXPECT_EQ(outside, 0) << where(t) << ": letters drawn outside its box";
        EXPECT_EQ(hidden, 0) << where(t) << ": letters covered or not in its colour on the map";
    }
}

TEST(MapLabels, NoTextOverlapsAnotherOrTheFurniture) {
    const Drawn& d = drawn();
    const auto texts = map_texts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(overlap(texts[i]->box, texts[j]->box)) << where(*texts[i]) << " overlaps " << where(*texts[j]);
        for (const Box& furniture : {d.layout.legend, d.layout.scale, d.layout.north})
            EXPECT_FALSE(overlap(texts[i]->box, furniture))
                << where(*texts[i]) << " overlaps the legend, scale or north arrow";
    }
    for (const PlacedText& t : d.layout.texts) {
        if (t.role == TextRole::legend) {
            EXPECT_TRUE(inside(t.box, d.layout.legend.grown(-1))) << where(t) << " leaves the legend";
        }
    }
    EXPECT_FALSE(overlap(d.layout.legend, d.layout.scale));
    EXPECT_FALSE(overlap(d.layout.legend, d.layout.north));
    EXPECT_FALSE(overlap(d.layout.scale, d.layout.north));
}

// Under a text, the map without its texts shows only the plain sea and
// land, and the fill of the area the text names: no shore, river, road,
// railroad, marker, peak or reed.
TEST(MapLabels, NoTextCoversAFeatureItDoesNotName) {
    const Drawn& d = drawn();
    for (const PlacedText* t : map_texts()) {
        std::set<int> plain = {d.map.colour("sea"), d.map.colour("land")};
        if (t->role == TextRole::label) {
            const Feature& f = named_feature(*t);
            if (f.kind == Kind::mountains) plain.insert(d.map.colour("mountain"));
            if (f.kind == Kind::marsh) plain.insert(d.map.colour("marsh"));
            if (f.kind == Kind::highway) plain.insert(d.map.colour("highway"));
        }
        int covered = 0;
        std::set<int> seen;
        for (int y = std::max(t->box.top, 0); y <= std::min(t->box.bottom, d.map.height - 1); ++y)
            for (int x = std::max(t->box.left, 0); x <= std::min(t->box.right, d.map.width - 1); ++x)
                if (!plain.count(pixel(d.ground, x, y))) {
                    ++covered;
                    seen.insert(pixel(d.ground, x, y));
                }
        std::string colours;
        for (int c : seen) colours += " " + std::to_string(c);
        EXPECT_EQ(covered, 0) << where(*t) << " covers pixels of colours" << colours;
    }
}

TEST(MapLabels, TheFurnitureStandsInOpenSea) {
    const Drawn& d = drawn();
    const int sea = d.map.colour("sea");
    for (const Box& furniture : {d.layout.legend, d.layout.scale, d.layout.north}) {
        ASSERT_FALSE(furniture.empty());
        const Box around = furniture.grown(2);
        EXPECT_TRUE(inside(around, {0, 0, d.map.width - 1, d.map.height - 1}));
        int other = 0;
        for (int y = std::max(around.top, 0); y <= std::min(around.bottom, d.map.height - 1); ++y)
            for (int x = std::max(around.left, 0); x <= std::min(around.right, d.map.width - 1); ++x)
                if (pixel(d.ground, x, y) != sea) ++other;
        EXPECT_EQ(other, 0) << "furniture at " << furniture.left << "," << furniture.top << " is not in open sea";
    }
}

TEST(MapLabels, EveryLabelNamesItsFeatureAndStandsBesideIt) {
    for (const PlacedText* t : labels()) {
        const Feature& f = named_feature(*t);
        EXPECT_EQ(spelled_out(t->text), spelled_out(f.name)) << where(*t) << " does not spell the name " << f.name;
        const Box& b = t->box;
        switch (f.kind) {
            case Kind::city: EXPECT_LE(gap(b, marker_box(f)), 6) << where(*t) << " stands away from " << f.name; break;
            case Kind::highway:
                EXPECT_EQ(box_line_distance(b, f.points), 0) << where(*t) << " is not on highway " << f.name;
                break;
            case Kind::river:
            case Kind::railroad:
                EXPECT_LE(box_line_distance(b, f.points), 8) << where(*t) << " stands away from " << f.name;
                break;
            case Kind::ocean: {
                const Point corners[] = {{double(b.left), double(b.top)},
                                         {double(b.right), double(b.top)},
                                         {double(b.left), double(b.bottom)},
                                         {double(b.right), double(b.bottom)}};
                for (const Point& p : corners)
                    EXPECT_TRUE(inside_outline(p, f.points)) << where(*t) << " leaves " << f.name;
                break;
            }
            default: EXPECT_LE(box_area_distance(b, f.points), 8) << where(*t) << " stands away from " << f.name; break;
        }
    }
}

// Every city carries exactly one label, and it is nearer to its own city
// than to any other, so no name can be read as another city's.
TEST(MapLabels, EveryCityNameIsNearestToItsOwnCity) {
    const Drawn& d = drawn();
    for (const Feature* city : d.map.all(Kind::city)) {
        int count = 0;
        for (const PlacedText* t : labels()) {
            if (t->label->feature != city->id) continue;
            ++count;
            const double own = box_point_distance(t->box, city->points[0]);
            for (const Feature* other : d.map.all(Kind::city)) {
                if (other != city) {
                    EXPECT_LT(own + 3, box_point_distance(t->box, other->points[0]))
                        << where(*t) << " stands nearly as close to " << other->name;
                }
            }
        }
        EXPECT_EQ(count, 1) << city->name;
    }
}

namespace {

// A direction question read on the picture from the town's square and
// from its name: both give the question's answer, so a pupil who reads
// from the name reads it too. Bearings are compass degrees measured on the
// picture, clockwise from north at its top: 0 up, 90 right, 180 down (the
// picture's y grows downwards), each within a point of the eight-point
// compass (22.5 degrees) of the answer.
struct DirectionCase {
    int question;
    const char* from;  // the town read from
    Kind to_kind;      // the feature read to, at its centre
    const char* to;
    double bearing;
};

void PrintTo(const DirectionCase& c, std::ostream* out) { *out << "question " << c.question << ": " << c.to; }

class DirectionFromATownsName : public ::testing::TestWithParam<DirectionCase> {};

double bearing(Point from, Point to) {
    const double degrees = std::atan2(to.x - from.x, from.y - to.y) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

double bearing_gap(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

Point middle(const Box& b) { return {(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0}; }

// The centre of what a feature shows on the picture: a city's square, or
// the mean of the pixels an area fills (a pixel is in when its centre is).
Point shown_centre(const Feature& f) {
    if (f.kind == Kind::city) return middle(marker_box(f));
    const Box b = bounds(f.points);
    double x_sum = 0, y_sum = 0;
    int count = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
            if (inside_outline({x + 0.5, y + 0.5}, f.points)) {
                x_sum += x;
                y_sum += y;
                ++count;
            }
    return count ? Point{x_sum / count, y_sum / count} : centre(f.points);
}

std::string case_name(const ::testing::TestParamInfo<DirectionCase>& info) {
    std::string name = "Q" + std::to_string(info.param.question) + "_" + info.param.from + "_to_" + info.param.to;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace

TEST_P(DirectionFromATownsName, AgreesWithTheAnswer) {
    const Drawn& d = drawn();
    const DirectionCase& c = GetParam();
    const Feature* from = d.map.named(Kind::city, c.from);
    const Feature* to = d.map.named(c.to_kind, c.to);
    ASSERT_TRUE(from && to);
    const Point target = shown_centre(*to);
    const double from_square = bearing(middle(marker_box(*from)), target);
    EXPECT_LE(bearing_gap(from_square, c.bearing), 22.5)
        << c.to << " lies at " << from_square << " degrees from " << c.from << "'s square, not about " << c.bearing;
    int names = 0;
    for (const PlacedText* t : labels()) {
        if (t->label->feature != from->id) continue;
        ++names;
        const double from_name = bearing(middle(t->box), target);
        EXPECT_LE(bearing_gap(from_name, c.bearing), 22.5)
            << c.to << " lies at " << from_name << " degrees from " << where(*t) << ", not about " << c.bearing;
    }
    EXPECT_EQ(names, 1) << c.from << " is not named once on the map";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(MapLabels, DirectionFromATownsName, ::testing::Values(
    DirectionCase{12, "Oxville",  Kind::city, "Rattown",  180},  // southward
    DirectionCase{15, "Birdland", Kind::lake, "Cow Lake", 135}   // SE
), case_name);
// clang-format on
