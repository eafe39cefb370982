// The questions' facts, each read from the map's geometry the way a player
// reads the picture: by measuring against the scale, looking along roads
// and rivers, and telling land from water.
#include "map_facts.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <sstream>

#include "geometry.hpp"

using namespace zelmap;

const std::vector<AskedFeature> asked_features = {
    {Kind::city, "Oxville"},      {Kind::city, "Dogville"},      {Kind::city, "Mule"},
    {Kind::city, "Lionville"},    {Kind::city, "Rattown"},       {Kind::city, "Apetown"},
    {Kind::city, "Colt City"},    {Kind::city, "Birdland"},      {Kind::city, "Rat"},
    {Kind::river, "Crow River"},  {Kind::river, "Owl River"},    {Kind::river, "Teal River"},
    {Kind::river, "Cat River"},   {Kind::railroad, "Railroad"},  {Kind::marsh, "Marsh"},
    {Kind::bay, "Fish Bay"},      {Kind::bay, "Dog Bay"},        {Kind::island, "Ox Island"},
    {Kind::island, "Ape Island"}, {Kind::island, "Bird Island"}, {Kind::ocean, "Ox Ocean"},
    {Kind::ocean, "Horse Ocean"}, {Kind::lake, "Bear Lake"},     {Kind::lake, "Cow Lake"},
    {Kind::lake, "Oxbow Lake"},   {Kind::highway, "2"},          {Kind::highway, "3"},
    {Kind::highway, "4"},         {Kind::highway, "5"},          {Kind::highway, "6"},
    {Kind::highway, "7"},         {Kind::highway, "30"},
};

namespace {

// How near a road or railroad must pass a city's point to go through it,
// and how far it must stay from a city it does not go through, in pixels.
constexpr double through_city = 2.0;
constexpr double clear_of_city = 8.0;
// How far a line that passes through a city must run on past it on each
// side, in pixels, so that the city is plainly on the way and no end of it.
constexpr double beyond_city = 20.0;
// How far inside the mountains' edge a river rising there has its source.
constexpr double source_depth = 8.0;

// How far along the line its point nearest p lies, from the line's start.
double along_line(Point p, const std::vector<Point>& line) {
    double best = std::numeric_limits<double>::infinity();
    double at = 0, walked = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point a = line[i - 1], b = line[i];
        const double length = distance(a, b);
        const double t =
            length > 0
                ? std::clamp(((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (length * length), 0.0, 1.0)
                : 0.0;
        const double d = distance(p, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        if (d < best) {
            best = d;
            at = walked + t * length;
        }
        walked += length;
    }
    return at;
}

std::string text_of(double v) {
    std::ostringstream out;
    out.precision(4);
    out << v;
    return out.str();
}

// Collects problems and looks features up by the names a player reads.
class Checker {
public:
    explicit Checker(const MapSource& map) : map_(map) {}

    std::vector<std::string> problems;

    void fail(const std::string& what) { problems.push_back(what); }

    const Feature* get(Kind kind, const std::string& name) {
        const Feature* f = map_.named(kind, name);
        if (!f) fail(std::string("no ") + kind_word(kind) + " named \"" + name + "\"");
        return f;
    }
    const Feature* city(const std::string& name) { return get(Kind::city, name); }
    const Feature* river(const std::string& name) { return get(Kind::river, name); }
    const Feature* highway(const std::string& number) { return get(Kind::highway, number); }

    double km(Point a, Point b) const { return distance(a, b) * map_.km_per_pixel; }

    // A distance the question asks, within tolerance (a share of it).
    void expect_km(const std::string& what, Point a, Point b, double expected, double tolerance) {
        if (!map_.scale) fail("the map has no scale bar to measure " + what + " with");
        const double measured = km(a, b);
        if (std::fabs(measured - expected) > expected * tolerance)
            fail(what + " measures " + text_of(measured) + " km, not " + text_of(expected) + " km");
    }

    // Compass bearing from a to b in degrees: 0 north, 90 east, 180 south.
    static double bearing(Point a, Point b) {
        const double degrees = std::atan2(b.x - a.x, a.y - b.y) * 180.0 / std::numbers::pi;
        return degrees < 0 ? degrees + 360 : degrees;
    }
    static double bearing_gap(double a, double b) {
        const double d = std::fabs(a - b);
        return std::min(d, 360 - d);
    }

    bool on_line(const Feature& city, const Feature& line) const {
        return distance_to_line(city.points[0], line.points) <= through_city;
    }
    bool clear_of(const Feature& city, const Feature& line) const {
        return distance_to_line(city.points[0], line.points) > clear_of_city;
    }

    bool on_land(Point p) const {
        bool land = false;
        for (const Feature& f : map_.features)
            if (is_land(f.kind) && inside_outline(p, f.points)) land = true;
        for (const Feature& f : map_.features)
            if ((f.kind == Kind::bay || f.kind == Kind::lake) && inside_outline(p, f.points)) land = false;
        return land;
    }

    // The lands (mainland, islands, peninsulas) whose outline holds p.
    std::vector<const Feature*> lands_at(Point p) const {
        std::vector<const Feature*> out;
        for (const Feature& f : map_.features)
            if (is_land(f.kind) && inside_outline(p, f.points)) out.push_back(&f);
        return out;
    }

    // Highways, by number, that meet: they cross, or one ends on the other.
    bool roads_meet(const Feature& a, const Feature& b) const {
        if (lines_meet(a.points, b.points)) return true;
        for (const Point& p : a.points)
            if (distance_to_line(p, b.points) <= through_city) return true;
        for (const Point& p : b.points)
            if (distance_to_line(p, a.points) <= through_city) return true;
        return false;
    }

    // Whether a traveller can go from one city to another on the highways
    // in this order, changing roads only where they meet. Gives why not.
    std::string route_fault(const Feature& from, const Feature& to, const std::vector<std::string>& numbers) {
        std::vector<const Feature*> roads;
        for (const std::string& n : numbers) {
            const Feature* road = map_.named(Kind::highway, n);
            if (!road) return "there is no highway " + n;
            roads.push_back(road);
        }
        if (!on_line(from, *roads.front())) return from.name + " is not on highway " + numbers.front();
        for (std::size_t i = 1; i < roads.size(); ++i)
            if (!roads_meet(*roads[i - 1], *roads[i]))
                return "highways " + numbers[i - 1] + " and " + numbers[i] + " do not meet";
        if (!on_line(to, *roads.back())) return to.name + " is not on highway " + numbers.back();
        return "";
    }

    const MapSource& map() const { return map_; }

private:
    const MapSource& map_;
};

using Check = std::function<void(Checker&)>;

// True when a line runs into or across an area.
bool touches_area(const std::vector<Point>& line, const std::vector<Point>& outline) {
    if (std::any_of(line.begin(), line.end(), [&](Point p) { return inside_outline(p, outline); })) return true;
    std::vector<Point> ring = outline;
    ring.push_back(ring.front());
    return lines_meet(line, ring);
}

// 1. Dogville is the capital, and the legend says how a capital is marked.
void capital(Checker& c) {
    const auto capitals = [&] {
        std::vector<const Feature*> out;
        for (const Feature* f : c.map().all(Kind::city))
            if (f->capital) out.push_back(f);
        return out;
    }();
    if (capitals.size() != 1) c.fail("the map must have exactly one capital, not " + std::to_string(capitals.size()));
    if (const Feature* d = c.city("Dogville"); d && !d->capital) c.fail("Dogville is not marked as the capital");
    for (const char* other : {"Oxville", "Mule", "Lionville"})
        if (const Feature* f = c.city(other); f && f->capital) c.fail(std::string(other) + " is marked as a capital");
    const auto& keys = c.map().keys;
    if (std::none_of(keys.begin(), keys.end(), [](const LegendKey& k) { return k.symbol == KeySymbol::capital; }))
        c.fail("the legend does not show the capital's marker");
}

// 2. The Cat River is clearly the longest of the four.
void longest_river(Checker& c) {
    const Feature* cat = c.river("Cat River");
    if (!cat) return;
    const double cat_length = line_length(cat->points);
    for (const char* other : {"Crow River", "Owl River", "Teal River"}) {
        const Feature* r = c.river(other);
        if (!r) continue;
        const double length = line_length(r->points);
        if (cat_length < 1.3 * length)
            c.fail(std::string("the Cat River (") + text_of(cat_length) + " px) is not clearly longer than the " +
                   other + " (" + text_of(length) + " px)");
    }
}

// 3. The railroad passes through Apetown, running on past it on both
// sides, and clear of the other three.
void railroad_town(Checker& c) {
    const auto rails = c.map().all(Kind::railroad);
    if (rails.empty()) return c.fail("the map has no railroad");
    if (const Feature* ape = c.city("Apetown")) {
        const auto through =
            std::find_if(rails.begin(), rails.end(), [&](const Feature* r) { return c.on_line(*ape, *r); });
        if (through == rails.end()) {
            c.fail("the railroad does not pass through Apetown");
        } else {
            const std::vector<Point>& line = (*through)->points;
            const double before = along_line(ape->points[0], line);
            const double after = line_length(line) - before;
            if (std::min(before, after) < beyond_city)
                c.fail("the railroad runs only " + text_of(std::min(before, after)) +
                       " px past Apetown on one side, so it ends there rather than passes through");
        }
    }
    for (const char* other : {"Rattown", "Colt City", "Birdland"})
        if (const Feature* f = c.city(other))
            for (const Feature* r : rails)
                if (!c.clear_of(*f, *r)) c.fail(std::string("the railroad passes by ") + other);
}

// 4. The marsh lies along the Crow River, far from the other three.
void marsh_river(Checker& c) {
    const auto marshes = c.map().all(Kind::marsh);
    if (marshes.empty()) return c.fail("the map has no marsh");
    const Feature* crow = c.river("Crow River");
    for (const Feature* m : marshes) {
        if (crow && !touches_area(crow->points, m->points)) c.fail("the marsh does not touch the Crow River");
        for (const char* other : {"Owl River", "Cat River", "Teal River"})
            if (const Feature* r = c.river(other)) {
                double nearest = 1e9;
                for (const Point& p : r->points) nearest = std::min(nearest, distance_to_line(p, m->points, true));
                for (const Point& p : m->points) nearest = std::min(nearest, distance_to_line(p, r->points));
                if (nearest < 25) c.fail(std::string("the marsh lies near the ") + other);
            }
    }
}

// 5. Mule stands on the shore of Fish Bay; the others do not.
void fish_bay_city(Checker& c) {
    const Feature* bay = c.get(Kind::bay, "Fish Bay");
    if (!bay) return;
    if (const Feature* mule = c.city("Mule")) {
        if (!c.on_land(mule->points[0])) c.fail("Mule stands in the water");
        if (distance_to_line(mule->points[0], bay->points, true) > 8) c.fail("Mule is not on the shore of Fish Bay");
    }
    for (const char* other : {"Colt City", "Lionville", "Rat"})
        if (const Feature* f = c.city(other); f && distance_to_line(f->points[0], bay->points, true) < 25)
            c.fail(std::string(other) + " stands near Fish Bay");
}

// 6. Oxville to Rattown: 175 km.
void oxville_rattown(Checker& c) {
    const Feature* ox = c.city("Oxville");
    const Feature* rat = c.city("Rattown");
    if (ox && rat) c.expect_km("Oxville to Rattown", ox->points[0], rat->points[0], 175, 0.05);
}

// 7. Birdland to Rat on highways 30, 4, 6 and 5; the other options fail.
void birdland_to_rat(Checker& c) {
    const Feature* from = c.city("Birdland");
    const Feature* to = c.city("Rat");
    for (const char* n : {"2", "3", "4", "5", "6", "7", "30"}) c.highway(n);
    if (!from || !to) return;
    const std::string right = c.route_fault(*from, *to, {"30", "4", "6", "5"});
    if (!right.empty()) c.fail("30 4 6 5 does not lead from Birdland to Rat: " + right);
    const std::vector<std::vector<std::string>> wrong = {
        {"3", "30", "2"}, {"30", "4", "7", "6"}, {"5", "6", "4", "30"}};
    for (const auto& route : wrong)
        if (c.route_fault(*from, *to, route).empty()) {
            std::string text;
            for (const std::string& n : route) text += (text.empty() ? "" : " ") + n;
            c.fail(text + " also leads from Birdland to Rat");
        }
}

// 8. From north to south Zelmor Land measures 550 km, the mainland alone
// and with its islands alike.
void north_to_south(Checker& c) {
    double top = 1e9, bottom = -1e9, main_top = 1e9, main_bottom = -1e9;
    for (const Feature& f : c.map().features) {
        if (!is_land(f.kind)) continue;
        for (const Point& p : f.points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
            if (f.kind != Kind::island) {
                main_top = std::min(main_top, p.y);
                main_bottom = std::max(main_bottom, p.y);
            }
        }
    }
    c.expect_km("the land from north to south", {0, top}, {0, bottom}, 550, 0.02);
    c.expect_km("the mainland from north to south", {0, main_top}, {0, main_bottom}, 550, 0.02);
}

// 9. Colt City is on Ox Island; Ape Island and Bird Island are islands of
// their own; every other city is on the mainland.
void colt_city_island(Checker& c) {
    const Feature* ox = c.get(Kind::island, "Ox Island");
    const Feature* mainland = c.map().all(Kind::mainland).front();
    for (const char* name : {"Ape Island", "Bird Island"})
        if (const Feature* island = c.get(Kind::island, name))
            for (const Point& p : island->points)
                if (inside_outline(p, mainland->points)) {
                    c.fail(std::string(name) + " is joined to the mainland");
                    break;
                }
    if (const Feature* colt = c.city("Colt City"); colt && ox) {
        const auto lands = c.lands_at(colt->points[0]);
        if (lands.size() != 1 || lands[0] != ox) c.fail("Colt City is not on Ox Island alone");
    }
    for (const Feature* city : c.map().all(Kind::city)) {
        if (city->name == "Colt City") continue;
        for (const Feature* land : c.lands_at(city->points[0]))
            if (land->kind == Kind::island) c.fail(city->name + " is on an island");
        if (c.lands_at(city->points[0]).empty()) c.fail(city->name + " is not on land");
    }
}

// 10. The Owl and Teal Rivers rise in the mountains, well inside them.
void owl_teal_sources(Checker& c) {
    for (const char* name : {"Owl River", "Teal River"}) {
        const Feature* r = c.river(name);
        if (!r) continue;
        const Point source = r->points.front();
        const auto ranges = c.map().all(Kind::mountains);
        if (std::none_of(ranges.begin(), ranges.end(),
                         [&](const Feature* m) { return inside_outline(source, m->points); }))
            c.fail(std::string("the ") + name + " does not rise in the mountains");
        for (const Feature* m : c.map().all(Kind::marsh))
            if (inside_outline(source, m->points)) c.fail(std::string("the ") + name + " rises in a marsh");
        if (!c.on_land(source)) c.fail(std::string("the ") + name + " rises in the water");
    }
    // The source stands well inside the range, so that a pupil sees the
    // river start among the peaks and not at the range's edge.
    for (const char* name : {"Owl River", "Teal River", "Cat River"}) {
        const Feature* r = c.river(name);
        if (!r) continue;
        const Point source = r->points.front();
        for (const Feature* m : c.map().all(Kind::mountains))
            if (inside_outline(source, m->points) && distance_to_line(source, m->points, true) < source_depth)
                c.fail(std::string("the ") + name + " rises " + text_of(distance_to_line(source, m->points, true)) +
                       " px inside the mountains' edge, less than " + text_of(source_depth));
    }
}

// Which water a river's mouth lies in: a bay or lake by name, "sea" for the
// open sea, "" on land.
std::string water_at(const Checker& c, Point p) {
    for (const Feature& f : c.map().features)
        if ((f.kind == Kind::bay || f.kind == Kind::lake) && inside_outline(p, f.points)) return f.name;
    return c.lands_at(p).empty() ? "sea" : "";
}

// The waters within a pixel of p (its eight neighbours and itself).
std::vector<std::string> waters_beside(const Checker& c, Point p) {
    std::vector<std::string> out;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const std::string w = water_at(c, {p.x + dx, p.y + dy});
            if (!w.empty() && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
        }
    return out;
}

// A river's mouth lies on the shore of the water it flows into: on the
// land, with that water (and no other) within a pixel, so that the river
// as drawn ends where the land ends, never out in the water.
void mouth_in(Checker& c, const char* river, const char* bay) {
    const Feature* r = c.river(river);
    if (!r) return;
    c.get(Kind::bay, bay);
    const Point mouth = r->points.back();
    const std::string water = water_at(c, mouth);
    const std::vector<std::string> beside = waters_beside(c, mouth);
    if (!water.empty())
        c.fail(std::string("the ") + river + " runs on into " + water + " past the shore");
    else if (beside.size() != 1 || beside.front() != bay)
        c.fail(std::string("the ") + river + " ends " + (beside.empty() ? "on land" : "by " + beside.front()) +
               ", not on the shore of " + bay);
    if (!water_at(c, r->points[r->points.size() - 2]).empty())
        c.fail(std::string("the ") + river + " reaches the water before its mouth");
}

// 11. The Cat River flows into Fish Bay.
void cat_mouth(Checker& c) { mouth_in(c, "Cat River", "Fish Bay"); }

// 12. From Oxville, Rattown lies to the south.
void oxville_to_rattown(Checker& c) {
    const Feature* ox = c.city("Oxville");
    const Feature* rat = c.city("Rattown");
    if (ox && rat && Checker::bearing_gap(Checker::bearing(ox->points[0], rat->points[0]), 180) > 22.5)
        c.fail("Rattown does not lie south of Oxville (bearing " +
               text_of(Checker::bearing(ox->points[0], rat->points[0])) + ")");
}

// 13. Dogville is on highway 3, not on 2, 4 or 5.
void dogville_highway(Checker& c) {
    const Feature* dog = c.city("Dogville");
    if (!dog) return;
    if (const Feature* h = c.highway("3"); h && !c.on_line(*dog, *h)) c.fail("Dogville is not on highway 3");
    for (const char* n : {"2", "4", "5"})
        if (const Feature* h = c.highway(n); h && !c.clear_of(*dog, *h))
            c.fail(std::string("Dogville is on or by highway ") + n);
}

// 14. The Horse Ocean washes the east coast, the Ox Ocean the west; no
// Pacific or Seal Ocean is on the map.
void east_ocean(Checker& c) {
    const Feature* mainland = c.map().all(Kind::mainland).front();
    const Box land = bounds(mainland->points);
    const double middle = (land.left + land.right) / 2.0;
    if (const Feature* horse = c.get(Kind::ocean, "Horse Ocean")) {
        const Box sea = bounds(horse->points);
        if (sea.left < middle || centre(horse->points).x <= land.right - 20)
            c.fail("the Horse Ocean does not lie east of the mainland");
        if (sea.left > land.right + 10) c.fail("the Horse Ocean does not reach the east coast");
    }
    if (const Feature* ox = c.get(Kind::ocean, "Ox Ocean")) {
        const Box sea = bounds(ox->points);
        if (sea.right > middle || centre(ox->points).x >= land.left + 20)
            c.fail("the Ox Ocean does not lie west of the mainland");
        if (sea.right < land.left - 10) c.fail("the Ox Ocean does not reach the west coast");
    }
    for (const Feature& f : c.map().features)
        for (const char* absent : {"Pacific", "Seal"})
            if (f.name.find(absent) != std::string::npos) c.fail("the map names a " + f.name);
    for (const Label& l : c.map().labels)
        for (const char* absent : {"Pacific", "Seal", "PACIFIC", "SEAL"})
            if (l.text.find(absent) != std::string::npos) c.fail("a label reads " + l.text);
}

// 15. Cow Lake lies south-east of Birdland.
void cow_lake_direction(Checker& c) {
    const Feature* bird = c.city("Birdland");
    const Feature* lake = c.get(Kind::lake, "Cow Lake");
    if (!bird || !lake) return;
    const double b = Checker::bearing(bird->points[0], centre(lake->points));
    if (Checker::bearing_gap(b, 135) > 22.5)
        c.fail("Cow Lake does not lie south-east of Birdland (bearing " + text_of(b) + ")");
}

// 16. Apetown lies directly north of Rat, and no other option near that line.
void north_of_rat(Checker& c) {
    const Feature* rat = c.city("Rat");
    if (!rat) return;
    if (const Feature* ape = c.city("Apetown")) {
        const double b = Checker::bearing(rat->points[0], ape->points[0]);
        if (Checker::bearing_gap(b, 0) > 4) c.fail("Apetown is not directly north of Rat (bearing " + text_of(b) + ")");
    }
    for (const char* other : {"Colt City", "Dogville", "Lionville"})
        if (const Feature* f = c.city(other)) {
            const double b = Checker::bearing(rat->points[0], f->points[0]);
            if (Checker::bearing_gap(b, 0) < 20) c.fail(std::string(other) + " also lies nearly north of Rat");
        }
}

// 17. Lionville lies between Dogville and Rattown; the others do not.
void between_dogville_rattown(Checker& c) {
    const Feature* dog = c.city("Dogville");
    const Feature* rat = c.city("Rattown");
    if (!dog || !rat) return;
    const Point a = dog->points[0], b = rat->points[0];
    // Where p lies along a-b (0 at a, 1 at b) and how far off the line.
    auto along = [&](Point p) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        return ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    };
    if (const Feature* lion = c.city("Lionville")) {
        const double t = along(lion->points[0]);
        if (t < 0.25 || t > 0.75 || distance_to_segment(lion->points[0], a, b) > 6)
            c.fail("Lionville does not lie between Dogville and Rattown");
    }
    for (const char* other : {"Mule", "Apetown", "Birdland"})
        if (const Feature* f = c.city(other)) {
            const double t = along(f->points[0]);
            if (t > 0 && t < 1 && distance_to_segment(f->points[0], a, b) < 30)
                c.fail(std::string(other) + " also lies between Dogville and Rattown");
        }
}

// 18. Rat to Apetown: 100 km.
void rat_apetown(Checker& c) {
    const Feature* rat = c.city("Rat");
    const Feature* ape = c.city("Apetown");
    if (rat && ape) c.expect_km("Rat to Apetown", rat->points[0], ape->points[0], 100, 0.05);
}

// 19. A peninsula stands out plainly: a narrow strip of land with water on
// three sides, joined to the mainland on the fourth.
void peninsula(Checker& c) {
    const auto all = c.map().all(Kind::peninsula);
    if (all.empty()) return c.fail("the map has no peninsula");
    const Feature* mainland = c.map().all(Kind::mainland).front();
    for (const Feature* p : all) {
        std::vector<Point> base;
        for (const Point& q : p->points)
            if (inside_outline(q, mainland->points) || distance_to_line(q, mainland->points, true) < 1)
                base.push_back(q);
        if (base.empty()) {
            c.fail(p->name + " is not joined to the mainland");
            continue;
        }
        const Point root = centre(base);
        Point tip = root;
        for (const Point& q : p->points)
            if (distance(q, root) > distance(tip, root)) tip = q;
        const double length = distance(root, tip);
        const double ux = (tip.x - root.x) / length, uy = (tip.y - root.y) / length;
        double left = 0, right = 0;
        for (const Point& q : p->points) {
            const double side = (q.x - root.x) * -uy + (q.y - root.y) * ux;
            left = std::min(left, side);
            right = std::max(right, side);
        }
        const double width = right - left;
        if (length < 1.8 * width)
            c.fail(p->name + " is not narrow: " + text_of(length) + " px long and " + text_of(width) + " px wide");
        // Water beyond the tip and beside both flanks half way out; land
        // behind its root.
        const Point half{root.x + ux * length * 0.6, root.y + uy * length * 0.6};
        const double mid = (left + right) / 2;
        const Point probes[] = {{tip.x + ux * 4, tip.y + uy * 4},
                                {half.x - uy * (right + 4), half.y + ux * (right + 4)},
                                {half.x - uy * (left - 4), half.y + ux * (left - 4)}};
        for (const Point& probe : probes)
            if (c.on_land(probe))
                c.fail(p->name + " has land beside it at " + text_of(probe.x) + "," + text_of(probe.y));
        const Point behind{root.x - uy * mid - ux * 6, root.y + ux * mid - uy * 6};
        if (!c.on_land(behind)) c.fail(p->name + " has no land behind its root");
    }
}

// 20. The Crow River flows out of Bear Lake; Cow Lake and Oxbow Lake lie
// away from it.
void crow_source(Checker& c) {
    const Feature* crow = c.river("Crow River");
    const Feature* bear = c.get(Kind::lake, "Bear Lake");
    if (!crow || !bear) return;
    if (!inside_outline(crow->points.front(), bear->points)) c.fail("the Crow River does not flow out of Bear Lake");
    for (const char* other : {"Cow Lake", "Oxbow Lake"})
        if (const Feature* lake = c.get(Kind::lake, other)) {
            double nearest = 1e9;
            for (const Point& p : lake->points) nearest = std::min(nearest, distance_to_line(p, crow->points));
            if (nearest < 30) c.fail(std::string(other) + " lies by the Crow River");
        }
}

// 21. The Owl River empties into Dog Bay.
void owl_mouth(Checker& c) { mouth_in(c, "Owl River", "Dog Bay"); }

// clang-format off
const Check checks[question_total] = {
    capital,          longest_river,   railroad_town,   marsh_river,        fish_bay_city, oxville_rattown,
    birdland_to_rat,  north_to_south,  colt_city_island, owl_teal_sources,  cat_mouth,     oxville_to_rattown,
    dogville_highway, east_ocean,      cow_lake_direction, north_of_rat,    between_dogville_rattown,
    rat_apetown,      peninsula,       crow_source,     owl_mouth,
};
// clang-format on

}  // namespace

std::vector<std::string> check_question(int number, const MapSource& map) {
    if (number < 1 || number > question_total) return {"there is no question " + std::to_string(number)};
    Checker c(map);
    checks[number - 1](c);
    return c.problems;
}
