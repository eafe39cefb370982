// The map source: the text that describes the map of Zelmor Land (its
// land, waters, rivers, cities, roads and labels), read into plain data.
// The format is described at the top of assets/zelmor_land.map and in
// docs/map.md. Reading checks the form of every statement; what the map
// means (which city lies where) is left to its users.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_text.hpp"

namespace zelmap {

struct Point {
    double x = 0;
    double y = 0;
};

// What a feature of the map is.
enum class Kind {
    mainland,   // the land of Zelmor itself (exactly one)
    island,     // land apart from the mainland
    peninsula,  // land joined to the mainland, drawn like it
    ocean,      // a named stretch of open sea (the sea itself is everywhere land is not)
    bay,        // water drawn over the land's edge
    lake,       // water inside the land
    mountains,  // an area of peaks
    marsh,      // an area of reeds
    river,      // a line from its source to its mouth
    city,       // a point
    highway,    // a line through cities; its name is its number
    railroad,   // a line through cities
};

// The statement keyword of a kind ("mainland", "river", ...).
const char* kind_word(Kind kind);
// True for the kinds drawn as land (mainland, island, peninsula).
bool is_land(Kind kind);
// True for the kinds that are lines.
bool is_line(Kind kind);

struct Feature {
    Kind kind = Kind::city;
    std::string id;                // unique word naming it in the source
    std::string name;              // its name on the map ("Crow River", "30")
    std::vector<Point> points;     // outline, line (first point first) or the one point of a city
    std::vector<std::string> via;  // for highways and railroads: per point, the city it passes, or ""
    bool capital = false;          // cities only
    int line = 0;                  // source line, for messages
};

// Where a label's position lies on its box: the box's centre, one of its
// edges' middles or one of its corners.
enum class Anchor { c, n, s, e, w, ne, nw, se, sw };

struct Label {
    std::string feature;  // id of the feature it names
    std::string text;
    int font = 2;
    int size = 4;
    int colour = 0;
    Anchor anchor = Anchor::c;
    Point at;
    int halo = -1;   // colour of a one-pixel outline around the letters, or -1
    int fill = -1;   // colour of a filled box behind the text ("box C"), or -1
    int frame = -1;  // colour of a one-pixel frame around the box, or -1
    int line = 0;
};

// A symbol the legend explains.
enum class KeySymbol { capital, city, highway, railroad, river, lake, mountains, marsh };

struct LegendKey {
    KeySymbol symbol = KeySymbol::city;
    std::string text;
    int line = 0;
};

struct ScaleBar {
    double km = 0;          // whole length
    double segment_km = 0;  // length of each black or white piece
    double number_km = 0;   // a number is written every number_km
    int font = 2;           // of the numbers
    int size = 4;
    Point at;  // left end of the bar, its top edge
    int line = 0;
};

// The north arrow: the letter N above an arrow pointing up.
struct NorthArrow {
    int font = 2;  // of the letter
    int size = 6;
    Point at;  // top middle of the letter
    int line = 0;
};

// The legend's place and text style; its keys come in LegendKey lines.
struct Legend {
    int font = 2;
    int size = 4;
    Point at;  // top-left corner
    int line = 0;
};

// One palette entry: colour index, its EGA register value and the roles
// it paints ("sea", "land", ...), by which the renderer and labels name it.
struct Colour {
    int index = 0;
    int reg = 0;
    std::vector<std::string> roles;
    int line = 0;
};

struct MapSource {
    int width = 0;
    int height = 0;
    double km_per_pixel = 0;
    std::vector<Colour> colours;  // all 16, in index order
    std::vector<Feature> features;
    std::vector<Label> labels;
    std::optional<Label> title;  // its feature is empty
    std::optional<ScaleBar> scale;
    std::optional<NorthArrow> north;
    std::optional<Legend> legend;
    std::vector<LegendKey> keys;

    // The feature with this id, or nullptr.
    const Feature* find(const std::string& id) const;
    Feature* find(const std::string& id);
    // The first feature of the kind with this name, or nullptr.
    const Feature* named(Kind kind, const std::string& name) const;
    // Colour index of a role, or -1.
    int colour(const std::string& role) const;
    // The register values of the 16 colours.
    std::array<std::uint8_t, 16> registers() const;
    // All features of one kind, in source order.
    std::vector<const Feature*> all(Kind kind) const;
};

// The colour roles the renderer paints with; a source must name each.
extern const char* const required_roles[];
extern const int required_role_count;

// Bytes of the map source as a message quotes them: printable ASCII as it
// is but the backslash, shown as \\; every other byte as \xNN (in
// capitals), so a byte-order mark shows as \xEF\xBB\xBF and a no-break
// space as \xC2\xA0, never as nothing or as a space. The game's messages
// show outside text by terminal_safe, which keeps UTF-8 as it is so that a
// folder's UTF-8 name reads as it is; a map source is ASCII, so here every
// byte past ASCII is escaped too. Bytes below 0x80 come out as terminal_safe
// gives them.
std::string source_text(std::string_view bytes);

// Reads a map source into map. A UTF-8 byte-order mark that opens it is
// read as if it were not there. On a fault, returns
// "<file>:<line>: <what is wrong>" (file is only used in the message),
// what it quotes of the source shown by source_text.
zelmor::ErrorText parse_map(const std::string& text, const std::string& file, MapSource& map);

// The longest map source read, in bytes; a source is a few kilobytes.
constexpr long long longest_map_source = 1 << 20;

// What a source may hold, so that every source read is drawn in a moment:
// the drawing's work grows with these (each of a railroad's cross-ties
// looks at the river segments near it, each peak and reed at the lines,
// texts and markers near it). The map of Zelmor Land has 607 points, 67 of them in its lines (30
// in its rivers, 9 in its railroad), two areas of peaks or reeds of 60
// points, and 22 role words.
struct MapLimits {
    int points;            // every point after a ':' in all
    int line_points;       // the points of every river, highway and railroad together
    int river_points;      // the points of every river together
    int railroad_points;   // the points of every railroad together
    int scattered_areas;   // mountains and marshes
    int scattered_points;  // the points of every mountains and marsh together
    int role_words;        // the role words of all the colours
};
constexpr MapLimits map_limits{5000, 1000, 500, 100, 16, 1000, 64};

// Reads the file at path and parses it into map; the error also covers a
// file that cannot be read, one that is not a regular file, and one longer
// than longest_map_source.
zelmor::ErrorText read_map_file(const std::string& path, MapSource& map);

}  // namespace zelmap
