// The tools given what a hostile user might: a device, a FIFO or a folder
// for a file, a sparse file of 2 GiB, PNGs that claim 16384 x 16384 pixels
// or more than 16384 on a side, map numbers that would draw billions of
// pieces, map lines of millions of crossings, a NUL or UTF-16 in a map
// source, option values with spaces, an output named as the tool's own
// input, file names with escape sequences or bytes that are not UTF-8. Each
// gets a clear message and the tool's status; the runs that could take
// memory without bound run under an
// address-space limit, with a generous time-out that catches a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/png/png_image.hpp"
#include "support/run.hpp"

using zelmor::IndexedImage;
using zelmor::write_indexed_png;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMOR_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELMOR_SANITIZED 1
#endif

namespace {

// Room enough for any tool's honest work, far less than 2 GiB or than the
// 268 MB of a 16384 x 16384 picture.
constexpr long limit_mb = 256;

std::string folder;

std::string at(const std::string& name) { return folder + "/" + name; }

// The suite's files are made once, before its first test, where a failed
// assertion would have GoogleTest skip every test of the suite without a
// word: a file that cannot be made throws, and each test fails with why.
struct CannotMake : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) throw CannotMake("cannot write " + path);
}

// A PNG chunk: length, type, data and its CRC.
void put_chunk(std::string& png, const char* type, const std::string& data) {
    const auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    };
    be32(static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    be32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An indexed PNG whose header claims width x height pixels, followed by a
// few bytes of image data only: a reader that decodes rows before it looks
// at the size has taken the memory for all of them first.
std::string png_claiming(std::uint32_t width, std::uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>((v >> shift) & 0xFF);
    ihdr += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, no filter, no interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "PLTE", std::string(3, '\0'));
    put_chunk(png, "IDAT", std::string("\x78\x01", 2));
    put_chunk(png, "IEND", "");
    return png;
}

// Sizes of PNGs over the screen, some past the reader's own limit of 16384
// on a side (as far as a PNG's header can give), each claimed by a file of
// a few bytes of image data.
constexpr std::pair<std::uint32_t, std::uint32_t> oversized_sides[] = {
    {641, 1}, {1, 481}, {16385, 1}, {1, 16385}, {20000, 10}, {2147483647, 2147483647}};

std::string sides_name(std::uint32_t width, std::uint32_t height) {
    return "over-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
}

// A map source that reads well but for the line given.
std::string map_with(const std::string& scale_line, const std::string& scalebar_line) {
    std::string map = "size 640 388\n" + scale_line + "\n";
    map += "colour 0 0 sea land coast river mountain peak marsh reed highway railroad city capital paper ink\n";
    for (int i = 1; i < 16; ++i)
        map += "colour " + std::to_string(i) + " " + std::to_string(i) + " c" + std::to_string(i) + "\n";
    map += "mainland m \"Main\": 100,100 300,100 300,300\n";
    map += scalebar_line + "\n";  // line 20
    return map;
}

// File names that a terminal would take for something else, or show as
// garbage, beside how every message of the tools shows them: by the one
// rule of outside text, control characters, the marks that set the text's
// direction and bytes that are not well-formed UTF-8 as \xNN, the
// backslash doubled, other UTF-8 as it is.
struct OddName {
    std::string raw;
    std::string shown;
};
// clang-format off
const OddName odd_names[] = {
    {"\x1b[31mred\x1b[0m",                      "\\x1B[31mred\\x1B[0m"},
    {"tab\there",                               "tab\\x09here"},
    {"caf\xe9",                                 "caf\\xE9"},            // Latin-1, no UTF-8
    {"\x9b" "2J",                               "\\x9B2J"},             // a C1 control in one byte
    {"\xc2\x9b" "2J",                           "\\xC2\\x9B2J"},        // the same in UTF-8
    {"over\xc0\xaflong",                        "over\\xC0\\xAFlong"},  // "/" in two bytes
    {"cut\xe2\x82",                             "cut\\xE2\\x82"},       // a character cut short
    {"sur\xed\xa0\x80",                         "sur\\xED\\xA0\\x80"},  // a surrogate, no character
    {"past\xf4\x90\x80\x80",                     "past\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
    {"back\\slash",                             "back\\\\slash"},
    {"gnp.\xe2\x80\xae" "bgi",                   "gnp.\\xE2\\x80\\xAE" "bgi"},  // U+202E turns what follows around
    {"a\xe2\x81\xa6" "b\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c",
     "a\\xE2\\x81\\xA6" "b\\xE2\\x81\\xA9\\xE2\\x80\\x8F\\xD8\\x9C"},  // an isolate and its end, RLM, ALM
    {"thin\xe2\x80\xaf" "space",                "thin\xe2\x80\xaf" "space"},  // U+202F, next to the marks, is none
    {"zo\xc3\xab \xe2\x86\x92 \xf0\x9f\x97\xba", "zo\xc3\xab \xe2\x86\x92 \xf0\x9f\x97\xba"},  // UTF-8 of 2, 3 and 4 bytes
};
// clang-format on

class HostileInput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = make_temp_dir("hostile");
        try {
            make_files();
        } catch (const std::exception& e) { fixture_error = e.what(); }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { ASSERT_EQ(fixture_error, "") << "the suite's files could not be made"; }

private:
    static inline std::string fixture_error;

    static void make_files() {
        const auto must = [](bool done, const std::string& what) {
            if (!done) throw CannotMake(what + ": " + std::strerror(errno));
        };
        // 2 GiB of zeros that take no disk: as a picture, a 1 x 1 picture at
        // byte 0 whose file goes on long after it. Its size does not fit a
        // 32-bit off_t: without large-file support this fails as the tools do.
        const int sparse = open(at("sparse.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        must(sparse >= 0, "cannot make " + at("sparse.bin"));
        constexpr long long two_gib = 2LL << 30;
        if (static_cast<long long>(static_cast<off_t>(two_gib)) != two_gib)
            throw CannotMake("off_t has " + std::to_string(sizeof(off_t) * 8) +
                             " bits, too few for a file of 2 GiB: the build has no large-file support");
        must(ftruncate(sparse, static_cast<off_t>(two_gib)) == 0, "cannot make a sparse file of 2 GiB");
        close(sparse);
        write_text(at("huge.png"), png_claiming(16384, 16384));
        for (const auto& [width, height] : oversized_sides)
            write_text(at(sides_name(width, height)), png_claiming(width, height));
        // The header of a wide PNG with its CRC broken: no size is taken from it.
        std::string broken = png_claiming(20000, 10);
        broken[29] = static_cast<char>(broken[29] ^ 0x01);
        write_text(at("broken-header.png"), broken);
        // A width past the 2^31 - 1 that a PNG may give.
        write_text(at("past-31-bits.png"), png_claiming(0x80000000u, 1));
        write_text(at("small.png"), png_claiming(4, 4));
        write_text(at("cut.png"), png_claiming(4, 4).substr(0, 20));
        write_text(at("far_scale.map"), map_with("scale 1000000", "scalebar 500000000 50 100 2 4: 20,360"));
        write_text(at("fine_segments.map"), map_with("scale 1", "scalebar 500 0.000002 100 2 4: 20,360"));
        write_text(at("nul.map"), std::string("size 640 388\nsca\0le 2\n", 23));
        // A river and a railroad of 30000 points each zig-zagging across
        // the map, crossing each other some 30000 x 30000 times (437 KB).
        std::string zigzags = map_with("scale 2", "scalebar 100 50 100 2 4: 20,360");
        for (const char* line : {"river r \"R\":", "railroad t \"T\":"}) {
            zigzags += line;
            for (int i = 0; i < 30000; ++i)
                zigzags += " " + std::to_string((i + (line[0] == 'r' && line[1] == 'a')) % 2 ? 620 : 20) + "," +
                           std::to_string(20 + i * 348 / 29999);
            zigzags += "\n";
        }
        write_text(at("zigzags.map"), zigzags);
        // What a text editor writes when told to save as "Unicode".
        std::string utf16 = "\xFF\xFE";
        for (const char c : map_with("scale 2", "scalebar 100 50 100 2 4: 20,360")) utf16 += std::string{c, '\0'};
        write_text(at("utf16.map"), utf16);
        must(mkfifo(at("fifo").c_str(), 0644) == 0, "cannot make the FIFO " + at("fifo"));
        std::filesystem::create_directory(at("folder"));
        write_text(at("keep.map"), map_with("scale 2", "scalebar 100 50 100 2 4: 20,360"));
        write_text(at("keep.png"), png_claiming(4, 4));
        std::filesystem::copy_file(STRIPES_PICTURE, at("keep.bgi"));
        std::filesystem::create_symlink(at("keep.bgi"), at("link.bgi"));
        // A picture that grows to five strips, for frompng's note on its output.
        IndexedImage grows{640, 250, std::vector<std::uint8_t>(640 * 250, 1), {0, 0xFFFFFF}};
        if (const std::string error = write_indexed_png(at("grows.png"), grows); !error.empty())
            throw CannotMake(error);
        for (const OddName& name : odd_names) {
            const std::string p = at(name.raw);
            std::filesystem::copy_file(STRIPES_PICTURE, p + ".bgi");
            write_text(p + "-short.bgi", std::string(10, '\0'));
            write_text(p + ".png", png_claiming(4, 4));
            write_text(p + "-cut.png", png_claiming(4, 4).substr(0, 20));
            write_text(p + "-wide.png", png_claiming(641, 1));
            write_text(p + ".map", "size 640 388\nbogus 1\n");
            // Line 21: a label whose text runs past the picture's right edge.
            write_text(p + "-outside.map",
                       map_with("scale 2", "scalebar 100 50 100 2 4: 20,360") + "label m \"Main\" 2 5 c1 w: 630,200\n");
        }
    }
};

// One run of a tool and what it must answer.
struct HostileRun {
    const char* name;
    std::function<std::vector<std::string>()> argv;
    int status;
    std::function<std::string()> first_error_line;  // exactly, or empty for none
    const char* output_holds = "";                  // a text the standard output holds
};

void PrintTo(const HostileRun& r, std::ostream* out) { *out << r.name; }

class ToolsUnderAMemoryLimit : public HostileInput, public testing::WithParamInterface<HostileRun> {};

TEST_P(ToolsUnderAMemoryLimit, AnswerWithinIt) {
#ifdef ZELMOR_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#endif
    const HostileRun& r = GetParam();
    const RunResult result = run_program_limited(r.argv(), limit_mb);
    EXPECT_EQ(result.status, r.status) << result.err;
    const std::string wanted = r.first_error_line();
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), wanted) << result.err;
    EXPECT_NE(result.out.find(r.output_holds), std::string::npos) << result.out;
}

std::vector<std::string> zelpic(std::vector<std::string> args) {
    args.insert(args.begin(), ZELPIC);
    return args;
}
std::vector<std::string> zelmap(std::vector<std::string> args) {
    args.insert(args.begin(), ZELMAP);
    return args;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolsUnderAMemoryLimit,
    testing::Values(
        HostileRun{"ZelpicInfoOfDevZero", [] { return zelpic({"info", "/dev/zero"}); }, 1,
                   [] { return std::string("zelpic: /dev/zero: is not a regular file"); }},
        HostileRun{"ZelpicTopngOfDevZero", [] { return zelpic({"topng", "/dev/zero", at("zero.png")}); }, 1,
                   [] { return std::string("zelpic: /dev/zero: is not a regular file"); }},
        HostileRun{"ZelpicInfoOfAFifo", [] { return zelpic({"info", at("fifo")}); }, 1,
                   [] { return "zelpic: " + at("fifo") + ": is not a regular file"; }},
        HostileRun{"ZelpicInfoOfTwoGigabytes", [] { return zelpic({"info", at("sparse.bin")}); }, 0,
                   [] { return std::string(); }, "data area ends at byte 9; 2147483638 bytes after it are not read"},
        HostileRun{"ZelpicTopngOfTwoGigabytes", [] { return zelpic({"topng", at("sparse.bin"), at("sparse.png")}); }, 0,
                   [] { return std::string(); }},
        HostileRun{"ZelpicFrompngOfAHugePng", [] { return zelpic({"frompng", at("huge.png"), at("huge.bgi")}); }, 1,
                   [] {
                       return "zelpic: " + at("huge.png") +
                              " is 16384 x 16384 pixels; a picture is at most 640 x 480, the screen";
                   }},
        HostileRun{"ZelpicFrompngOfAPngWithABrokenHeader",
                   [] { return zelpic({"frompng", at("broken-header.png"), at("broken.bgi")}); }, 1,
                   [] { return "zelpic: " + at("broken-header.png") + ": damaged or cut-short PNG file (IHDR: CRC error)"; }},
        HostileRun{"ZelpicFrompngOfAWidthPast31Bits",
                   [] { return zelpic({"frompng", at("past-31-bits.png"), at("past.bgi")}); }, 1,
                   [] {
                       return "zelpic: " + at("past-31-bits.png") +
                              ": damaged or cut-short PNG file (PNG unsigned integer out of range)";
                   }},
        HostileRun{"ZelpicFrompngOfDevZero", [] { return zelpic({"frompng", "/dev/zero", at("zero.bgi")}); }, 1,
                   [] { return std::string("zelpic: /dev/zero: is not a regular file"); }},
        HostileRun{"ZelpicFrompngOfAFifo", [] { return zelpic({"frompng", at("fifo"), at("fifo.bgi")}); }, 1,
                   [] { return "zelpic: " + at("fifo") + ": is not a regular file"; }},
        HostileRun{"ZelmapOfDevZero", [] { return zelmap({"/dev/zero", at("z.bgi")}); }, 1,
                   [] { return std::string("zelmap: /dev/zero: is not a regular file"); }},
        HostileRun{"ZelmapOfTwoGigabytes", [] { return zelmap({at("sparse.bin"), at("s.bgi")}); }, 1,
                   [] {
                       return "zelmap: " + at("sparse.bin") +
                              ": is 2147483648 bytes long; a map source is at most 1048576 bytes";
                   }},
        HostileRun{"ZelmapOfAScaleBarOfBillionsOfKilometres", [] { return zelmap({at("far_scale.map"), at("f.bgi")}); },
                   1,
                   [] {
                       return "zelmap: " + at("far_scale.map") +
                              ":20: a segment of the scale bar must be at least 1 pixel long on the map, not 5e-05";
                   }},
        HostileRun{"ZelmapOfARiverAndARailroadOf30000PointsEach",
                   [] { return zelmap({at("zigzags.map"), at("zz.bgi")}); }, 1,
                   [] {
                       return "zelmap: " + at("zigzags.map") +
                              ":21: this river brings the points of the rivers to 30000; they have at most 500 in all";
                   }},
        HostileRun{"ZelmapOfBillionsOfSegments", [] { return zelmap({at("fine_segments.map"), at("g.bgi")}); }, 1,
                   [] {
                       return "zelmap: " + at("fine_segments.map") +
                              ":20: a segment of the scale bar must be at least 1 pixel long on the map, not 2e-06";
                   }}),
    [](const testing::TestParamInfo<HostileRun>& info) { return std::string(info.param.name); });
// clang-format on

// A PNG over the screen, of any size a PNG can have, is measured from its
// header: never called damaged for passing the reader's own limit on a side.
class OversizedPngs : public HostileInput,
                      public testing::WithParamInterface<std::pair<std::uint32_t, std::uint32_t>> {};

TEST_P(OversizedPngs, AreRefusedByTheirSize) {
#ifdef ZELMOR_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#endif
    const auto [width, height] = GetParam();
    const std::string png = at(sides_name(width, height));
    const RunResult result = run_program_limited({ZELPIC, "frompng", png, at("over.bgi")}, limit_mb);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "zelpic: " + png + " is " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels; a picture is at most 640 x 480, the screen\n");
    EXPECT_FALSE(std::filesystem::exists(at("over.bgi")));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OversizedPngs, testing::ValuesIn(oversized_sides),
                         [](const testing::TestParamInfo<std::pair<std::uint32_t, std::uint32_t>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Small faults: each run, its status and its one message.
struct SmallFault {
    const char* name;
    std::function<std::vector<std::string>()> argv;
    int status;
    std::function<std::string()> message;
};

void PrintTo(const SmallFault& f, std::ostream* out) { *out << f.name; }

class ToolsSaySo : public HostileInput, public testing::WithParamInterface<SmallFault> {};

TEST_P(ToolsSaySo, InOneLine) {
    const SmallFault& f = GetParam();
    const RunResult result = run_program(f.argv(), folder);
    EXPECT_EQ(result.status, f.status) << result.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), f.message()) << result.err;
    EXPECT_EQ(result.out, "");
}

std::vector<std::string> replay(std::vector<std::string> args) {
    args.insert(args.begin(), ZELMOR_REPLAY);
    return args;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolsSaySo,
    testing::Values(
        SmallFault{"ZelpicInfoOfAPng", [] { return zelpic({"info", at("small.png")}); }, 1,
                   [] {
                       return "zelpic: " + at("small.png") +
                              ": is a PNG file, not a picture file (zelpic frompng makes one from it)";
                   }},
        SmallFault{"ZelpicTopngOfAPng", [] { return zelpic({"topng", at("small.png"), at("again.png")}); }, 1,
                   [] {
                       return "zelpic: " + at("small.png") +
                              ": is a PNG file, not a picture file (zelpic frompng makes one from it)";
                   }},
        SmallFault{"ZelpicFrompngOfACutPng", [] { return zelpic({"frompng", at("cut.png"), at("cut.bgi")}); }, 1,
                   [] { return "zelpic: " + at("cut.png") + ": damaged or cut-short PNG file (Read Error)"; }},
        SmallFault{"ZelmapOfAFolder", [] { return zelmap({at("folder"), at("d.bgi")}); }, 1,
                   [] { return "zelmap: " + at("folder") + ": is not a regular file"; }},
        SmallFault{"ZelmapOfANulInTheSource", [] { return zelmap({at("nul.map"), at("n.bgi")}); }, 1,
                   [] { return "zelmap: " + at("nul.map") + ":2: a control character (byte 0x00) at column 4"; }},
        SmallFault{"ZelmapOfAUtf16Source", [] { return zelmap({at("utf16.map"), at("u.bgi")}); }, 1,
                   [] {
                       return "zelmap: " + at("utf16.map") +
                              ":1: the source is UTF-16 (little-endian, with a byte-order mark) text; a map source is "
                              "ASCII: save it as ASCII or UTF-8";
                   }},
        SmallFault{"ReplayFailAllocWithASpace", [] { return replay({"--fail-alloc", " 5", "xx"}); }, 64,
                   [] { return std::string("zelmor-replay: --fail-alloc needs a whole number from 1 up, not ' 5'"); }},
        SmallFault{"ReplayFailAllocWithAPlus", [] { return replay({"--fail-alloc", "+5", "xx"}); }, 64,
                   [] { return std::string("zelmor-replay: --fail-alloc needs a whole number from 1 up, not '+5'"); }},
        SmallFault{"ReplayShotsWithNoFolder", [] { return replay({"--shots", "", "xx"}); }, 64,
                   [] { return std::string("zelmor-replay: --shots needs a folder name"); }}),
    [](const testing::TestParamInfo<SmallFault>& info) { return std::string(info.param.name); });
// clang-format on

// An output that names an input of the same run (by its own name or through
// a link) is refused before anything is written: the input stays as it was.
struct OutputOverInput {
    const char* name;
    std::function<std::vector<std::string>()> argv;
    int status;
    std::function<std::string()> message;
    const char* kept;  // the input that must come out unchanged
};

void PrintTo(const OutputOverInput& o, std::ostream* out) { *out << o.name; }

class ToolsKeepTheirInput : public HostileInput, public testing::WithParamInterface<OutputOverInput> {};

TEST_P(ToolsKeepTheirInput, RefusingTheOutput) {
    const OutputOverInput& o = GetParam();
    const std::string before = read_file(at(o.kept));
    ASSERT_FALSE(before.empty());
    const RunResult result = run_program(o.argv(), folder);
    EXPECT_EQ(result.status, o.status) << result.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), o.message()) << result.err;
    EXPECT_TRUE(read_file(at(o.kept)) == before) << o.kept << " was written over";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolsKeepTheirInput,
    testing::Values(
        OutputOverInput{"ZelmapPictureOverItsSource", [] { return zelmap({at("keep.map"), at("keep.map")}); }, 2,
                        [] { return "zelmap: " + at("keep.map") + " is SOURCE itself: name another file for OUT.bgi"; },
                        "keep.map"},
        OutputOverInput{"ZelmapPreviewOverItsSource",
                        [] { return zelmap({at("keep.map"), at("new.bgi"), at("keep.map")}); }, 2,
                        [] { return "zelmap: " + at("keep.map") + " is SOURCE itself: name another file for PREVIEW.png"; },
                        "keep.map"},
        OutputOverInput{"ZelmapPreviewOverItsPicture",
                        [] { return zelmap({at("keep.map"), at("keep.bgi"), at("link.bgi")}); }, 2,
                        [] { return "zelmap: " + at("link.bgi") + " is OUT.bgi itself: name another file for PREVIEW.png"; },
                        "keep.bgi"},
        OutputOverInput{"ZelpicTopngOverItsPicture", [] { return zelpic({"topng", at("keep.bgi"), at("keep.bgi")}); }, 2,
                        [] { return "zelpic: " + at("keep.bgi") + " is FILE itself: name another file for OUT.png"; },
                        "keep.bgi"},
        OutputOverInput{"ZelpicTopngOverALinkToItsPicture",
                        [] { return zelpic({"topng", at("keep.bgi"), at("link.bgi")}); }, 2,
                        [] { return "zelpic: " + at("link.bgi") + " is FILE itself: name another file for OUT.png"; },
                        "keep.bgi"},
        OutputOverInput{"ZelpicFrompngOverItsPng", [] { return zelpic({"frompng", at("keep.png"), at("keep.png")}); }, 2,
                        [] { return "zelpic: " + at("keep.png") + " is IN.png itself: name another file for OUT.bgi"; },
                        "keep.png"}),
    [](const testing::TestParamInfo<OutputOverInput>& info) { return std::string(info.param.name); });
// clang-format on

// Every message that names a file, and what zelpic info prints of it,
// shows the name by that rule, as the quoted bytes of a map source are
// shown. Each run, given the odd name's path without its ending, and the
// start of the line it must print, given the shown path.
struct NamedFileRun {
    const char* name;
    std::function<std::vector<std::string>(const std::string& path)> argv;
    int status;
    bool on_standard_output;  // the line is the first of standard output, not of standard error
    std::function<std::string(const std::string& shown)> line_start;
};

void PrintTo(const NamedFileRun& r, std::ostream* out) { *out << r.name; }

class FileNamesInMessages : public HostileInput, public testing::WithParamInterface<NamedFileRun> {};

TEST_P(FileNamesInMessages, AreShownByTheRuleOfOutsideText) {
    const NamedFileRun& r = GetParam();
    for (const OddName& name : odd_names) {
        SCOPED_TRACE("name '" + name.shown + "'");
        const RunResult result = run_program(r.argv(at(name.raw)), folder);
        EXPECT_EQ(result.status, r.status) << result.err;
        const std::string& text = r.on_standard_output ? result.out : result.err;
        const std::string line = text.substr(0, text.find('\n'));
        const std::string start = r.line_start(at(name.shown));
        EXPECT_EQ(line.substr(0, start.size()), start) << text;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Tools, FileNamesInMessages,
    testing::Values(
        NamedFileRun{"ZelpicInfoOfAFile", [](const std::string& p) { return zelpic({"info", p + "-short.bgi"}); }, 1, true,
                     [](const std::string& s) { return s + "-short.bgi: 10 bytes"; }},
        NamedFileRun{"ZelpicInfoOfAMissingFile", [](const std::string& p) { return zelpic({"info", p + "-none.bgi"}); },
                     1, false, [](const std::string& s) { return "zelpic: cannot open " + s + "-none.bgi: No such file or directory"; }},
        NamedFileRun{"ZelpicInfoOfAPng", [](const std::string& p) { return zelpic({"info", p + ".png"}); }, 1, false,
                     [](const std::string& s) {
                         return "zelpic: " + s + ".png: is a PNG file, not a picture file (zelpic frompng makes one from it)";
                     }},
        NamedFileRun{"ZelpicTopngOfABrokenPicture",
                     [](const std::string& p) { return zelpic({"topng", p + "-short.bgi", p + "-short.png"}); }, 1, false,
                     [](const std::string& s) { return "zelpic: " + s + "-short.bgi: too short for its header: 10 of 27 bytes"; }},
        NamedFileRun{"ZelpicTopngIntoNoFolder", [](const std::string& p) { return zelpic({"topng", p + ".bgi", p + "/out.png"}); },
                     1, false, [](const std::string& s) { return "zelpic: cannot write " + s + "/out.png: No such file or directory"; }},
        NamedFileRun{"ZelpicTopngOverItsPicture", [](const std::string& p) { return zelpic({"topng", p + ".bgi", p + ".bgi"}); },
                     2, false, [](const std::string& s) { return "zelpic: " + s + ".bgi is FILE itself: name another file for OUT.png"; }},
        NamedFileRun{"ZelpicFrompngOfACutPng", [](const std::string& p) { return zelpic({"frompng", p + "-cut.png", p + "-cut.bgi"}); },
                     1, false, [](const std::string& s) { return "zelpic: " + s + "-cut.png: damaged or cut-short PNG file (Read Error)"; }},
        NamedFileRun{"ZelpicFrompngOfAPngOverTheScreen",
                     [](const std::string& p) { return zelpic({"frompng", p + "-wide.png", p + "-wide.bgi"}); }, 1, false,
                     [](const std::string& s) {
                         return "zelpic: " + s + "-wide.png is 641 x 1 pixels; a picture is at most 640 x 480, the screen";
                     }},
        NamedFileRun{"ZelpicFrompngOfAPictureThatGrows",
                     [](const std::string& p) { return zelpic({"frompng", at("grows.png"), p + "-grown.bgi"}); }, 0, true,
                     [](const std::string& s) { return s + "-grown.bgi: 640 x 250 pixels need more than 65535 bytes"; }},
        NamedFileRun{"ZelpicFrompngIntoNoFolder",
                     [](const std::string& p) { return zelpic({"frompng", at("grows.png"), p + "/out.bgi"}); }, 1, false,
                     [](const std::string& s) { return "zelpic: cannot write " + s + "/out.bgi: No such file or directory"; }},
        NamedFileRun{"ZelpicUnknownCommand", [](const std::string& p) { return zelpic({p}); }, 2, false,
                     [](const std::string& s) { return "zelpic: unknown command '" + s + "'"; }},
        NamedFileRun{"ZelmapOfABadSource", [](const std::string& p) { return zelmap({p + ".map", p + "-map.bgi"}); }, 1, false,
                     [](const std::string& s) { return "zelmap: " + s + ".map:2: "; }},
        NamedFileRun{"ZelmapOfALabelOutsideThePicture",
                     [](const std::string& p) { return zelmap({p + "-outside.map", p + "-outside.bgi"}); }, 1, false,
                     [](const std::string& s) { return "zelmap: " + s + "-outside.map:21: "; }},
        NamedFileRun{"ZelmapOfAMissingSource", [](const std::string& p) { return zelmap({p + "-none.map", p + "-none.bgi"}); },
                     1, false, [](const std::string& s) { return "zelmap: cannot open " + s + "-none.map: No such file or directory"; }},
        NamedFileRun{"ZelmapPictureOverItsSource", [](const std::string& p) { return zelmap({p + ".map", p + ".map"}); },
                     2, false, [](const std::string& s) { return "zelmap: " + s + ".map is SOURCE itself: name another file for OUT.bgi"; }},
        NamedFileRun{"ZelmapIntoNoFolder", [](const std::string& p) { return zelmap({at("keep.map"), p + "/out.bgi"}); },
                     1, false, [](const std::string& s) { return "zelmap: cannot write " + s + "/out.bgi: No such file or directory"; }}),
    [](const testing::TestParamInfo<NamedFileRun>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
