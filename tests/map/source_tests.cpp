// Reading map sources, and zelmap as the build runs it: what a source
// holds once read, every fault named with its file and line, the exit
// statuses, and the picture file that the game reads back as the preview.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "map_source.hpp"
#include "platform/png/png_image.hpp"
#include "support/run.hpp"

using zelmor::IndexedImage;
using zelmor::read_indexed_png;

using namespace zelmap;

namespace {

// A small map that reads well; the cases below break one line of it.
const std::string small_map =
    "# a small map\n"                                     // 1
    "size 80 64\n"                                        // 2
    "scale 2.5\n"                                         // 3
    "colour 0 0 ink city railroad\n"                      // 4
    "colour 1 43 sea\n"                                   // 5
    "colour 2 42 land\n"                                  // 6
    "colour 3 1 river\n"                                  // 7
    "colour 4 4 highway\n"                                // 8
    "colour 5 35 marsh\n"                                 // 9
    "colour 6 20 peak\n"                                  // 10
    "colour 7 7\tgrey\n"                                  // 11
    "colour 8 56 dark\n"                                  // 12
    "colour 9 14 mountain\n"                              // 13
    "colour 10 16 coast reed\n"                           // 14
    "colour 11 59 cyan\n"                                 // 15
    "colour 12 60 red\n"                                  // 16
    "colour 13 61 magenta\n"                              // 17
    "colour 14 62 capital\n"                              // 18
    "colour 15 63 paper\n"                                // 19
    "mainland home \"Home Land\": 5,5 50,5 50,40 5,40\n"  // 20
    "city big \"Big Town\" capital: 10,10\n"              // 21
    "city small \"Small\": 40,30   # a comment\n"         // 22
    "highway h1 \"1\": big 25,20 small\n"                 // 23
    "river r \"Long River\": 30,8 30,20 55,20\n"          // 24
    "label big \"Big Town\" 2 4 ink w halo 15: 14,10\n"   // 25
    "title \"HOME\" 0 1 capital n: 32,0\n"                // 26
    "legend 2 4: 2,30\n"                                  // 27
    "key capital \"Capital\"\n"                           // 28
    "scalebar 50 10 25 2 4: 30,44\n"                      // 29
    "north 2 6: 58,2\n";                                  // 30

// small_map with line number (1-based) replaced.
std::string with_line(int number, const std::string& replacement) {
    std::string out;
    std::size_t start = 0;
    // A number that no line has, such as 0 or 31, matches nothing here and gives back small_map
    // unchanged, so a case with a wrong number would test the good map.
    for (int line = 1; start < small_map.size(); ++line) {
        // The search finds a newline in every pass because small_map ends with one. Were its last
        // newline dropped, end would be npos and end + 1 would wrap round to 0, starting the copy
        // again from the top.
        const std::size_t end = small_map.find('\n', start);
        out += line == number ? replacement : small_map.substr(start, end - start);
        out += '\n';
        start = end + 1;
    }
    return out;
}

// Puts the text into the file byte for byte, replacing what was there, so that one test can use
// the same path for several sources. It returns nothing because googletest's ASSERT macros can
// only be used in a function that returns void.
void write(const std::string& path, const std::string& text) {
    // Binary mode keeps the platform from translating line ends, which matters because sources may
    // differ only in such bytes.
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves this helper alone and not the test that called it; it keeps the null
    // file from reaching fwrite below.
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

}  // namespace

// Reads the good map once and looks at one or more results of each kind of statement. The expected
// values are those written in small_map, so a change to one of its lines must be carried over here
// and to the other tests that count its lines or points.
TEST(MapSource, ReadsEveryStatementOfASmallMap) {
    MapSource read;
    // An empty string means that the source was read; otherwise the string is the message. The
    // ASSERT stops the test here, since the checks below would only repeat that one failure.
    ASSERT_EQ(parse_map(small_map, "small.map", read), "");
    const MapSource* map = &read;
    EXPECT_EQ(map->width, 80);
    EXPECT_EQ(map->height, 64);
    EXPECT_DOUBLE_EQ(map->km_per_pixel, 2.5);
    ASSERT_EQ(map->colours.size(), 16u);
    // Colour 1 is written as "colour 1 43 sea", so entry 1 of the registers holds 43: the list is
    // ordered by colour index.
    EXPECT_EQ(map->registers()[1], 43);
    // One colour can have several role words: "coast" and "reed" both belong to colour 10, and the
    // second word must be found as well as the first.
    EXPECT_EQ(map->colour("reed"), 10);
    // This line of small_map has a tab before the role word, so the check also shows that a tab
    // separates words just as a space does.
    EXPECT_EQ(map->colour("grey"), 7);

    const Feature* big = map->find("big");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->capital);
    EXPECT_EQ(big->name, "Big Town");
    EXPECT_FALSE(map->find("small")->capital);
    EXPECT_EQ(map->find("small")->line, 22);

    // A road's stops that name cities take those cities' points.
    const Feature* road = map->named(Kind::highway, "1");
    // The road is looked up by its kind and its written name "1", not by its id h1. The ASSERT
    // keeps a failed lookup from being dereferenced below.
    ASSERT_NE(road, nullptr);
    ASSERT_EQ(road->points.size(), 3u);
    // There is one entry in via for each point, and a stop given as plain coordinates has an empty
    // one. For "big 25,20 small" the points are 10,10 then 25,20 then 40,30, and only the middle
    // entry is empty.
    EXPECT_EQ(road->via, (std::vector<std::string>{"big", "", "small"}));
    EXPECT_DOUBLE_EQ(road->points[0].x, 10);
    EXPECT_DOUBLE_EQ(road->points[2].y, 30);
    EXPECT_EQ(map->find("r")->points.size(), 3u);

    ASSERT_EQ(map->labels.size(), 1u);
    const Label& l = map->labels[0];
    EXPECT_EQ(l.text, "Big Town");
    EXPECT_EQ(l.colour, 0);
    // The halo was written as the number 15, while the label's text colour was written as the role
    // word ink and came out as 0: either form ends as a colour index.
    EXPECT_EQ(l.halo, 15);
    EXPECT_EQ(l.fill, -1);
    EXPECT_EQ(l.anchor, Anchor::w);
    ASSERT_TRUE(map->title);
    // The word capital stands here for the colour with that role, which is 14. On a city statement
    // the same word marks the city as a capital instead.
    EXPECT_EQ(map->title->colour, 14);
    EXPECT_EQ(map->title->font, 0);
    ASSERT_TRUE(map->scale && map->north && map->legend);
    EXPECT_DOUBLE_EQ(map->scale->number_km, 25);
    ASSERT_EQ(map->keys.size(), 1u);
    EXPECT_EQ(map->keys[0].symbol, KeySymbol::capital);
}

struct BadSource {
    const char* what;
    int line;             // the line to replace, 0 to add one at the end
    const char* text;     // its new text
    int reported;         // the line the message must name
    // Some messages rest on arithmetic over several statements. A scale bar of 200 km at 2.5 km
    // per pixel is 80 pixels long, so from x = 2 it would reach 82 in a picture 80 wide, though
    // its own point lies inside.
    const char* message;  // a part of the message
};

// Googletest finds this function through the type's namespace and uses it to name the case in its
// output; without it the struct would be printed as raw bytes.
void PrintTo(const BadSource& c, std::ostream* out) { *out << c.what; }

// The fixture adds nothing of its own; it ties the list of cases below to the test body, which
// runs once for each of them.
class BadSources : public ::testing::TestWithParam<BadSource> {};

// Builds the broken source, reads it, and checks the message in two parts: its beginning must
// match exactly, while of the reason only the given part must appear.
TEST_P(BadSources, AreRefusedWithFileLineAndReason) {
    const BadSource& c = GetParam();
    const std::string text = c.line ? with_line(c.line, c.text) : small_map + c.text + "\n";
    MapSource map;
    const std::string error = parse_map(text, "bad.map", map);
    EXPECT_EQ(error.rfind("bad.map:" + std::to_string(c.reported) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    MapSource, BadSources,
    ::testing::Values(
        BadSource{"unknown keyword", 21, "town big \"Big\": 10,10", 21, "unknown keyword 'town'"},
        BadSource{"unclosed text", 21, "city big \"Big: 10,10", 21, "no closing quote"},
        BadSource{"point outside", 22, "city small \"Small\": 80,30", 22, "outside the 80 x 64 picture"},
        BadSource{"negative point", 22, "city small \"Small\": -1,30", 22, "outside"},
        BadSource{"point not whole", 22, "city small \"Small\": 4.5,30", 22, "not a point"},
        BadSource{"point without comma", 22, "city small \"Small\": 40", 22, "not a point"},
        BadSource{"city with two points", 22, "city small \"Small\": 40,30 41,30", 22, "exactly one point"},
        BadSource{"area of two points", 20, "mainland home \"Home Land\": 5,5 50,5", 20, "at least 3 points"},
        BadSource{"river of one point", 24, "river r \"R\": 30,8", 24, "at least 2 points"},
        BadSource{"points missing", 24, "river r \"R\"", 24, "needs ':'"},
        BadSource{"id used twice", 22, "city big \"Small\": 40,30", 22, "used twice"},
        BadSource{"empty name", 22, "city small \"\": 40,30", 22, "must not be empty"},
        BadSource{"a second colon", 22, "city small \"Small\": 40,30 : 1,1", 22, "second ':'"},
        BadSource{"road to no city", 23, "highway h1 \"1\": big 25,20 nowhere", 23, "'nowhere', which is no feature"},
        BadSource{"road to a river", 23, "highway h1 \"1\": big 25,20 r", 23, "not a city"},
        BadSource{"road of one stop", 23, "highway h1 \"1\": big", 23, "at least 2 points or cities"},
        BadSource{"colour twice", 5, "colour 0 43 sea", 5, "defined twice"},
        BadSource{"register too big", 5, "colour 1 64 sea", 5, "between 0 and 63"},
        BadSource{"index too big", 5, "colour 16 43 sea", 5, "between 0 and 15"},
        BadSource{"colour missing", 17, "# no magenta", 30, "colour 13 has no 'colour' statement"},
        BadSource{"role missing", 5, "colour 1 43 water", 30, "no colour has the role 'sea'"},
        BadSource{"role twice", 5, "colour 1 43 sea land", 6, "the role 'land' belongs to two colours"},
        BadSource{"size missing", 2, "", 20, "before the 'size' statement"},
        BadSource{"size too big", 2, "size 641 48", 2, "between 1 and 640"},
        BadSource{"scale zero", 3, "scale 0", 3, "more than 0"},
        BadSource{"scale not a number", 3, "scale two", 3, "must be a number"},
        BadSource{"scale too near 0 for a double", 3, "scale 4e-320", 3,
                  "kilometres per pixel must be at least 0.000001, not 4e-320"},
        BadSource{"scale too large for a double", 3, "scale 1e400", 3,
                  "kilometres per pixel must be at most 1000000000, not 1e400"},
        BadSource{"scale negative and too near 0 for a double", 3, "scale -4e-320", 3,
                  "must be more than 0, not -4e-320"},
        BadSource{"scale of no number", 3, "scale inf", 3, "must be a number, not 'inf'"},
        BadSource{"width of 20 digits", 2, "size 99999999999999999999 64", 2,
                  "the width must lie between 1 and 640, not 99999999999999999999"},
        // Past 32 bits but inside 64: the same message where a long has 32 bits (armhf).
        BadSource{"width past 32 bits", 2, "size 3000000000 64", 2,
                  "the width must lie between 1 and 640, not 3000000000"},
        BadSource{"point past 32 bits", 22, "city small \"Small\": 4294967296,5", 22,
                  "point 4294967296,5 lies outside the 80 x 64 picture"},
        BadSource{"colour past 32 bits", 25, "label big \"Big Town\" 2 4 2147483648 w: 14,10", 25,
                  "colour 2147483648 must lie between 0 and 15"},
        BadSource{"point of two signs", 22, "city small \"Small\": 40,+-3", 22, "'40,+-3' is not a point"},
        BadSource{"point of 20 digits", 22, "city small \"Small\": 40,-99999999999999999999", 22,
                  "point 40,-99999999999999999999 lies outside the 80 x 64 picture"},
        BadSource{"label colour of 20 digits", 25, "label big \"Big Town\" 2 4 18446744073709551616 w: 14,10", 25,
                  "colour 18446744073709551616 must lie between 0 and 15"},
        BadSource{"a carriage return inside a line", 22, "city small \"Small\": 40,30\rcity x \"X\": 1,1", 22,
                  "a carriage return (byte 0x0D) at column 26 ends no line: lines end with LF or CRLF, "
                  "not with a carriage return alone"},
        BadSource{"unknown label colour", 25, "label big \"Big Town\" 2 4 purple w: 14,10", 25,
                  "no colour has the role 'purple'"},
        BadSource{"label colour out of range", 25, "label big \"Big Town\" 2 4 16 w: 14,10", 25, "between 0 and 15"},
        BadSource{"label of nothing", 25, "label nothing \"Big Town\" 2 4 ink w: 14,10", 25,
                  "'nothing', which is no feature"},
        BadSource{"font 1", 25, "label big \"Big Town\" 1 4 ink w: 14,10", 25, "font must be 0"},
        BadSource{"size 11", 25, "label big \"Big Town\" 2 11 ink w: 14,10", 25, "between 1 and 10"},
        BadSource{"no anchor", 25, "label big \"Big Town\" 2 4 ink up: 14,10", 25, "no anchor"},
        BadSource{"unknown option", 25, "label big \"Big Town\" 2 4 ink w glow 15: 14,10", 25, "unknown label option"},
        BadSource{"option without colour", 25, "label big \"Big Town\" 2 4 ink w halo: 14,10", 25, "a colour after"},
        BadSource{"text not ASCII", 25, "label big \"Big T\xc3\xb6wn\" 2 4 ink w: 14,10", 25, "printable ASCII"},
        BadSource{"a second title", 0, "title \"AGAIN\" 0 1 ink n: 32,0", 31, "a second 'title'"},
        BadSource{"unknown legend symbol", 28, "key forest \"Forest\"", 28, "no legend symbol"},
        BadSource{"keys without a legend", 27, "", 28, "need a 'legend' statement"},
        BadSource{"scale bar off the edge", 29, "scalebar 200 10 50 2 4: 2,44", 29,
                  "runs off the picture's right edge"},
        BadSource{"scale bar of broken steps", 29, "scalebar 50 15 25 2 4: 2,44", 29, "whole number of segments"},
        BadSource{"no mainland", 20, "island home \"Home Land\": 5,5 50,5 50,40 5,40", 30, "exactly one 'mainland'"}),
    [](const ::testing::TestParamInfo<BadSource>& info) {
        // Googletest accepts only letters, digits and underscores in the name of a case, so the
        // other characters become underscores: "size 11" turns into "size_11". Two descriptions
        // that differ only in punctuation or spaces would get the same name, which googletest
        // refuses.
        std::string name;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The source is ASCII: a byte of it that is not printable ASCII, quoted in
// a message, is shown as \xNN (a backslash as \\), never as it is; a text
// names the column of such a byte. A UTF-8 byte-order mark that opens the
// source is read as if it were not there, also in the columns of its first
// line; one anywhere else is a fault like any other byte.
TEST(MapSource, BytesThatAreNotPrintableAsciiAreShownEscaped) {
    // The three bytes that encode U+FEFF in UTF-8. They stand before a whole source in some cases
    // and before or on a single line in others, since only the very first place in the source is
    // excused.
    const std::string bom = "\xEF\xBB\xBF";
    // clang-format off
    const struct {
        const char* what;
        // A hex escape in C++ takes in every hex digit that follows it, so a literal must be split
        // where the next letter is one of a to f: the byte 0xBC before "cke" would otherwise
        // swallow the c.
        std::string text;
        // A doubled backslash here is a single one in the message, so the escapes are expected as
        // visible text of four characters, not as the bytes themselves. For the id sm\all, the
        // message has two backslashes in a row.
        const char* message;  // the whole message; empty when the source reads well
    } cases[] = {
        {"a byte-order mark opening the source", bom + small_map, ""},
        {"a byte-order mark, then a control character on line 1",
         bom + with_line(1, "#\x01"), "bad.map:1: a control character (byte 0x01) at column 2"},
        {"a byte-order mark, then a text not ASCII on line 1",
         bom + with_line(1, "key city \"Br\xC3\xBC" "cke\""),
         "bad.map:1: a text holds a character that is not printable ASCII (byte 0xC3) at column 13"},
        {"a second byte-order mark", bom + bom + small_map,
         "bad.map:1: unknown keyword '\\xEF\\xBB\\xBF'"},
        {"a byte-order mark opening line 2", with_line(2, bom + "size 80 64"),
         "bad.map:2: unknown keyword '\\xEF\\xBB\\xBFsize'"},
        {"a byte-order mark alone on a line", with_line(22, bom),
         "bad.map:22: unknown keyword '\\xEF\\xBB\\xBF'"},
        {"a no-break space after a keyword", with_line(22, "city\xC2\xA0small \"Small\": 40,30"),
         "bad.map:22: unknown keyword 'city\\xC2\\xA0small'"},
        {"a no-break space after an id", with_line(22, "city small\xC2\xA0 \"Small\": 40,30"),
         "bad.map:22: 'small\\xC2\\xA0' is not an id (letters, digits and '_')"},
        {"a no-break space after a point", with_line(22, "city small \"Small\": 40,30\xC2\xA0"),
         "bad.map:22: '40,30\\xC2\\xA0' is not a point x,y of whole pixels"},
        {"a Latin-1 byte in a role word", with_line(9, "colour 5 35 m\xE4rsh"),
         "bad.map:9: 'm\\xE4rsh' is not a role word"},
        {"a backslash in an id", with_line(22, "city sm\\all \"Small\": 40,30"),
         "bad.map:22: 'sm\\\\all' is not an id (letters, digits and '_')"},
        {"UTF-8 in a text", with_line(25, "label big \"Big T\xC3\xB6wn\" 2 4 ink w: 14,10"),
         "bad.map:25: a text holds a character that is not printable ASCII (byte 0xC3) at column 17"},
        {"a tab in a text", with_line(25, "label big \"Big\tTown\" 2 4 ink w: 14,10"),
         "bad.map:25: a text holds a character that is not printable ASCII (byte 0x09) at column 15"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new map for each case keeps anything read from an earlier source out of the next one.
        MapSource map;
        // The whole message is compared, including the column. In the text "Big T" followed by the
        // byte 0xC3, the quote is at column 11 and the T at 16, so the byte is at 17: columns
        // count bytes from 1.
        EXPECT_EQ(parse_map(c.text, "bad.map", map), c.message) << c.what;
    }
}

// A source saved in a form that is not single bytes of ASCII lines is
// named by that form, at its first line, not by the first of its bytes
// that breaks a rule.
TEST(MapSource, ASourceOfAnotherTextFormIsNamedByIt) {
    // Turns small_map into UTF-16 or UTF-32 by giving each character a unit of 2 or 4 bytes, after
    // the given mark. This simple widening is right only while small_map is pure ASCII, where each
    // character's code fits in one byte.
    const auto wide = [](const std::string& bom, int width, bool big_endian) {
        std::string out = bom;
        for (const char c : small_map) {
            // The unit starts as zero bytes and only one of them is then set. For the opening '#',
            // 0x23, two bytes give 23 00 in little-endian order and 00 23 in big-endian.
            std::string unit(static_cast<std::size_t>(width), '\0');
            unit[big_endian ? unit.size() - 1 : 0] = c;
            out += unit;
        }
        return out;
    };
    // With every newline replaced, the source is one long line. Its first carriage return comes
    // after the 13 characters of "# a small map", which is why column 14 is expected.
    std::string carriage_returns = small_map;
    std::replace(carriage_returns.begin(), carriage_returns.end(), '\n', '\r');
    std::string crlf;
    // Both branches are made strings, because the two sides of the conditional need a common type.
    // CRLF is an accepted line end, so this source must read as well as the original.
    for (const char c : small_map) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string ascii_only = "; a map source is ASCII: save it as ASCII or UTF-8";
    // clang-format off
    const struct {
        const char* what;
        // The little-endian UTF-32 mark contains zero bytes, so it is built with an explicit
        // length of 4; without that the string would end after FF FE. Those two bytes are also the
        // whole UTF-16 mark, so this case holds only if the reader tells the two forms apart.
        std::string text;
        std::string message;  // empty when the source reads well
    } cases[] = {
        {"lines that end with CRLF", crlf, ""},
        {"lines that end with a carriage return alone", carriage_returns,
         "bad.map:1: a carriage return (byte 0x0D) at column 14 ends no line: lines end with LF or CRLF, "
         "not with a carriage return alone"},
        {"UTF-16, little-endian, with its mark", wide("\xFF\xFE", 2, false),
         "bad.map:1: the source is UTF-16 (little-endian, with a byte-order mark) text" + ascii_only},
        {"UTF-16, big-endian, with its mark", wide("\xFE\xFF", 2, true),
         "bad.map:1: the source is UTF-16 (big-endian, with a byte-order mark) text" + ascii_only},
        {"UTF-16, little-endian", wide("", 2, false), "bad.map:1: the source is UTF-16 (little-endian) text" + ascii_only},
        {"UTF-16, big-endian", wide("", 2, true), "bad.map:1: the source is UTF-16 (big-endian) text" + ascii_only},
        {"UTF-32, little-endian, with its mark", wide(std::string("\xFF\xFE\0\0", 4), 4, false),
         "bad.map:1: the source is UTF-32 (little-endian, with a byte-order mark) text" + ascii_only},
        {"UTF-32, big-endian", wide("", 4, true), "bad.map:1: the source is UTF-32 (big-endian) text" + ascii_only},
    };
    // clang-format on
    for (const auto& c : cases) {
        MapSource map;
        EXPECT_EQ(parse_map(c.text, "bad.map", map), c.message) << c.what;
    }
}

// n points inside small_map's 80 x 64 picture, on one line after ": ".
std::string some_points(int n) {
    // The coordinates cycle through 5 to 74 across and 5 to 54 down, which stays inside the
    // picture for any n. The pairs repeat after 350 points, so the longer lists contain the same
    // point more than once, and that must be accepted.
    std::string out = ":";
    for (int i = 0; i < n; ++i) out += " " + std::to_string(5 + i % 70) + "," + std::to_string(5 + i % 50);
    return out;
}

// What a source may hold is bounded, so that every source read is drawn in
// a moment: a source at each limit reads well, one point (or area, or role
// word) more is refused at the statement that passes it, naming the limit.
// small_map has 17 points, 6 of them in its lines (3 in its river) and 19
// role words.
TEST(MapSource, EachLimitTakesASourceAtItAndRefusesOneMore) {
    // The loop puts the first 16 areas in one string and the 17th alone in the other, in turn
    // marsh and mountains so that both kinds count towards the one limit. The 17th has the even
    // index 16 and is a marsh.
    std::string sixteen_areas, seventeen_areas;
    for (int i = 0; i < 17; ++i) {
        (i < 16 ? sixteen_areas : seventeen_areas) +=
            std::string(i % 2 ? "mountains" : "marsh") + " k" + std::to_string(i) + " \"K\"" + some_points(3) + "\n";
    }
    seventeen_areas = sixteen_areas + seventeen_areas;
    // Gives colour 7 exactly n role words: grey and then extra1 up to extra followed by n - 1. It
    // replaces a line that had one of the map's 19 words, so 18 remain elsewhere: 46 makes 64 in
    // all, and 47 makes 65.
    const auto roles = [](int n) {
        std::string out = "colour 7 7 grey";
        for (int i = 1; i < n; ++i) out += " extra" + std::to_string(i);
        return out;
    };
    // clang-format off
    const struct {
        const char* what;
        // The numbers allow for what small_map already has: 3 river points and 497 make 500, 6
        // line points and 994 make 1000, and 17 points in all and 4983 make 5000. A point added to
        // small_map shifts these sums and must be taken off here.
        std::string text;
        std::string message;  // empty when the source reads well
    } cases[] = {
        {"rivers of 500 points", small_map + "river r2 \"R2\"" + some_points(497) + "\n", ""},
        {"rivers of 501 points", small_map + "river r2 \"R2\"" + some_points(498) + "\n",
         "bad.map:31: this river brings the points of the rivers to 501; they have at most 500 in all"},
        {"a railroad of 100 points", small_map + "railroad t \"T\"" + some_points(100) + "\n", ""},
        {"railroads of 101 points", small_map + "railroad t \"T\"" + some_points(60) + "\nrailroad u \"U\"" +
         some_points(41) + "\n",
         "bad.map:32: this railroad brings the points of the railroads to 101; they have at most 100 in all"},
        {"lines of 1000 points", small_map + "highway h2 \"2\"" + some_points(994) + "\n", ""},
        {"lines of 1001 points", small_map + "highway h2 \"2\"" + some_points(995) + "\n",
         "bad.map:31: this highway brings the points of the rivers, highways and railroads to 1001; they have at "
         "most 1000 in all"},
        {"16 mountains and marshes", small_map + sixteen_areas, ""},
        {"17 mountains and marshes", small_map + seventeen_areas,
         "bad.map:47: this is mountains or marsh number 17; a map has at most 16 mountains and marshes"},
        {"mountains of 1000 points", small_map + "mountains k \"K\"" + some_points(1000) + "\n", ""},
        {"mountains and a marsh of 1001 points", small_map + "mountains k \"K\"" + some_points(900) +
         "\nmarsh l \"L\"" + some_points(101) + "\n",
         "bad.map:32: this marsh brings the points of the mountains and marshes to 1001; they have at most 1000 "
         "in all"},
        {"5000 points", small_map + "island i \"I\"" + some_points(4983) + "\n", ""},
        {"5001 points", small_map + "island i \"I\"" + some_points(4984) + "\n",
         "bad.map:31: this statement brings the map's points to 5001; a map has at most 5000 points in all"},
        {"64 role words", with_line(11, roles(46)), ""},
        {"65 role words", with_line(11, roles(47)),
         "bad.map:19: the role word 'paper' is one too many: the colours have at most 64 role words in all"},
    };
    // clang-format on
    for (const auto& c : cases) {
        MapSource map;
        EXPECT_EQ(parse_map(c.text, "bad.map", map), c.message) << c.what;
    }
}

// A line that begins with spaces or a tab belongs to the statement above it, and an indented
// comment between two such lines does not end it.
TEST(MapSource, AStatementContinuesOnIndentedLines) {
    MapSource read;
    ASSERT_EQ(parse_map(with_line(24, "river r \"Long River\":\n    30,8 30,20\n\t# a comment between\n\t55,20"),
                        "wrapped.map", read),
              "");
    const MapSource* wrapped = &read;
    const Feature* r = wrapped->find("r");
    ASSERT_EQ(r->points.size(), 3u);
    EXPECT_DOUBLE_EQ(r->points[2].x, 55);
    // The feature keeps the line on which its statement begins, not that of its last point.
    EXPECT_EQ(r->line, 24);
    // A bad point is named at its own line, a fault of the whole statement
    // at the statement's first line.
    EXPECT_EQ(parse_map(with_line(24, "river r \"Long River\":\n    30,8 30,20\n    90,20"), "wrapped.map", read),
              "wrapped.map:26: point 90,20 lies outside the 80 x 64 picture");
    EXPECT_EQ(parse_map(with_line(24, "river r \"Long River\":\n    30,8"), "wrapped.map", read),
              "wrapped.map:24: river needs at least 2 points, not 1");
}

// With nothing to read, the message still names a line, 1, and speaks of the size first although
// the colours and the mainland are missing too.
TEST(MapSource, AnEmptySourceNamesWhatIsMissing) {
    MapSource map;
    EXPECT_EQ(parse_map("", "empty.map", map),
              "empty.map:1: no 'size' statement: the picture's width and height are missing");
}

// When the file cannot be opened there is no line to name, so the message has the path and the
// system's reason without the usual file and line prefix.
TEST(MapSource, AnUnreadableFileIsNamed) {
    MapSource map;
    EXPECT_EQ(read_map_file("/nonexistent/zelmor.map", map),
              "cannot open /nonexistent/zelmor.map: No such file or directory");
}

// zelmap from the command line.
class Zelmap : public ::testing::Test {
protected:
    // Googletest makes a new fixture object for each test, so each one sets up its own folder. It
    // must be declared before dir, because members are initialised in the order of declaration and
    // dir is taken from it.
    const ScratchFolder scratch{"zelmap"};
    const std::string dir = scratch.path();
    // Runs the built program with the given arguments, putting its path first as argument 0, and
    // hands back its exit status and what it wrote to standard output and standard error.
    RunResult zelmap(const std::vector<std::string>& args) {
        std::vector<std::string> argv{ZELMAP};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv);
    }
};

// The program takes two or three arguments. None, one and four are refused, and so is an unknown
// option even when the count is right.
TEST_F(Zelmap, WrongUsageGivesTheUsageAndStatus2) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"only.map"}, {"a.map", "b.bgi", "c.png", "d"}, {"--bogus", "b.bgi"}}) {
        const RunResult r = zelmap(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("usage: zelmap SOURCE OUT.bgi [PREVIEW.png]"), std::string::npos) << r.err;
    }
    // Help that was asked for is no error: the usage goes to standard output with status 0,
    // whereas wrong usage sends it to standard error with status 2.
    const RunResult help = zelmap({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zelmap"), std::string::npos);
}

// A name refused as no file name is shown as every message shows outside
// text: control characters as \xNN, never sent to the terminal.
TEST_F(Zelmap, ANameRefusedIsShownWithControlCharactersEscaped) {
    // The name has the right number of arguments beside it and is refused for its leading dash. It
    // holds an escape character, which begins a terminal colour code, and a backslash.
    const RunResult r = zelmap({"-x\x1b[31m\\", "b.bgi"});
    EXPECT_EQ(r.status, 2);
    // Only the first line is compared, so what follows it on standard error is left open. The
    // escape character must come out as the four visible characters \x1B, and the one backslash as
    // two.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "zelmap: '-x\\x1B[31m\\\\' is no file name");
}

TEST_F(Zelmap, ABadSourceGivesItsLineAndStatus1AndWritesNothing) {
    write(dir + "/bad.map", with_line(22, "city small \"Small\": 99,30"));
    const RunResult r = zelmap({dir + "/bad.map", dir + "/out.bgi", dir + "/out.png"});
    EXPECT_EQ(r.status, 1);
    // The whole of standard error is compared, so the program must add just its own name in front
    // of the reader's message and a newline behind it.
    EXPECT_EQ(r.err, "zelmap: " + dir + "/bad.map:22: point 99,30 lies outside the 80 x 64 picture\n");
    struct stat st;
    // A result other than 0 from stat means that the file is not there. The folder exists and
    // could take the file, so its absence shows that the fault stopped the run before the picture
    // was written.
    EXPECT_NE(stat((dir + "/out.bgi").c_str(), &st), 0);

    const RunResult missing = zelmap({dir + "/none.map", dir + "/out.bgi"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zelmap: cannot open " + dir + "/none.map: No such file or directory\n");
}

TEST_F(Zelmap, ATextOrFurnitureOffThePictureIsABadSource) {
    // In these cases the given point lies inside the picture, but what is drawn from it does not
    // fit: the north arrow at 70,40 is within 80 x 64 and still runs over the edge. The expected
    // texts begin at the colon before the line number; the path is added below.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {with_line(25, "label big \"Big Town\" 2 4 ink w halo 15: 60,10"),
         ":25: the label \"Big Town\" runs off the picture"},
        {with_line(26, "title \"HOME\" 0 1 capital s: 32,3"), ":26: the title \"HOME\" runs off the picture"},
        {with_line(26, "title \"HO\\ME\" 0 1 capital s: 32,3"), ":26: the title \"HO\\\\ME\" runs off the picture"},
        {with_line(27, "legend 2 4: 50,50"), ":27: the legend runs off the picture"},
        {with_line(29, "scalebar 50 10 25 2 4: 2,52"), ":29: the scale bar runs off the picture"},
        {with_line(30, "north 2 6: 70,40"), ":30: the north arrow runs off the picture"},
    };
    for (const auto& [text, message] : cases) {
        // The same file is overwritten in each round, so a run sees only the source of its own
        // case.
        write(dir + "/off.map", text);
        const RunResult r = zelmap({dir + "/off.map", dir + "/out.bgi"});
        EXPECT_EQ(r.status, 1) << message;
        EXPECT_EQ(r.err, "zelmap: " + dir + "/off.map" + message + "\n");
    }
    // The unchanged map must pass through the same program, which shows that each refusal above
    // comes from the one replaced line.
    write(dir + "/small.map", small_map);
    const RunResult fits = zelmap({dir + "/small.map", dir + "/out.bgi"});
    EXPECT_EQ(fits.status, 0) << fits.err;
}

// What zelmap writes of its source on standard error holds no byte that is
// not printable ASCII; a source that opens with a byte-order mark is drawn.
TEST_F(Zelmap, ShowsTheSourceEscapedAndSkipsAByteOrderMark) {
    // The two bytes of the no-break space go into the file as they are; they must come back on
    // standard error only as the text \xC2\xA0.
    write(dir + "/nbsp.map", with_line(22, "city\xC2\xA0small \"Small\": 40,30"));
    const RunResult bad = zelmap({dir + "/nbsp.map", dir + "/out.bgi"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "zelmap: " + dir + "/nbsp.map:22: unknown keyword 'city\\xC2\\xA0small'\n");
    write(dir + "/bom.map", "\xEF\xBB\xBF" + small_map);
    const RunResult good = zelmap({dir + "/bom.map", dir + "/out.bgi"});
    EXPECT_EQ(good.status, 0) << good.err;
    // Skipping the mark is silent: status 0 alone would still allow a warning here.
    EXPECT_EQ(good.err, "");
}

TEST_F(Zelmap, AnUnwritableOutputGivesStatus1) {
    write(dir + "/small.map", small_map);
    // The source is good, so the only thing that can fail is the output, whose folder does not
    // exist. The status is 1, as for a bad source; 2 is kept for wrong usage.
    const RunResult r = zelmap({dir + "/small.map", dir + "/no/such/folder/out.bgi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zelmap: cannot write " + dir + "/no/such/folder/out.bgi: No such file or directory\n");
    // Here the picture file can be written and only the preview cannot, which must still fail the
    // run. The check looks just for the preview's name and leaves the rest of the wording open.
    const RunResult png = zelmap({dir + "/small.map", dir + "/out.bgi", dir + "/no/such/out.png"});
    EXPECT_EQ(png.status, 1);
    EXPECT_NE(png.err.find("out.png"), std::string::npos) << png.err;
}

// Draws the game's real map, then turns the picture file back into a PNG with the zelpic program
// and compares that with the preview written by zelmap. The two images come by different routes,
// so a fault in writing or reading the picture file shows up as differing pixels.
TEST_F(Zelmap, ThePictureFileShowsExactlyThePreview) {
    const std::string source = std::string(ZELMOR_SOURCE_DIR) + "/assets/zelmor_land.map";
    const RunResult r = zelmap({source, dir + "/zelpic.bgi", dir + "/preview.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    IndexedImage preview, shown;
    ASSERT_EQ(read_indexed_png(dir + "/preview.png", preview), "");
    EXPECT_EQ(preview.width, 640);
    EXPECT_EQ(preview.height, 388);
    // The colours the game's own texts use keep their standard values.
    ASSERT_EQ(preview.palette.size(), 16u);
    // Palette entries are written as 0xRRGGBB: 0x55FFFF is cyan, with red at 0x55 and green and
    // blue full. These five are pinned because a map with other values here would change the look
    // of the game's texts.
    EXPECT_EQ(preview.palette[0], 0x000000u);
    EXPECT_EQ(preview.palette[11], 0x55FFFFu);
    EXPECT_EQ(preview.palette[12], 0xFF5555u);
    EXPECT_EQ(preview.palette[14], 0xFFFF55u);
    EXPECT_EQ(preview.palette[15], 0xFFFFFFu);

    // The game's reader, through zelpic, draws the file as the preview.
    const RunResult info = run_program({ZELPIC, "info", dir + "/zelpic.bgi"});
    EXPECT_EQ(info.status, 0) << info.out << info.err;
    const RunResult back = run_program({ZELPIC, "topng", dir + "/zelpic.bgi", dir + "/shown.png"});
    ASSERT_EQ(back.status, 0) << back.err;
    // The ASSERTs from here on guard the loops below: an image that was not read, is not 640 wide
    // or has fewer than 388 rows would be indexed past its end.
    ASSERT_EQ(read_indexed_png(dir + "/shown.png", shown), "");
    ASSERT_EQ(shown.width, 640);
    // The picture read back may be taller than the preview; only its top 388 rows are compared.
    ASSERT_GE(shown.height, 388);
    // Differences are counted and reported once, because a check for each of the 248,320 pixels
    // could flood the output when something is wrong.
    int differing = 0;
    for (int y = 0; y < 388; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t a = preview.pixels[static_cast<std::size_t>(y * 640 + x)];
            // Each image is indexed by its own row length. Pixels are stored row after row, so x =
            // 5 in row 2 is entry 1285 at a width of 640.
            const std::uint8_t b = shown.pixels[static_cast<std::size_t>(y * shown.width + x)];
            // The colours are compared, not the palette indices, so the two files may order their
            // palettes differently as long as each pixel looks the same.
            if (preview.palette[a] != shown.palette[b]) ++differing;
        }
    EXPECT_EQ(differing, 0);
}
