// The map of Zelmor Land answers every question of the quiz: each fact is
// checked on the map source, and an edit that breaks a question's fact is
// caught by that question's check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "geometry.hpp"
#include "map_facts.hpp"
#include "map_source.hpp"

using namespace zelmap;

namespace {

const std::string map_path = std::string(ZELMOR_SOURCE_DIR) + "/assets/zelmor_land.map";

// Read once, on the first call, and shared by the tests as a constant, so an edit needs a copy of
// its own. A source that does not read is reported only in the test that asks first: the
// initialiser does not run again, and later callers get the empty map without a further message.
const MapSource& the_map() {
    static const MapSource map = [] {
        MapSource read;
        if (const std::string error = read_map_file(map_path, read); !error.empty()) {
            ADD_FAILURE() << error;
            // A fresh empty map, so that nothing half read before the error is passed on.
            return MapSource{};
        }
        return read;
    }();
    return map;
}

// Puts each problem on an indented line of its own below the failure message; an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& problems) {
    std::string out;
    for (const std::string& p : problems) out += "\n  " + p;
    return out;
}

// Returns the first feature of that kind and name, for an edit to change in place. A missing one
// throws, which fails the test, so an edit cannot quietly do nothing after a name in the map
// source changes. The reference must not be kept across a change to the list of features.
Feature& feature(MapSource& map, Kind kind, const char* name) {
    for (Feature& f : map.features)
        if (f.kind == kind && f.name == name) return f;
    throw std::runtime_error(std::string("the map has no ") + name);
}
// A city's position is its first point; assigning to the reference moves the city.
Point& city(MapSource& map, const char* name) { return feature(map, Kind::city, name).points[0]; }
// Moves the whole outline by one offset, so its shape and size stay. The picture's y grows
// downwards: a positive dy moves it south.
void shift(Feature& f, double dx, double dy) {
    for (Point& p : f.points) {
        p.x += dx;
        p.y += dy;
    }
}

}  // namespace

TEST(Geography, TheMapSourceReads) {
    MapSource map;
    EXPECT_EQ(read_map_file(map_path, map), "");
}

class EveryQuestion : public ::testing::TestWithParam<int> {};

TEST_P(EveryQuestion, TheMapAnswersIt) {
    // One entry for each thing wrong with the question's fact; an empty list means the map answers
    // it.
    const auto problems = check_question(GetParam(), the_map());
    EXPECT_TRUE(problems.empty()) << "question " << GetParam() << ":" << joined(problems);
}

// Range leaves out its end, hence the + 1: with a total of 21 it runs from 1 to 21.
INSTANTIATE_TEST_SUITE_P(Geography, EveryQuestion, ::testing::Range(1, question_total + 1));

TEST(Geography, EveryFeatureTheQuestionsNameIsLabelled) {
    const MapSource& map = the_map();
    for (const AskedFeature& asked : asked_features) {
        const Feature* f = map.named(asked.kind, asked.name);
        if (!f) {
            ADD_FAILURE() << "no " << kind_word(asked.kind) << " named " << asked.name;
            continue;
        }
        bool labelled = false;
        // The link is the feature's id, not the text, so a shortened name still counts here.
        for (const Label& l : map.labels) labelled = labelled || l.feature == f->id;
        EXPECT_TRUE(labelled) << asked.name << " has no label";
    }
    // Goes over the cities of the map itself, so one that no question names is held to this too.
    // The text must equal the name exactly; a short form does not pass.
    for (const Feature* c : map.all(Kind::city)) {
        bool labelled = false;
        for (const Label& l : map.labels) labelled = labelled || (l.feature == c->id && l.text == c->name);
        EXPECT_TRUE(labelled) << "the city " << c->name << " is not labelled with its own name";
    }
}

// An edit of the map that makes a question's answer wrong, or another of its
// options right, and the question whose check must notice.
struct BrokenMap {
    // Serves as failure message and as part of the test's name, so two edits of one question need
    // different texts.
    const char* what;
    int question;
    std::function<void(MapSource&)> edit;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of BrokenMap.
void PrintTo(const BrokenMap& c, std::ostream* out) { *out << c.what; }

class BrokenMaps : public ::testing::TestWithParam<BrokenMap> {};

TEST_P(BrokenMaps, AreCaughtByTheirQuestion) {
    // A copy: the edit must not reach the map the other tests share.
    MapSource map = the_map();
    // Without this, a question that already fails on the unedited map would make its edits look
    // caught. The check after the edit asks only for some problem, not for a particular one.
    ASSERT_TRUE(check_question(GetParam().question, map).empty()) << "the map itself must pass first";
    GetParam().edit(map);
    EXPECT_FALSE(check_question(GetParam().question, map).empty())
        << GetParam().what << " went unnoticed by question " << GetParam().question;
}

INSTANTIATE_TEST_SUITE_P(
    Geography, BrokenMaps,
    ::testing::Values(
        BrokenMap{"Oxville marked as a second capital", 1,
                  [](MapSource& m) { feature(m, Kind::city, "Oxville").capital = true; }},
        BrokenMap{"no capital in the legend", 1,
                  [](MapSource& m) { std::erase_if(m.keys, [](const LegendKey& k) { return k.symbol == KeySymbol::capital; }); }},
        BrokenMap{"the Teal River nearly as long as the Cat", 2,
                  [](MapSource& m) {
                      Feature& teal = feature(m, Kind::river, "Teal River");
                      // Copied before the points are added, since push_back may move the list. The
                      // first new stretch is 100 pixels long (60 across, 80 down), the second
                      // about 63; the check wants the Cat at least 1.3 times as long as the Teal.
                      const Point mouth = teal.points.back();
                      teal.points.push_back({mouth.x + 60, mouth.y + 80});
                      teal.points.push_back({mouth.x + 120, mouth.y + 60});
                  }},
        BrokenMap{"the railroad through Rattown", 3,
                  [](MapSource& m) {
                      Feature& rail = feature(m, Kind::railroad, "Railroad");
                      rail.points.insert(rail.points.begin(), city(m, "Rattown"));
                  }},
        BrokenMap{"the railroad clear of Apetown", 3, [](MapSource& m) { city(m, "Apetown").y -= 20; }},
        BrokenMap{"the railroad ending at Apetown", 3,
                  [](MapSource& m) {
                      // Drops points from the end until the last one is exactly Apetown's, which
                      // leaves 0 pixels of line beyond the city where the check wants 20. The size
                      // test keeps one point if none coincides.
                      Feature& rail = feature(m, Kind::railroad, "Railroad");
                      while (rail.points.size() > 1 && distance(rail.points.back(), city(m, "Apetown")) > 0) rail.points.pop_back();
                  }},
        BrokenMap{"the railroad starting at Apetown", 3,
                  [](MapSource& m) {
                      Feature& rail = feature(m, Kind::railroad, "Railroad");
                      while (rail.points.size() > 1 && distance(rail.points.front(), city(m, "Apetown")) > 0)
                          rail.points.erase(rail.points.begin());
                  }},
        BrokenMap{"the marsh moved to the Cat River", 4,
                  [](MapSource& m) {
                      Feature& marsh = feature(m, Kind::marsh, "Marsh");
                      // Needs a Cat River of at least six points.
                      const Point cat = feature(m, Kind::river, "Cat River").points[5];
                      const Point c = centre(marsh.points);
                      shift(marsh, cat.x - c.x, cat.y - c.y);
                  }},
        BrokenMap{"Mule moved inland", 5, [](MapSource& m) { city(m, "Mule").y -= 30; }},
        BrokenMap{"Rat moved onto Fish Bay", 5,
                  [](MapSource& m) { city(m, "Rat") = city(m, "Mule"); city(m, "Rat").x += 4; }},
        BrokenMap{"Rattown 20 km further south", 6, [](MapSource& m) { city(m, "Rattown").y += 10; }},
        BrokenMap{"the scale bar taken away", 6, [](MapSource& m) { m.scale.reset(); }},
        BrokenMap{"highway 6 stopping short of highway 5", 7,
                  [](MapSource& m) {
                      // Relies on the highway's last point being the one that reaches highway 5.
                      Feature& h = feature(m, Kind::highway, "6");
                      h.points.pop_back();
                  }},
        BrokenMap{"highway 7 meeting highway 4 and 6 reaching Rat", 7,
                  [](MapSource& m) {
                      // Both additions serve the wrong option 30 4 7 6: highways 4 and 7 must
                      // meet, and Rat must lie on 6. The right route stays open, so only the check
                      // of the wrong options can notice.
                      feature(m, Kind::highway, "7").points.push_back(feature(m, Kind::highway, "4").points[1]);
                      feature(m, Kind::highway, "6").points.push_back(city(m, "Rat"));
                  }},
        BrokenMap{"the peninsula 40 km longer", 8,
                  [](MapSource& m) {
                      Feature& p = feature(m, Kind::peninsula, "Fox Peninsula");
                      // The tip is the southernmost point, the one with the greatest y. Moving it
                      // 20 pixels for 40 km means 2 km to a pixel; the check allows 2% of 550 km,
                      // which is 11 km.
                      Point* tip = &p.points[0];
                      for (Point& q : p.points)
                          if (q.y > tip->y) tip = &q;
                      tip->y += 20;
                  }},
        BrokenMap{"Colt City moved to the mainland", 9, [](MapSource& m) { city(m, "Colt City") = city(m, "Rattown"); city(m, "Colt City").x -= 20; }},
        BrokenMap{"Ape Island joined to the mainland", 9,
                  [](MapSource& m) {
                      // One outline point inside the mainland is enough for the check to call the
                      // island joined.
                      Feature& island = feature(m, Kind::island, "Ape Island");
                      island.points.push_back(city(m, "Rat"));
                  }},
        BrokenMap{"the Teal River rising below the mountains", 10,
                  [](MapSource& m) { feature(m, Kind::river, "Teal River").points.front().y += 30; }},
        BrokenMap{"the Cat River ending in the open sea", 11,
                  [](MapSource& m) {
                      Feature& cat = feature(m, Kind::river, "Cat River");
                      cat.points.back() = {cat.points.back().x, 385};
                  }},
        BrokenMap{"the Teal River rising at the mountains' edge", 10,
                  [](MapSource& m) { feature(m, Kind::river, "Teal River").points.front() = {390, 108}; }},
        BrokenMap{"the Cat River running on into Fish Bay", 11,
                  [](MapSource& m) { feature(m, Kind::river, "Cat River").points.back() = {308, 276}; }},
        BrokenMap{"Rattown east of Oxville", 12,
                  [](MapSource& m) { city(m, "Rattown") = {city(m, "Oxville").x + 80, city(m, "Oxville").y + 10}; }},
        BrokenMap{"Dogville on highway 4 as well", 13,
                  [](MapSource& m) { feature(m, Kind::highway, "4").points.push_back(city(m, "Dogville")); }},
        BrokenMap{"Dogville off highway 3", 13, [](MapSource& m) { city(m, "Dogville").y -= 12; }},
        BrokenMap{"the two oceans swapped", 14,
                  [](MapSource& m) {
                      // Only the outlines change places; names and ids stay, so each name now lies
                      // on the other coast.
                      std::swap(feature(m, Kind::ocean, "Horse Ocean").points, feature(m, Kind::ocean, "Ox Ocean").points);
                  }},
        BrokenMap{"a Seal Ocean named", 14, [](MapSource& m) { feature(m, Kind::ocean, "Ox Ocean").name = "Seal Ocean"; }},
        BrokenMap{"Cow Lake moved north-east of Birdland", 15,
                  [](MapSource& m) {
                      Feature& lake = feature(m, Kind::lake, "Cow Lake");
                      // Both points are taken before the lake moves. Its centre lands 25 pixels
                      // right of and 25 above Birdland, a bearing of 45 degrees where the check
                      // wants 135, give or take 22.5.
                      const Point c = centre(lake.points), b = city(m, "Birdland");
                      shift(lake, b.x + 25 - c.x, b.y - 25 - c.y);
                  }},
        BrokenMap{"Apetown moved east", 16, [](MapSource& m) { city(m, "Apetown").x += 20; }},
        BrokenMap{"Lionville moved off the way", 17, [](MapSource& m) { city(m, "Lionville").y += 25; }},
        BrokenMap{"Apetown 30 km further north", 18, [](MapSource& m) { city(m, "Apetown").y -= 15; }},
        BrokenMap{"the peninsula made wide", 19,
                  [](MapSource& m) {
                      // Only points right of the centre move, so the outline is stretched rather
                      // than shifted. The centre is worked out afresh for each point, counting
                      // those already moved.
                      for (Point& q : feature(m, Kind::peninsula, "Fox Peninsula").points)
                          if (q.x > centre(feature(m, Kind::peninsula, "Fox Peninsula").points).x) q.x += 40;
                  }},
        BrokenMap{"the peninsula taken away", 19,
                  [](MapSource& m) { std::erase_if(m.features, [](const Feature& f) { return f.kind == Kind::peninsula; }); }},
        BrokenMap{"the Crow River rising beside Bear Lake", 20,
                  [](MapSource& m) { feature(m, Kind::river, "Crow River").points.front().y -= 20; }},
        BrokenMap{"the Crow River flowing out of Cow Lake", 20,
                  [](MapSource& m) {
                      Feature& crow = feature(m, Kind::river, "Crow River");
                      // A river's first point is its source, so the new one goes in front.
                      crow.points.insert(crow.points.begin(), centre(feature(m, Kind::lake, "Cow Lake").points));
                  }},
        BrokenMap{"the Owl River ending on land", 21,
                  [](MapSource& m) { feature(m, Kind::river, "Owl River").points.pop_back(); }},
        BrokenMap{"the Owl River running on into Dog Bay", 21,
                  [](MapSource& m) { feature(m, Kind::river, "Owl River").points.back() = {230, 95}; }}),
    [](const ::testing::TestParamInfo<BrokenMap>& info) {
        // GoogleTest wants unique names of letters, digits and underscores: "Mule moved inland"
        // for question 5 becomes Q5_Mule_moved_inland.
        std::string name = "Q" + std::to_string(info.param.question) + "_";
        // The cast matters because isalnum is undefined for a negative char.
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });
