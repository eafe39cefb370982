// zelpic as a user runs it: frompng and topng give back the same picture,
// frompng refuses what it cannot store, info lists every broken rule, and
// wrong usage gives status 2.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "picture_bytes.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/png/png_image.hpp"
#include "support/run.hpp"

using zelmor::default_registers;
using zelmor::ega_rgb;
using zelmor::IndexedImage;
using zelmor::largest_png_side;
using zelmor::read_indexed_png;
using zelmor::write_indexed_png;

namespace {

// The program's own path goes in first as argument 0 and the caller's arguments follow in order.
// The tests judge a run by what comes back, its status, out and err, and by the files it leaves
// behind.
RunResult zelpic(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv{ZELPIC};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd);
}

// The destructor removes the folder with everything in it, so the object has to outlive each run
// that uses its files. Keep it as one named local: a copy would hold the same path and remove the
// folder when it goes.
struct Folder {
    std::string path = make_temp_dir("zelpic");
    ~Folder() { std::filesystem::remove_all(path); }
    // Only joins the two texts; nothing is created, so it serves for files yet to be written and
    // for files meant to be missing.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

IndexedImage image_of(int width, int height, const std::vector<std::uint32_t>& palette) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette = palette;
    // Each index runs for three pixels and every row starts two entries further on, so a swapped
    // row or a shifted column shows up. With five entries, row 0 begins 0 0 0 1 1 1 and row 1
    // begins 2 2 2 3 3 3. The palette must not be empty, since its size is the divisor.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(static_cast<std::uint8_t>((x / 3 + 2 * y) % palette.size()));
    return image;
}

// An empty string from the writer means success. The assertion leaves only this helper when it
// fails: the calling test is marked failed but runs on without the file.
void write_png(const std::string& path, const IndexedImage& image) { ASSERT_EQ(write_indexed_png(path, image), ""); }

// height is what goes into the PNG and stored_height what must come back out. They differ only
// where the picture has to grow, as when 250 rows come back as 282.
struct RoundTripCase {
    const char* name;
    int width;
    int height;
    std::vector<unsigned> ega;  // the PNG's palette, as EGA colours
    int stored_height;
};
// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as the struct.
// A failing case is then shown by its name instead of its raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class ZelpicRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Goes PNG to picture to PNG through two separate runs, then compares size, palette and pixel
// indices with the source held in memory. Each step that a later one reads from is an ASSERT, so a
// failure stops the test there.
TEST_P(ZelpicRoundTrip, TopngGivesBackWhatFrompngWasGiven) {
    const RoundTripCase& c = GetParam();
    std::vector<std::uint32_t> palette;
    for (const unsigned v : c.ega) palette.push_back(ega_rgb(v));
    const IndexedImage source = image_of(c.width, c.height, palette);
    const Folder folder;
    write_png(folder / "in.png", source);
    const RunResult made = zelpic({"frompng", folder / "in.png", folder / "pic.bgi"});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult shown = zelpic({"topng", folder / "pic.bgi", folder / "out.png"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    IndexedImage back;
    ASSERT_EQ(read_indexed_png(folder / "out.png", back), "");
    EXPECT_EQ(back.width, c.width);
    // Asserted, not just expected, because the pixel loop below walks back.height rows.
    ASSERT_EQ(back.height, c.stored_height);
    // The PNG's colours first; the indices it did not use keep the default registers.
    ASSERT_EQ(back.palette.size(), 16u);
    // All 16 entries are checked. A source of two colours accounts for entries 0 and 1, and
    // entries 2 to 15 must equal the default registers.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(back.palette[i], i < palette.size() ? palette[i] : ega_rgb(default_registers[i])) << "entry " << i;
    // Mismatches are counted and reported once; checking pixel by pixel could print up to 248320
    // failures for a 640 x 388 picture.
    int wrong = 0;
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x) {
            // Rows lie one after another, c.width pixels each. In the growing case row 250 gives
            // 250 * 640 = 160000, which is already the size of source.pixels, so the source is
            // read only while y < c.height and the added rows must be index 0.
            const std::size_t at = static_cast<std::size_t>(y * c.width + x);
            wrong += back.pixels[at] != (y < c.height ? source.pixels[at] : 0);
        }
    EXPECT_EQ(wrong, 0);
    // A picture that had to grow says so.
    EXPECT_EQ(made.out.find("five strips of 282 rows") != std::string::npos, c.stored_height != c.height) << made.out;
}

// The cases cover a small picture, a full-width one with all 16 entries, a palette out of numeric
// order that leaves 11 entries at their defaults, and one that grows by 32 rows.
INSTANTIATE_TEST_SUITE_P(Pictures, ZelpicRoundTrip,
                         testing::Values(RoundTripCase{"OneBlockTwoColours", 37, 20, {0, 63}, 20},
                                         RoundTripCase{"FiveStripsSixteenColours",
                                                       640,
                                                       388,
                                                       {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63},
                                                       388},
                                         RoundTripCase{"OddColours", 100, 300, {42, 13, 7, 36, 21}, 300},
                                         RoundTripCase{"GrowsToFiveStrips", 640, 250, {0, 9, 18, 27}, 282}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             // The name becomes part of the test's own name, so each case needs a
                             // different one made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// zelpic topng shows a picture in the colours the game shows it in: the
// registers its palette sets take their colours, and those it leaves (past
// a palette shorter than 16, or an entry of -1) keep the default EGA ones.
// Every pixel is compared with the game's screen at its first question,
// where the picture stands above the texts.
TEST(Zelpic, TopngShowsThePictureInTheColoursTheGameShows) {
    struct Case {
        const char* name;
        std::uint8_t size;
        std::int8_t colors[16];
    };
    // clang-format off
    const Case cases[] = {
        {"a palette of five entries", 5, {9, 18, 27, 36, 45, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33}},
        {"entries of -1", 16, {9, -1, 27, 36, -1, 13, 42, 7, -1, 57, 58, 59, 60, 61, 62, -1}},
        {"no entry", 0, {33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33}},
        {"a size past 16", 40, {9, 18, 27, 36, 45, 13, 42, 7, 1, 2, 3, 4, 5, 6, 8, 10}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPicture layout{.right = 639, .bottom = 200};
        layout.palette_size = c.size;
        std::copy(std::begin(c.colors), std::end(c.colors), layout.colors);
        const Folder folder;
        write_bytes(folder / "zelpic.bgi", build_picture(layout));
        const RunResult shown = zelpic({"topng", folder / "zelpic.bgi", folder / "out.png"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        IndexedImage png;
        ASSERT_EQ(read_indexed_png(folder / "out.png", png), "");
        ASSERT_EQ(png.width, 640);
        ASSERT_EQ(png.height, 201);
        ASSERT_EQ(png.palette.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            const bool set = i < c.size && c.colors[i] >= 0;
            EXPECT_EQ(png.palette[i], ega_rgb(set ? static_cast<unsigned>(c.colors[i]) : default_registers[i]))
                << "register " << i;
        }
        // The game: past the title and the instructions to the first question.
        const RunResult game = run_replay({"--shots", folder / "shots", "xx"}, folder.path);
        ASSERT_EQ(game.status, 3) << game.err;
        IndexedImage question;
        ASSERT_EQ(read_indexed_png(folder / "shots/0003-key.png", question), "");
        ASSERT_EQ(question.width, 640);
        int wrong = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * 640 + x);
                wrong += png.palette[png.pixels[at]] != question.palette[question.pixels[at]];
            }
        EXPECT_EQ(wrong, 0) << "pixels of another colour than the game shows";
    }
}

// An 8-bit RGB PNG, which frompng does not take.
void write_rgb_png(const std::string& path) {
    // This is libpng's simplified interface: the rest of the struct must be zero and version must
    // be set before the write call, which otherwise refuses it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGB;
    const std::vector<png_byte> rgb(4 * 4 * 3, 0x55);
    // The first 0 asks for no conversion to 8 bits, the second says the rows are packed with no
    // gap, 4 * 3 = 12 bytes each, and the null pointer means there is no colour map.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << image.message;
}

TEST(Zelpic, FrompngRefusesWhatAPictureCannotHold) {
    const Folder folder;
    std::vector<std::uint32_t> seventeen;
    for (unsigned v = 0; v < 17; ++v) seventeen.push_back(ega_rgb(v));
    write_png(folder / "17.png", image_of(8, 8, seventeen));
    write_png(folder / "not-ega.png", image_of(8, 8, {ega_rgb(0), 0x123456}));
    write_png(folder / "wide.png", image_of(641, 2, {ega_rgb(0), ega_rgb(63)}));
    write_png(folder / "tall.png", image_of(2, 481, {ega_rgb(0), ega_rgb(63)}));
    // Valid PNGs wider or taller than the reader's own limit on a side are
    // measured from their header like any other.
    write_png(folder / "over-limit-wide.png", image_of(largest_png_side + 1, 1, {ega_rgb(0), ega_rgb(63)}));
    write_png(folder / "huge-wide.png", image_of(20000, 10, {ega_rgb(0), ega_rgb(63)}));
    write_png(folder / "huge-tall.png", image_of(10, 20000, {ega_rgb(0), ega_rgb(63)}));
    write_rgb_png(folder / "rgb.png");
    // One pixel of the index one past the last entry: the first index no
    // entry gives a colour.
    IndexedImage past = image_of(8, 8, {ega_rgb(0), ega_rgb(63)});
    past.pixels[3 * 8 + 5] = 2;
    write_png(folder / "index-past.png", past);
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"17.png", "has 17 palette entries; a picture holds at most 16 colours"},
        {"not-ega.png", "palette entry 1 is #123456, not one of the 64 EGA colours"},
        {"wide.png", "is 641 x 2 pixels; a picture is at most 640 x 480"},
        {"tall.png", "is 2 x 481 pixels; a picture is at most 640 x 480"},
        {"over-limit-wide.png", "is 16385 x 1 pixels; a picture is at most 640 x 480"},
        {"huge-wide.png", "is 20000 x 10 pixels; a picture is at most 640 x 480"},
        {"huge-tall.png", "is 10 x 20000 pixels; a picture is at most 640 x 480"},
        {"rgb.png", "not an indexed (palette) PNG"},
        {"index-past.png", "index-past.png: pixel (5, 3) has index 2, past the palette's 2 entries"},
        {"missing.png", "cannot open"},
    };
    for (const auto& c : cases) {
        const RunResult run = zelpic({"frompng", folder / c.file, folder / "out.bgi"});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.file << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.bgi")) << c.file;
    }
}

// The reader's own limit on a side refuses a valid PNG over it by its size,
// as its callers' smaller limits do, and no larger limit reaches past it.
TEST(PngReader, RefusesAValidPngOverItsLimitBySize) {
    const Folder folder;
    write_png(folder / "wide.png", image_of(20000, 10, {ega_rgb(0), ega_rgb(63)}));
    // Asks once for exactly the reader's own limit and once for far more. Both must give the same
    // message, with 16384 in it and not 100000.
    for (const int asked : {largest_png_side, 100000}) {
        IndexedImage image;
        EXPECT_EQ(read_indexed_png(folder / "wide.png", image, asked, asked),
                  folder / "wide.png" + ": is 20000 x 10 pixels, more than the 16384 x 16384 taken");
        // The size is filled in even though the read is refused, so a caller can word its own
        // message from it; the pixels stay empty.
        EXPECT_EQ(image.width, 20000);
        EXPECT_EQ(image.height, 10);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// A PNG of any kind, written with libpng's core calls: the kinds with
// transparency that write_indexed_png never makes.
struct PngFixture {
    int width = 0;
    int height = 0;
    int colour_type = PNG_COLOR_TYPE_PALETTE;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<unsigned> ega;            // the palette, as EGA colours (colour type 3)
    std::vector<std::uint8_t> alpha;      // a palette's tRNS: alpha of entries 0, 1, ...
    std::vector<png_uint_16> key;         // a grey or RGB tRNS: its grey, or red, green, blue
    std::vector<std::uint8_t> row_bytes;  // every row as the PNG stores it, unfiltered, one after another
};

// The libpng calls of a fixture's write, apart so that setjmp sees only
// plain locals.
bool write_fixture_file(std::FILE* file, const PngFixture& f, png_color* colours, int colour_count, png_color_16* key,
                        png_bytep* rows) {
    // If the first struct cannot be made, info stays null too, so the one test below covers both
    // failures. Destroying through a pointer to a null struct does nothing.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. It must
    // come before the first call that can fail. png and info are not changed after it, so their
    // values still hold after the jump and both can be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // The header goes in first because libpng checks the palette and the transparency against its
    // colour type and bit depth.
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.bit_depth,
                 f.colour_type, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colour_count > 0) png_set_PLTE(png, info, colours, colour_count);
    // One chunk has two forms: a list of alphas for a palette, or a single key colour for grey and
    // RGB. The list may be shorter than the palette, and entries past its end are opaque: {0}
    // makes only entry 0 transparent.
    if (!f.alpha.empty() || key)
        png_set_tRNS(png, info, f.alpha.empty() ? nullptr : f.alpha.data(), static_cast<int>(f.alpha.size()), key);
    png_set_rows(png, info, rows);
    // Writes header, rows and end in one call, with the rows taken as they are. For an interlaced
    // file libpng picks the pixels of each pass out of these full rows itself.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void write_fixture(const std::string& path, const PngFixture& f) {
    std::vector<png_color> colours;
    // The colour is packed as 0xRRGGBB and each cast keeps the low byte: 0x123456 becomes 0x12,
    // 0x34 and 0x56.
    for (const unsigned v : f.ega) {
        const std::uint32_t rgb = ega_rgb(v);
        colours.push_back(
            {static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8), static_cast<png_byte>(rgb)});
    }
    // A single value is a grey key and three are red, green and blue. With none the struct stays
    // zero, and a null pointer is passed below in its place, since a zero key would mark black as
    // transparent.
    png_color_16 key{};
    if (f.key.size() == 1) key.gray = f.key[0];
    if (f.key.size() == 3) {
        key.red = f.key[0];
        key.green = f.key[1];
        key.blue = f.key[2];
    }
    std::vector<png_bytep> rows;
    // The row length is worked out from the data, so row_bytes must hold equal rows and height
    // must not be 0. An 8 x 8 image of 4 bits has 32 bytes, so 4 a row.
    const std::size_t stride = f.row_bytes.size() / static_cast<std::size_t>(f.height);
    for (int y = 0; y < f.height; ++y)
        rows.push_back(const_cast<png_bytep>(f.row_bytes.data() + static_cast<std::size_t>(y) * stride));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    const bool written = write_fixture_file(file, f, colours.data(), static_cast<int>(colours.size()),
                                            f.key.empty() ? nullptr : &key, rows.data());
    // The file is closed before the write's result is looked at, so it does not stay open when
    // libpng failed.
    ASSERT_EQ(std::fclose(file), 0) << path;
    ASSERT_TRUE(written) << "libpng could not write " << path;
}

// width x height pixels of channels bytes each, all fill but the pixels
// given, which take their own bytes.
std::vector<std::uint8_t> pixels_of(
    int width, int height, std::vector<std::uint8_t> fill,
    const std::vector<std::pair<std::pair<int, int>, std::vector<std::uint8_t>>>& own = {}) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < width * height; ++i) bytes.insert(bytes.end(), fill.begin(), fill.end());
    // Positions are (x, y) and the offset is (y * width + x) times the bytes of a pixel: (2, 1) in
    // a row of 4 with 2 bytes each starts at (4 + 2) * 2 = 12. A value longer than fill would run
    // into the next pixel.
    for (const auto& [at, value] : own)
        std::copy(value.begin(), value.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>((at.second * width + at.first) * fill.size()));
    return bytes;
}

// A PNG whose every pixel is opaque converts as before, whatever chunk or
// channel could have made one transparent; one pixel that is not refuses
// the whole file, with the first such pixel in reading order.
TEST(Zelpic, FrompngRefusesTransparentPixels) {
    constexpr int palette = PNG_COLOR_TYPE_PALETTE, grey = PNG_COLOR_TYPE_GRAY, grey_alpha = PNG_COLOR_TYPE_GRAY_ALPHA,
                  rgb = PNG_COLOR_TYPE_RGB, rgba = PNG_COLOR_TYPE_RGB_ALPHA;
    const std::vector<unsigned> ega{0, 63, 4};
    // clang-format off
    const struct {
        const char* name;
        // Samples smaller than a byte are packed with the leftmost pixel in the high bits. In the
        // last case the byte 0x08 is 00 00 10 00 in pairs, so the key value 2 sits at x = 2.
        // Samples of 16 bits have the high byte first: 255, 254 is 65534, one under opaque.
        PngFixture png;
        // An opaque grey or RGB file is still refused, but for not being indexed. Such cases show
        // that an alpha channel or a key alone is not reported as transparency.
        const char* says;  // a part of the message; empty when it converts
    } cases[] = {
        {"palette, a transparent entry used",
         {4, 3, palette, 8, false, ega, {255, 0, 255}, {}, pixels_of(4, 3, {0}, {{{1, 2}, {1}}, {{3, 2}, {1}}})},
         "has transparent pixels, the first at (1, 2); a picture has none"},
        {"palette, a half-transparent entry used",
         {4, 3, palette, 8, false, ega, {255, 255, 254}, {}, pixels_of(4, 3, {1}, {{{0, 1}, {2}}})},
         "has transparent pixels, the first at (0, 1)"},
        {"palette, the transparent entry unused",
         {4, 3, palette, 8, false, ega, {255, 255, 0}, {}, pixels_of(4, 3, {0}, {{{2, 2}, {1}}})}, ""},
        {"palette, tRNS all opaque",
         {4, 3, palette, 8, false, ega, {255, 255, 255}, {}, pixels_of(4, 3, {2}, {{{0, 0}, {0}}})}, ""},
        {"palette, 4 bits, interlaced, the last pixel transparent",
         {8, 8, palette, 4, true, ega, {0}, {}, [] {
              std::vector<std::uint8_t> rows(8 * 4, 0x11);  // two pixels of entry 1 a byte
              // The high half is pixel (6, 7) with the opaque entry 1 and the low half is pixel
              // (7, 7) with entry 0, whose alpha is 0.
              rows.back() = 0x10;
              return rows;
          }()},
         "has transparent pixels, the first at (7, 7)"},
        {"grey and alpha, all opaque",
         {4, 3, grey_alpha, 8, false, {}, {}, {}, pixels_of(4, 3, {0x55, 255})}, "not an indexed (palette) PNG"},
        {"grey and alpha, one pixel transparent",
         {4, 3, grey_alpha, 8, false, {}, {}, {}, pixels_of(4, 3, {0x55, 255}, {{{2, 1}, {0x55, 0}}})},
         "has transparent pixels, the first at (2, 1)"},
        {"grey and alpha of 16 bits, one alpha just under opaque",
         {4, 3, grey_alpha, 16, false, {}, {}, {}, pixels_of(4, 3, {0, 0, 255, 255}, {{{3, 0}, {0, 0, 255, 254}}})},
         "has transparent pixels, the first at (3, 0)"},
        {"RGBA, one pixel half transparent",
         {4, 3, rgba, 8, false, {}, {}, {}, pixels_of(4, 3, {0, 0, 0, 255}, {{{1, 1}, {0, 0, 0, 128}}})},
         "has transparent pixels, the first at (1, 1)"},
        // Adam7 brings (0, 4) in its third pass, (3, 2) in its sixth.
        {"RGBA interlaced, the first in reading order found last",
         {8, 8, rgba, 8, true, {}, {}, {},
          pixels_of(8, 8, {0, 0, 0, 255}, {{{0, 4}, {0, 0, 0, 0}}, {{3, 2}, {0, 0, 0, 0}}})},
         "has transparent pixels, the first at (3, 2)"},
        {"RGB, its colour key present",
         {4, 3, rgb, 8, false, {}, {}, {0xAA, 0x55, 0}, pixels_of(4, 3, {0, 0, 0}, {{{0, 2}, {0xAA, 0x55, 0}}})},
         "has transparent pixels, the first at (0, 2)"},
        {"RGB, its colour key absent",
         {4, 3, rgb, 8, false, {}, {}, {0xAA, 0x55, 0}, pixels_of(4, 3, {0, 0, 0}, {{{0, 2}, {0xAA, 0x55, 1}}})},
         "not an indexed (palette) PNG"},
        {"grey of 2 bits, its colour key present",
         {4, 3, grey, 2, false, {}, {}, {2}, {0x00, 0x00, 0x08}}, "has transparent pixels, the first at (2, 2)"},
    };
    // clang-format on
    const Folder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_fixture(folder / "in.png", c.png);
        // A case that converts leaves this file behind; without the removal the next refused case
        // would find it and fail. Removing a file that is not there is no error.
        std::filesystem::remove(folder / "out.bgi");
        const RunResult run = zelpic({"frompng", folder / "in.png", folder / "out.bgi"});
        if (*c.says == '\0') {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(std::filesystem::exists(folder / "out.bgi"));
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.err;
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the program and the file.
        EXPECT_EQ(run.err.rfind("zelpic: " + folder / "in.png" + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.bgi"));
    }

    // Cut short inside the rows looked through for alpha: damaged, and the
    // row taken for the look is given back (a sanitized build sees a leak).
    write_fixture(
        folder / "whole.png",
        {64, 64, rgba, 8, false, {}, {}, {}, pixels_of(64, 64, {0x55, 0xAA, 0, 255}, {{{0, 0}, {1, 2, 3, 4}}})});
    const std::string whole = read_file(folder / "whole.png");
    // Keeps the subtraction below from wrapping round and leaves more than the signature and
    // header, 33 bytes, in the cut file.
    ASSERT_GT(whole.size(), 80u);
    // The 40 bytes dropped are the 12 of the closing chunk and 28 from the end of the image data.
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the run.
    std::ofstream(folder / "cut.png", std::ios::binary) << whole.substr(0, whole.size() - 40);
    const RunResult cut = zelpic({"frompng", folder / "cut.png", folder / "out.bgi"});
    EXPECT_EQ(cut.status, 1) << cut.err;
    // Pixel (0, 0) of this file has alpha 4, yet the expected message is about the damage and not
    // about transparency.
    EXPECT_NE(cut.err.find(": damaged or cut-short PNG file"), std::string::npos) << cut.err;
}

// A PNG's chunks as a test takes them apart and puts them together: each
// chunk's type and data, and its CRC made anew unless the chunk says it
// is broken.
struct PngChunk {
    std::string type;
    std::string data;
    bool crc_broken = false;
};

std::vector<PngChunk> chunks_of(const std::string& png) {
    std::vector<PngChunk> chunks;
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
               static_cast<unsigned char>(png[at + 3]);
    };
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(at);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

std::string png_of(const std::vector<PngChunk>& chunks) {
    std::string png = "\x89PNG\r\n\x1a\n";
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    };
    for (const PngChunk& c : chunks) {
        put32(static_cast<std::uint32_t>(c.data.size()));
        const std::string body = c.type + c.data;
        png += body;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        put32(c.crc_broken ? crc ^ 1 : crc);
    }
    return png;
}

// The place of the first chunk of type in chunks.
std::size_t chunk_at(const std::vector<PngChunk>& chunks, const char* type) {
    for (std::size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].type == type) return i;
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

// A tRNS chunk that is damaged, out of its place or of the wrong length is
// refused with what is wrong, as the other chunks are: dropped, it would
// let a transparent pixel through as an opaque one of its entry's colour.
TEST(Zelpic, FrompngRefusesABrokenTrnsChunk) {
    // Entry 1 is transparent, and pixel (2, 1) takes it.
    const PngFixture fixture{
        4, 3, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 63, 4}, {255, 0, 255}, {}, pixels_of(4, 3, {0}, {{{2, 1}, {1}}})};
    const Folder folder;
    write_fixture(folder / "good.png", fixture);
    const std::vector<PngChunk> good = chunks_of(read_file(folder / "good.png"));
    ASSERT_EQ(good[chunk_at(good, "tRNS")].data, std::string("\xFF\x00\xFF", 3));
    // The chunks with tRNS moved to just before the chunk of type before.
    const auto moved = [&](const char* before) {
        std::vector<PngChunk> chunks = good;
        const PngChunk trns = chunks[chunk_at(chunks, "tRNS")];
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(chunk_at(chunks, "tRNS")));
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(chunk_at(chunks, before)), trns);
        return chunks;
    };
    const auto with_trns = [&](const std::function<void(std::vector<PngChunk>&, std::size_t)>& change) {
        std::vector<PngChunk> chunks = good;
        change(chunks, chunk_at(chunks, "tRNS"));
        return chunks;
    };
    const struct {
        const char* name;
        std::vector<PngChunk> chunks;
        const char* says;
    } cases[] = {
        {"its CRC wrong", with_trns([](auto& c, std::size_t t) { c[t].crc_broken = true; }),
         "damaged PNG file: the CRC of its tRNS chunk (transparency) is wrong"},
        {"after the image data", moved("IEND"),
         "its tRNS chunk (transparency) comes after the image data, where it is not read; it belongs before it"},
        {"before the palette", moved("PLTE"),
         "its tRNS chunk (transparency) comes before the palette, which it belongs after"},
        {"longer than the palette", with_trns([](auto& c, std::size_t t) { c[t].data += '\xFF'; }),
         "its tRNS chunk (transparency) holds 4 entries, more than the palette's 3"},
        {"empty", with_trns([](auto& c, std::size_t t) { c[t].data.clear(); }),
         "its tRNS chunk (transparency) holds no entry"},
        // The first all opaque: the second, dropped, would let entry 1 through.
        {"twice", with_trns([](auto& c, std::size_t t) {
             c.insert(c.begin() + static_cast<std::ptrdiff_t>(t), PngChunk{"tRNS", std::string(3, '\xFF')});
         }),
         "has two tRNS chunks (transparency); a PNG holds at most one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(folder / "in.png", [&] {
            const std::string png = png_of(c.chunks);
            return std::vector<std::uint8_t>(png.begin(), png.end());
        }());
        const RunResult run = zelpic({"frompng", folder / "in.png", folder / "out.bgi"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "zelpic: " + folder / "in.png" + ": " + c.says + "\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.bgi"));
    }
}

TEST(Zelpic, InfoDescribesAGoodFile) {
    const RunResult run = zelpic({"info", ZELMOR_SOURCE_DIR "/tests/fixtures/stripes.bgi"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line is looked for on its own, so their order is not checked. The numbers fit together:
    // a strip is 6 + 4 * 80 * 78 = 24966 bytes, and 27 + 5 * 24966 = 124857 makes 124856 the last
    // byte. Five strips of 78 hold 390 rows, two more than the picture's 388.
    for (const char* line :
         {"bytes 0-1: 0xAB 0xCD (not read)\n",
          "palette: size 16 (16 take effect): 0 1 2 3 4 5 20 7 56 57 58 59 60 61 62 63\n",
          "right 639, bottom 387: 640 x 388 pixels\n", "form: five strips of 78 rows (s = 77), 24966 bytes each\n",
          "strip 1 of 5: bytes 27-24992 (24966 bytes), rows 0-77 at screen row 0\n",
          "strip 5 of 5: bytes 99891-124856 (24966 bytes), rows 312-389 at screen row 312, rows 388-389 below the "
          "picture\n",
          "rules: all kept\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out;
}

TEST(Zelpic, InfoListsEveryRuleBroken) {
    const Folder folder;
    // Wider than the screen, and strip 2's height word wrong.
    std::vector<std::uint8_t> bytes = build_picture(TestPicture{.right = 700, .bottom = 299});
    // The bytes of one strip: 6 for its words, then four planes of 61 rows at 88 bytes, because
    // 701 pixels need 88 bytes at 8 to a byte. That makes 21478.
    const std::size_t strip = 6 + 4 * 88 * 61;
    // Skips the 27 header bytes, the whole first strip and the width word of the second. The word
    // holds the height less one, so 7 reads as 8 rows.
    store_u16(bytes, 27 + strip + 2, 7);
    write_bytes(folder / "bad.bgi", bytes);
    const RunResult run = zelpic({"info", folder / "bad.bgi"});
    EXPECT_EQ(run.status, 1);
    // The broken rules are looked for in the standard output, as part of the description, and both
    // must appear in the same run: the first one found does not end the check.
    EXPECT_NE(run.out.find("breaks: does not fit the screen: 701 pixels wide"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("breaks: strip 2 of 5 is 701 x 8 pixels by its own words, not 701 x 61"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("rules: all kept"), std::string::npos);

    // topng writes nothing for it.
    const RunResult shown = zelpic({"topng", folder / "bad.bgi", folder / "out.png"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));

    // Ten bytes end inside the 27-byte header, so the run has to report the length instead of
    // reading fields that are not there.
    write_bytes(folder / "short.bgi", std::vector<std::uint8_t>(10, 0));
    const RunResult short_run = zelpic({"info", folder / "short.bgi"});
    EXPECT_EQ(short_run.status, 1);
    EXPECT_NE(short_run.out.find("breaks: too short for its header: 10 of 27 bytes"), std::string::npos);
}

TEST(Zelpic, WrongUsageGivesStatus2) {
    // No command, an unknown one, too few arguments, too many, and an extra one after --help. The
    // files named are not created here; the expected 2, not 1, means the arguments are judged
    // before a file is opened.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"show", "a.bgi"},
        {"info"},
        {"info", "a.bgi", "b.bgi"},
        {"topng", "a.bgi"},
        {"frompng", "a.png", "b.bgi", "c"},
        {"--help", "info"},
    };
    for (const auto& args : cases) {
        const RunResult run = zelpic(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage: zelpic"), std::string::npos) << testing::PrintToString(args);
    }
    // Asked for on its own, the usage text is a normal result: it goes to standard output with
    // status 0, while the cases above get it on standard error.
    const RunResult help = zelpic({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zelpic info FILE"), std::string::npos);
}

}  // namespace
