// The texts of the map as drawn with the game's fonts: every label shows
// whole inside the picture, in its box, clear of every other text and of
// every feature it does not name, beside the feature it names; the legend,
// scale bar and north arrow stand in open sea.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <sstream>

#include "geometry.hpp"
#include "layout.hpp"
#include "map_source.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "render.hpp"

using namespace zelmap;

namespace {

struct Drawn {
    MapSource map;
    Layout layout;
    IndexedImage ground;  // sea, land, waters, lines and markers: no furniture, no texts
    IndexedImage whole;   // the finished map
};

const Drawn& drawn() {
    static const Drawn d = [] {
        Drawn out;
        if (const std::string error =
                read_map_file(std::string(ZELMOR_SOURCE_DIR) + "/assets/zelmor_land.map", out.map);
            !error.empty()) {
            ADD_FAILURE() << error;
            return out;
        }
        reset_graphics();
        out.layout = lay_out(out.map);
        draw_ground(out.map, out.layout);
        out.ground = map_image(out.map);
        draw_map(out.map, out.layout);
        out.whole = map_image(out.map);
        return out;
    }();
    return d;
}

std::string where(const PlacedText& t) {
    std::ostringstream out;
    out << '"' << t.text << "\" at " << t.box.left << "," << t.box.top << "-" << t.box.right << "," << t.box.bottom;
    if (t.label) out << " (source line " << t.label->line << ")";
    return out.str();
}

std::uint8_t pixel(const IndexedImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y * image.width + x)];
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
