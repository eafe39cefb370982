// Reading the map source, one statement per line.
#include "map_source.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "input_file.hpp"
#include "platform/terminal_safe.hpp"

using zelmor::ErrorText;
using zelmor::terminal_safe;

namespace zelmap {

// Roles finish() looks for, in this order, so the first one missing is the one reported. One
// colour may carry several of them, so fewer than fourteen colours can serve the whole list.
const char* const required_roles[] = {"sea",  "land",    "coast",    "river", "mountain", "peak",  "marsh",
                                      "reed", "highway", "railroad", "city",  "capital",  "paper", "ink"};
// Taken from the array itself, so adding a role also extends the check in finish().
const int required_role_count = static_cast<int>(std::size(required_roles));

namespace {

// The pairs are read both ways: statement() turns a keyword into a kind, kind_word() turns a kind
// back into its word for messages. A kind without a row could not be written in a source and would
// show as "?".
struct KindWord {
    Kind kind;
    const char* word;
};
constexpr KindWord kind_words[] = {
    {Kind::mainland, "mainland"},   {Kind::island, "island"},   {Kind::peninsula, "peninsula"},
    {Kind::ocean, "ocean"},         {Kind::bay, "bay"},         {Kind::lake, "lake"},
    {Kind::mountains, "mountains"}, {Kind::marsh, "marsh"},     {Kind::river, "river"},
    {Kind::city, "city"},           {Kind::highway, "highway"}, {Kind::railroad, "railroad"},
};

// anchor() casts a word's position here straight to Anchor, so the order must stay that of the
// enumeration's values: "ne" stands at 5 and becomes the Anchor with value 5.
constexpr const char* anchor_words[] = {"c", "n", "s", "e", "w", "ne", "nw", "se", "sw"};

// The word after 'key'. The fault text in key() lists these words by hand, so a new row needs that
// text changed too.
struct KeyWord {
    KeySymbol symbol;
    const char* word;
};
constexpr KeyWord key_words[] = {
    {KeySymbol::capital, "capital"},     {KeySymbol::city, "city"},   {KeySymbol::highway, "highway"},
    {KeySymbol::railroad, "railroad"},   {KeySymbol::river, "river"}, {KeySymbol::lake, "lake"},
    {KeySymbol::mountains, "mountains"}, {KeySymbol::marsh, "marsh"},
};

// One token of a statement: a word or number, a quoted text, or the colon
// that starts the list of points.
struct Token {
    // The type keeps a quoted text apart from a bare word with the same letters: word() refuses
    // the one and text() the other.
    enum Type { word, text, colon } type = word;
    std::string value;
    // Kept per token because a statement may run over several lines, and a fault in a point should
    // name the line that point stands on.
    int line = 0;
};

// A fault in the source, thrown from wherever the reader finds it and
// caught in parse_map, which returns it as the tools' error text: it
// unwinds the reader's nested steps and never leaves this file. Its words
// quote the source as it stands; parse_map shows them through source_text,
// so every message quotes the source by that one rule (the reader's own
// words are printable ASCII without a backslash, which it leaves alone).
struct Fault {
    // Carries no file or line: parse_map puts both in front, taking the line from the reader at
    // the moment of the catch.
    std::string what;
};

// Splits one line into tokens; '#' outside a text starts a comment. A
// control character (but a tab, or the carriage return of a CRLF line end)
// is refused wherever it stands, so no message carries one. A carriage
// return before the line's end is named as the line end it is: a source
// whose lines end with it alone (as classic Mac OS wrote text) reads as one
// line, and every statement after a comment on it would vanish unseen.
std::vector<Token> tokenize(const std::string& line, int number) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\r' && i + 1 < line.size())
            throw Fault{"a carriage return (byte 0x0D) at column " + std::to_string(i + 1) +
                        " ends no line: lines end with LF or CRLF, not with a carriage return alone"};
        if ((c < 32 && c != '\t' && c != '\r') || c == 127) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            throw Fault{std::string("a control character (byte ") + code + ") at column " + std::to_string(i + 1)};
        }
    }
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == ':') {
            tokens.push_back({Token::colon, ":", number});
            ++i;
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) throw Fault{"a text in quotes has no closing quote"};
            const std::string value = line.substr(i + 1, end - i - 1);
            for (std::size_t j = 0; j < value.size(); ++j) {
                const auto t = static_cast<unsigned char>(value[j]);
                if (t < 32 || t > 126) {
                    char code[8];
                    std::snprintf(code, sizeof code, "0x%02X", t);
                    throw Fault{std::string("a text holds a character that is not printable ASCII (byte ") + code +
                                ") at column " + std::to_string(i + 2 + j)};
                }
            }
            tokens.push_back({Token::text, value, number});
            i = end + 1;
        } else {
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
                   line[end] != ':' && line[end] != '"' && line[end] != '#')
                ++end;
            tokens.push_back({Token::word, line.substr(i, end - i), number});
            i = end;
        }
    }
    return tokens;
}

// Reads a whole number in decimal, with an optional sign, in 64 bits on
// every processor (a long has 32 on some). One of more digits than that
// holds is read as the largest (or least) such number: it is a whole number
// all the same, and every range that the source's numbers must lie in is far
// inside it, so it is refused by its range, as the number it is.
bool whole_int(const std::string& s, std::int64_t& out) {
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;  // "+-5" is no number
    }
    const auto [ptr, ec] = std::from_chars(first, last, out);
    if (ptr != last || first == last) return false;
    if (ec == std::errc::result_out_of_range) {
        out = *first == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        return true;
    }
    return ec == std::errc();
}

int int_value(const std::string& s, const char* what, std::int64_t low, std::int64_t high) {
    std::int64_t v = 0;
    if (!whole_int(s, v)) throw Fault{std::string(what) + " must be a whole number, not '" + s + "'"};
    if (v < low || v > high)
        throw Fault{std::string(what) + " must lie between " + std::to_string(low) + " and " + std::to_string(high) +
                    ", not " + s};
    return static_cast<int>(v);
}

// The largest and the least number of kilometres a source may give, for
// the scale and the scale bar alike.
constexpr double most_km = 1e9;
constexpr double least_km = 1e-6;

// Stream output gives six significant digits without trailing zeros, so 0.5 shows as "0.5" where
// std::to_string would give "0.500000".
std::string number_text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A number of kilometres. One too large or too near 0 for a double
// (1e400, 4e-320: strtod says ERANGE) is a number all the same, and is
// refused by the range it lies outside.
double positive_value(const std::string& s, const char* what) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    const bool out_of_range = errno == ERANGE;
    if (s.empty() || *end != '\0' || std::isnan(v) || (std::isinf(v) && !out_of_range))
        throw Fault{std::string(what) + " must be a number, not '" + s + "'"};
    if (v < 0 || (v == 0 && !out_of_range) || (out_of_range && s[0] == '-' && std::fabs(v) <= 1))
        throw Fault{std::string(what) + " must be more than 0, not " + s};
    if (v > most_km) throw Fault{std::string(what) + " must be at most 1000000000, not " + s};
    if (v < least_km) throw Fault{std::string(what) + " must be at least 0.000001, not " + s};
    return v;
}

// The first character may not be a digit, and a comma is refused anywhere. That is what lets
// resolve_colour tell a role from a number and feature() tell a city's id from a point such as
// "10,20". The casts are needed because isalpha and isalnum are undefined for negative values.
bool is_identifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Reads statements one by one into the map.
class Reader {
public:
    // Holds a reference and fills the map as it goes, so the map must outlive the reader and is
    // left partly filled after a fault.
    explicit Reader(MapSource& map) : map_(map) {}

    // One statement: its tokens, from its first line and the indented lines
    // that continue it.
    void statement(const std::vector<Token>& all) {
        line_ = all.front().line;
        // Words and texts before the colon; points (or city ids) after it.
        std::vector<Token> head;
        std::vector<Token> tail;
        bool colon = false;
        for (const Token& t : all) {
            if (t.type == Token::colon) {
                line_ = t.line;
                if (colon) throw Fault{"a second ':' in one statement"};
                colon = true;
            } else if (colon) {
                line_ = t.line;
                if (t.type == Token::text) throw Fault{"a text in quotes after ':', where only points belong"};
                tail.push_back(t);
            } else {
                head.push_back(t);
            }
        }
        if (head.empty() || head[0].type != Token::word) throw Fault{"a statement must start with a keyword"};
        const std::string keyword = head[0].value;
        head.erase(head.begin());
        line_ = statement_line_ = all.front().line;
        head_ = head;
        tail_ = tail;
        colon_ = colon;

        read(keyword);
        // Counted once the statement's own limits (a river's, a marsh's)
        // have had their say, which name what is wrong more closely.
        points_ += tail_.size();
        line_ = statement_line_;
        if (points_ > static_cast<std::size_t>(map_limits.points))
            throw Fault{"this statement brings the map's points to " + std::to_string(points_) +
                        "; a map has at most " + std::to_string(map_limits.points) + " points in all"};
    }

    // The statement of this keyword, from head_ and tail_.
    void read(const std::string& keyword) {
        if (keyword == "size") return size();
        if (keyword == "scale") return scale();
        if (keyword == "colour") return colour();
        if (keyword == "label") return label();
        if (keyword == "title") return title();
        if (keyword == "scalebar") return scalebar();
        if (keyword == "north") return north();
        if (keyword == "legend") return legend();
        if (keyword == "key") return key();
        for (const KindWord& k : kind_words)
            if (keyword == k.word) return feature(k.kind);
        throw Fault{"unknown keyword '" + keyword + "'"};
    }

    // Checks made once the whole source has been read.
    void finish(int last_line) {
        line_ = last_line;
        if (map_.width == 0) throw Fault{"no 'size' statement: the picture's width and height are missing"};
        if (map_.km_per_pixel == 0) throw Fault{"no 'scale' statement: kilometres per pixel are missing"};
        for (int i = 0; i < 16; ++i)
            if (!seen_colour_[i]) throw Fault{"colour " + std::to_string(i) + " has no 'colour' statement"};
        std::sort(map_.colours.begin(), map_.colours.end(),
                  [](const Colour& a, const Colour& b) { return a.index < b.index; });
        for (int r = 0; r < required_role_count; ++r)
            if (map_.colour(required_roles[r]) < 0)
                throw Fault{std::string("no colour has the role '") + required_roles[r] + "'"};
        if (map_.all(Kind::mainland).size() != 1) throw Fault{"the map needs exactly one 'mainland'"};
        // Colours of labels may name roles defined after them, so they are
        // resolved here.
        for (std::size_t i = 0; i < map_.labels.size(); ++i) resolve_colours(map_.labels[i], label_colours_[i]);
        if (map_.title) resolve_colours(*map_.title, title_colours_);
        for (Feature& f : map_.features) {
            line_ = f.line;
            for (std::size_t i = 0; i < f.via.size(); ++i) {
                if (f.via[i].empty()) continue;
                const auto id = ids_.find(f.via[i]);
                const Feature* city = id == ids_.end() ? nullptr : &map_.features[id->second];
                if (!city)
                    throw Fault{kind_word(f.kind) + std::string(" '") + f.id + "' passes '" + f.via[i] +
                                "', which is no feature of the map"};
                if (city->kind != Kind::city)
                    throw Fault{kind_word(f.kind) + std::string(" '") + f.id + "' passes '" + f.via[i] +
                                "', which is a " + kind_word(city->kind) + ", not a city"};
                f.points[i] = city->points[0];
            }
        }
        for (const Label& l : map_.labels) {
            line_ = l.line;
            if (!ids_.count(l.feature)) throw Fault{"label names '" + l.feature + "', which is no feature of the map"};
        }
        if (!map_.keys.empty() && !map_.legend) {
            line_ = map_.keys.front().line;
            throw Fault{"'key' lines need a 'legend' statement that places the legend"};
        }
    }

private:
    MapSource& map_;
    int line_ = 0;
    int statement_line_ = 0;  // first line of the statement being read
    std::vector<Token> head_;
    std::vector<Token> tail_;
    bool colon_ = false;
    bool seen_colour_[16] = {};
    // What the source has given so far, against map_limits.
    std::size_t points_ = 0;
    std::size_t line_points_ = 0;
    std::size_t river_points_ = 0;
    std::size_t railroad_points_ = 0;
    std::size_t scattered_areas_ = 0;
    std::size_t scattered_points_ = 0;
    std::size_t role_words_ = 0;
    // The index in map_.features of each feature's id, so that an id is
    // found at once however many there are.
    std::unordered_map<std::string, std::size_t> ids_;
    using ColourNames = std::array<std::string, 4>;  // text, halo, box, frame
    // Entry i belongs to map_.labels[i], and finish() pairs them by index, so label() must add to
    // both lists.
    std::vector<ColourNames> label_colours_;         // one per label, in order
    ColourNames title_colours_;

public:
    int line() const { return line_; }
    // Called before a line is split, since the tokenizer's faults say only the column and rely on
    // this for the line.
    void at_line(int line) { line_ = line; }
    int head_line() const { return statement_line_; }

private:
    // The count leaves out the keyword and whatever follows the colon.
    void expect_head(std::size_t count, const char* form) {
        if (head_.size() != count) throw Fault{std::string("expected ") + form};
    }
    // Checks the bound as well as the type, so an argument left out becomes a fault and not a read
    // past the end.
    std::string word(std::size_t i, const char* what) {
        if (i >= head_.size() || head_[i].type != Token::word) throw Fault{std::string("expected ") + what};
        return head_[i].value;
    }
    std::string text(std::size_t i, const char* what) {
        if (i >= head_.size() || head_[i].type != Token::text)
            throw Fault{std::string("expected ") + what + " in quotes"};
        return head_[i].value;
    }

    Point point(const Token& t) {
        line_ = t.line;
        const std::string& s = t.value;
        const std::size_t comma = s.find(',');
        std::int64_t x = 0, y = 0;
        if (comma == std::string::npos || !whole_int(s.substr(0, comma), x) || !whole_int(s.substr(comma + 1), y))
            throw Fault{"'" + s + "' is not a point x,y of whole pixels"};
        if (map_.width == 0) throw Fault{"a point comes before the 'size' statement"};
        if (x < 0 || y < 0 || x >= map_.width || y >= map_.height)
            throw Fault{"point " + s + " lies outside the " + std::to_string(map_.width) + " x " +
                        std::to_string(map_.height) + " picture"};
        return {static_cast<double>(x), static_cast<double>(y)};
    }
    std::vector<Point> points(std::size_t at_least, const char* what) {
        if (!colon_) throw Fault{std::string(what) + " needs ':' and then its points"};
        std::vector<Point> out;
        for (const Token& t : tail_) out.push_back(point(t));
        line_ = head_line();
        if (out.size() < at_least)
            throw Fault{std::string(what) + " needs at least " + std::to_string(at_least) + " point" +
                        (at_least > 1 ? "s" : "") + ", not " + std::to_string(out.size())};
        return out;
    }
    Point one_point(const char* what) {
        std::vector<Point> p = points(1, what);
        if (p.size() != 1) throw Fault{std::string(what) + " takes exactly one point"};
        return p[0];
    }
    void no_points(const char* what) {
        if (colon_) throw Fault{std::string(what) + " takes no points"};
    }

    int resolve_colour(const std::string& name) {
        std::int64_t v = 0;
        if (whole_int(name, v)) {
            if (v < 0 || v > 15) throw Fault{"colour " + name + " must lie between 0 and 15"};
            return static_cast<int>(v);
        }
        const int c = map_.colour(name);
        if (c < 0) throw Fault{"no colour has the role '" + name + "'"};
        return c;
    }
    int resolve_optional(const std::string& name) { return name.empty() ? -1 : resolve_colour(name); }
    void resolve_colours(Label& l, const ColourNames& names) {
        line_ = l.line;
        l.colour = resolve_colour(names[0]);
        l.halo = resolve_optional(names[1]);
        l.fill = resolve_optional(names[2]);
        l.frame = resolve_optional(names[3]);
    }

    void size() {
        expect_head(2, "size WIDTH HEIGHT");
        no_points("size");
        if (map_.width != 0) throw Fault{"a second 'size' statement"};
        map_.width = int_value(head_[0].value, "the width", 1, 640);
        map_.height = int_value(head_[1].value, "the height", 1, 480);
    }

    void scale() {
        expect_head(1, "scale KM_PER_PIXEL");
        no_points("scale");
        if (map_.km_per_pixel != 0) throw Fault{"a second 'scale' statement"};
        map_.km_per_pixel = positive_value(head_[0].value, "kilometres per pixel");
    }

    void colour() {
        if (head_.size() < 3) throw Fault{"expected colour INDEX REGISTER ROLE..."};
        no_points("colour");
        Colour c;
        c.index = int_value(word(0, "a colour index"), "a colour index", 0, 15);
        c.reg = int_value(word(1, "a register value"), "a register value", 0, 63);
        if (seen_colour_[c.index]) throw Fault{"colour " + std::to_string(c.index) + " is defined twice"};
        for (std::size_t i = 2; i < head_.size(); ++i) {
            const std::string role = word(i, "a role word");
            if (!is_identifier(role)) throw Fault{"'" + role + "' is not a role word"};
            if (++role_words_ > static_cast<std::size_t>(map_limits.role_words))
                throw Fault{"the role word '" + role + "' is one too many: the colours have at most " +
                            std::to_string(map_limits.role_words) + " role words in all"};
            if (map_.colour(role) >= 0) throw Fault{"the role '" + role + "' belongs to two colours"};
            c.roles.push_back(role);
        }
        c.line = line_;
        seen_colour_[c.index] = true;
        map_.colours.push_back(c);
    }

    // Counts a feature's points against the limits of its kind, before any
    // of them is read.
    void count_points(Kind kind) {
        // "this river brings", "these mountains bring"
        const std::string subject =
            kind == Kind::mountains ? "these mountains bring" : std::string("this ") + kind_word(kind) + " brings";
        const std::size_t n = tail_.size();
        const auto limit = [&](std::size_t& sum, int most, const std::string& whose) {
            sum += n;
            if (sum > static_cast<std::size_t>(most))
                throw Fault{subject + " the points of " + whose + " to " + std::to_string(sum) +
                            "; they have at most " + std::to_string(most) + " in all"};
        };
        if (kind == Kind::river) limit(river_points_, map_limits.river_points, "the rivers");
        if (kind == Kind::railroad) limit(railroad_points_, map_limits.railroad_points, "the railroads");
        if (is_line(kind)) limit(line_points_, map_limits.line_points, "the rivers, highways and railroads");
        if (kind == Kind::mountains || kind == Kind::marsh) {
            if (++scattered_areas_ > static_cast<std::size_t>(map_limits.scattered_areas))
                throw Fault{"this is mountains or marsh number " + std::to_string(scattered_areas_) +
                            "; a map has at most " + std::to_string(map_limits.scattered_areas) +
                            " mountains and marshes"};
            limit(scattered_points_, map_limits.scattered_points, "the mountains and marshes");
        }
    }

    void feature(Kind kind) {
        const char* k = kind_word(kind);
        count_points(kind);
        Feature f;
        f.kind = kind;
        f.line = line_;
        f.id = word(0, (std::string(k) + " ID \"NAME\"").c_str());
        if (!is_identifier(f.id)) throw Fault{"'" + f.id + "' is not an id (letters, digits and '_')"};
        if (ids_.count(f.id)) throw Fault{"the id '" + f.id + "' is used twice"};
        f.name = text(1, "the name");
        if (f.name.empty()) throw Fault{"the name must not be empty"};
        std::size_t next = 2;
        if (kind == Kind::city && head_.size() > 2 && head_[2].type == Token::word && head_[2].value == "capital") {
            f.capital = true;
            next = 3;
        }
        if (head_.size() != next) throw Fault{"unexpected '" + head_[next].value + "' after the name"};
        if (kind == Kind::highway || kind == Kind::railroad) {
            if (!colon_) throw Fault{std::string(k) + " needs ':' and then its points or cities"};
            for (const Token& t : tail_) {
                if (is_identifier(t.value)) {
                    f.via.push_back(t.value);
                    f.points.push_back({});  // filled in once every city is known
                } else {
                    f.via.push_back("");
                    f.points.push_back(point(t));
                }
            }
            line_ = f.line;
            if (f.points.size() < 2) throw Fault{std::string(k) + " needs at least 2 points or cities"};
        } else if (kind == Kind::city) {
            f.points = {one_point("a city")};
        } else if (is_line(kind)) {
            f.points = points(2, k);
        } else {
            f.points = points(3, k);
        }
        ids_.emplace(f.id, map_.features.size());
        map_.features.push_back(f);
    }

    Anchor anchor(const std::string& s) {
        for (std::size_t i = 0; i < std::size(anchor_words); ++i)
            if (s == anchor_words[i]) return static_cast<Anchor>(i);
        throw Fault{"'" + s + "' is no anchor (c, n, s, e, w, ne, nw, se, sw)"};
    }

    // The text style shared by labels and the title, from head_[first] on:
    // "TEXT" FONT SIZE COLOUR ANCHOR [halo C] [box C] [frame C]. Gives the
    // names of its colours (text, halo, box, frame; empty when not given),
    // resolved once every colour is known.
    ColourNames text_style(Label& l, std::size_t first, const char* form) {
        // The five fixed entries are text, font, size, colour and anchor. The options after them
        // come in pairs, read by the loop below.
        if (head_.size() < first + 5) throw Fault{std::string("expected ") + form};
        l.text = text(first, "the text");
        if (l.text.empty()) throw Fault{"the text must not be empty"};
        l.font = int_value(word(first + 1, "a font"), "the font", 0, 2);
        if (l.font == 1) throw Fault{"the font must be 0 (bitmap) or 2 (stroked)"};
        l.size = int_value(word(first + 2, "a size"), "the size", 1, 10);
        ColourNames names;
        names[0] = word(first + 3, "a colour");
        l.anchor = anchor(word(first + 4, "an anchor"));
        for (std::size_t i = first + 5; i < head_.size(); i += 2) {
            const std::string option = word(i, "halo, box or frame");
            // Slot 0 holds the text colour, which no option sets, so 0 is free to mean an unknown
            // option.
            const int slot = option == "halo" ? 1 : option == "box" ? 2 : option == "frame" ? 3 : 0;
            if (slot == 0) throw Fault{"unknown label option '" + option + "' (halo, box or frame)"};
            // A word token has at least one letter, so a slot that is not empty was set by an
            // earlier option. An option without its colour is caught by word() on the next step.
            if (!names[slot].empty()) throw Fault{"'" + option + "' is given twice"};
            names[slot] = word(i + 1, "a colour after the option");
        }
        l.at = one_point("a label");
        l.line = line_;
        return names;
    }

    void label() {
        // The label is added first and filled in place. The reference stays good because nothing
        // else is added to the list before text_style returns.
        map_.labels.emplace_back();
        Label& l = map_.labels.back();
        l.feature = word(0, "label FEATURE \"TEXT\" FONT SIZE COLOUR ANCHOR");
        label_colours_.push_back(
            text_style(l, 1, "label FEATURE \"TEXT\" FONT SIZE COLOUR ANCHOR [halo C] [box C] [frame C]: POINT"));
    }

    void title() {
        if (map_.title) throw Fault{"a second 'title' statement"};
        Label t;
        title_colours_ = text_style(t, 0, "title \"TEXT\" FONT SIZE COLOUR ANCHOR [halo C] [box C] [frame C]: POINT");
        map_.title = t;
    }

    // FONT SIZE at head_[first], first + 1, for the texts of the map's furniture.
    std::pair<int, int> font_and_size(std::size_t first) {
        const int font = int_value(word(first, "a font"), "the font", 0, 2);
        if (font == 1) throw Fault{"the font must be 0 (bitmap) or 2 (stroked)"};
        return {font, int_value(word(first + 1, "a size"), "the size", 1, 10)};
    }

    void scalebar() {
        expect_head(5, "scalebar KM SEGMENT_KM NUMBER_KM FONT SIZE: POINT");
        if (map_.scale) throw Fault{"a second 'scalebar' statement"};
        ScaleBar s;
        s.km = positive_value(head_[0].value, "the bar's length in km");
        s.segment_km = positive_value(head_[1].value, "the segment length in km");
        s.number_km = positive_value(head_[2].value, "the distance between numbers in km");
        if (s.segment_km > s.km || s.number_km > s.km)
            throw Fault{"segments and numbers must not be longer than the bar"};
        // remainder() measures to the nearest multiple, so rounding errors stay near 0 on either
        // side: for 0.3 and 0.1 it gives about -3e-17, where fmod would give nearly 0.1. A 300 km
        // bar passes with segments of 50 km but not of 70, which leave 20 km.
        if (std::fabs(std::remainder(s.km, s.segment_km)) > 1e-9 || std::fabs(std::remainder(s.km, s.number_km)) > 1e-9)
            throw Fault{"the bar's length must be a whole number of segments and of number steps"};
        std::tie(s.font, s.size) = font_and_size(3);
        // Has to come before the divisions below, since km_per_pixel is 0 until 'scale' has been
        // read.
        if (map_.km_per_pixel == 0) throw Fault{"'scalebar' must come after 'scale'"};
        // A piece shorter than a pixel cannot be drawn, and this bounds the
        // pieces and numbers to the picture's width.
        if (const double px = s.segment_km / map_.km_per_pixel; px < 1)
            throw Fault{"a segment of the scale bar must be at least 1 pixel long on the map, not " + number_text(px)};
        if (const double px = s.number_km / map_.km_per_pixel; px < 1)
            throw Fault{"the step between the scale bar's numbers must be at least 1 pixel long on the map, not " +
                        number_text(px)};
        s.at = one_point("the scale bar");
        // At 2.5 km per pixel a 300 km bar is 120 pixels long. Started at x = 500 in a picture 640
        // wide it ends at 620 and fits; started at 520 it reaches 640 and is refused.
        if (s.at.x + s.km / map_.km_per_pixel >= map_.width)
            throw Fault{"the scale bar runs off the picture's right edge"};
        s.line = line_;
        map_.scale = s;
    }

    void north() {
        expect_head(2, "north FONT SIZE: POINT");
        if (map_.north) throw Fault{"a second 'north' statement"};
        NorthArrow n;
        std::tie(n.font, n.size) = font_and_size(0);
        n.at = one_point("the north arrow");
        n.line = line_;
        map_.north = n;
    }

    void legend() {
        expect_head(2, "legend FONT SIZE: POINT");
        if (map_.legend) throw Fault{"a second 'legend' statement"};
        Legend l;
        std::tie(l.font, l.size) = font_and_size(0);
        l.at = one_point("the legend");
        l.line = line_;
        map_.legend = l;
    }

    // Keys are kept in source order and may come before the 'legend' statement, as finish() checks
    // for it at the end.
    void key() {
        expect_head(2, "key SYMBOL \"TEXT\"");
        no_points("key");
        LegendKey k;
        const std::string s = word(0, "a symbol");
        bool found = false;
        for (const KeyWord& kw : key_words)
            if (s == kw.word) {
                k.symbol = kw.symbol;
                found = true;
            }
        if (!found)
            throw Fault{"'" + s +
                        "' is no legend symbol (capital, city, highway, railroad, river, lake, mountains, marsh)"};
        k.text = text(1, "the key's text");
        k.line = line_;
        map_.keys.push_back(k);
    }
};

// The name of the wide form a text was saved in, UTF-16 or UTF-32, from
// its byte-order mark or, without one, from the zero bytes beside its
// first character (a source opens with ASCII); nullptr for a text of
// single bytes. Read as single bytes such a text is a NUL in every line.
const char* wide_form(std::string_view text) {
    const auto starts = [&](std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; };
    using namespace std::string_view_literals;
    if (starts("\xFF\xFE\0\0"sv)) return "UTF-32 (little-endian, with a byte-order mark)";
    if (starts("\0\0\xFE\xFF"sv)) return "UTF-32 (big-endian, with a byte-order mark)";
    if (starts("\xFF\xFE"sv)) return "UTF-16 (little-endian, with a byte-order mark)";
    if (starts("\xFE\xFF"sv)) return "UTF-16 (big-endian, with a byte-order mark)";
    if (text.size() >= 4 && text[0] != 0 && text.substr(1, 3) == "\0\0\0"sv) return "UTF-32 (little-endian)";
    if (text.size() >= 4 && text.substr(0, 3) == "\0\0\0"sv && text[3] != 0) return "UTF-32 (big-endian)";
    if (text.size() >= 2 && text[0] != 0 && text[1] == 0) return "UTF-16 (little-endian)";
    if (text.size() >= 2 && text[0] == 0 && text[1] != 0) return "UTF-16 (big-endian)";
    return nullptr;
}

}  // namespace

std::string source_text(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // Doubling the backslash keeps the result unambiguous: the byte 0xE9 shows as \xE9, while
        // those four characters written in the source show as \\xE9.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7E) {
            out += byte;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out;
}

const char* kind_word(Kind kind) {
    for (const KindWord& k : kind_words)
        if (k.kind == kind) return k.word;
    return "?";
}

bool is_land(Kind kind) { return kind == Kind::mainland || kind == Kind::island || kind == Kind::peninsula; }
// feature() uses this to choose between a minimum of two points and of three.
bool is_line(Kind kind) { return kind == Kind::river || kind == Kind::highway || kind == Kind::railroad; }

// Gives null when nothing has the id. The pointer leads into the features vector, so it may not be
// kept across a later addition; finish() can use one because the list has stopped growing by then.
const Feature* MapSource::find(const std::string& id) const {
    for (const Feature& f : features)
        if (f.id == id) return &f;
    return nullptr;
}

Feature* MapSource::find(const std::string& id) {
    for (Feature& f : features)
        if (f.id == id) return &f;
    return nullptr;
}

// Names, unlike ids, are not checked for repeats: of two features with the same kind and name, the
// first in the source is found.
const Feature* MapSource::named(Kind kind, const std::string& name) const {
    for (const Feature& f : features)
        if (f.kind == kind && f.name == name) return &f;
    return nullptr;
}

// Returns the colour's own index, not its position in the list, so the answer is right even while
// the list is still in source order.
int MapSource::colour(const std::string& role) const {
    for (const Colour& c : colours)
        if (std::find(c.roles.begin(), c.roles.end(), role) != c.roles.end()) return c.index;
    return -1;
}

// Placed by index, so the order of the list does not matter. An index without a colour would stay
// 0, but after a successful parse all sixteen are filled. Register values are at most 63 and fit
// the byte.
std::array<std::uint8_t, 16> MapSource::registers() const {
    std::array<std::uint8_t, 16> out{};
    for (const Colour& c : colours) out[static_cast<std::size_t>(c.index)] = static_cast<std::uint8_t>(c.reg);
    return out;
}

std::vector<const Feature*> MapSource::all(Kind kind) const {
    std::vector<const Feature*> out;
    for (const Feature& f : features)
        if (f.kind == kind) out.push_back(&f);
    return out;
}

ErrorText parse_map(const std::string& text, const std::string& file, MapSource& map) {
    map = MapSource{};
    if (const char* form = wide_form(text))
        return file + ":1: the source is " + form + " text; a map source is ASCII: save it as ASCII or UTF-8";
    Reader reader(map);
    // A UTF-8 byte-order mark, which some editors write first in a text
    // file, is skipped, so the first line's columns count from the byte
    // after it. Anywhere else its bytes are read as any others.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    std::istringstream in(
        text.compare(0, byte_order_mark.size(), byte_order_mark) == 0 ? text.substr(byte_order_mark.size()) : text);
    std::string line;
    int number = 0;
    // A line that starts with a space or tab continues the statement
    // before it, so that long lists of points can be wrapped.
    std::vector<Token> statement;
    try {
        while (std::getline(in, line)) {
            ++number;
            reader.at_line(number);
            std::vector<Token> tokens = tokenize(line, number);
            if (tokens.empty()) continue;
            const bool continues = (line[0] == ' ' || line[0] == '\t') && !statement.empty();
            if (!continues) {
                if (!statement.empty()) reader.statement(statement);
                statement.clear();
            }
            statement.insert(statement.end(), tokens.begin(), tokens.end());
        }
        if (!statement.empty()) reader.statement(statement);
        reader.finish(std::max(number, 1));
    } catch (const Fault& fault) { return file + ":" + std::to_string(reader.line()) + ": " + source_text(fault.what); }
    return {};
}

ErrorText read_map_file(const std::string& path, MapSource& map) {
    InputFile file;
    if (ErrorText error = file.open(path); !error.empty()) return error;
    // The file's name stands in every message as outside text is shown.
    const std::string shown = terminal_safe(path);
    if (file.length() > longest_map_source)
        return shown + ": is " + std::to_string(file.length()) + " bytes long; a map source is at most " +
               std::to_string(longest_map_source) + " bytes";
    std::vector<std::uint8_t> bytes;
    if (ErrorText error = file.read_at(0, static_cast<std::size_t>(file.length()), bytes); !error.empty()) return error;
    return parse_map(std::string(bytes.begin(), bytes.end()), shown, map);
}

}  // namespace zelmap
