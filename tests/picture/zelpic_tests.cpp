// zelpic as a user runs it: frompng and topng give back the same picture,
// frompng refuses what it cannot store, info lists every broken rule, and
// wrong usage gives status 2.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "picture_bytes.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/png/png_image.hpp"
#include "support/run.hpp"

namespace {

RunResult zelpic(const std::vector<std::string>& args, const std::string& cwd = "") {
    std::vector<std::string> argv{ZELPIC};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd);
}

struct Folder {
    std::string path = make_temp_dir("zelpic");
    ~Folder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

IndexedImage image_of(int width, int height, const std::vector<std::uint32_t>& palette) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette = palette;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(static_cast<std::uint8_t>((x / 3 + 2 * y) % palette.size()));
    return image;
}

void write_png(const std::string& path, const IndexedImage& image) { ASSERT_EQ(write_indexed_png(path, image), ""); }

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    std::vector<unsigned> ega;  // the PNG's palette, as EGA colours
    int stored_height;
};
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class ZelpicRoundTrip : public testing::TestWithParam<RoundTripCase> {};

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
    ASSERT_EQ(back.height, c.stored_height);
    // The PNG's colours first; the indices it did not use keep the default registers.
    ASSERT_EQ(back.palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(back.palette[i], i < palette.size() ? palette[i] : ega_rgb(default_registers[i])) << "entry " << i;
    int wrong = 0;
    for (int y = 0; y < back.height; ++y)
        for (int x = 0; x < back.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * c.width + x);
            wrong += back.pixels[at] != (y < c.height ? source.pixels[at] : 0);
        }
    EXPECT_EQ(wrong, 0);
    // A picture that had to grow says so.
    EXPECT_EQ(made.out.find("five strips of 282 rows") != std::string::npos, c.stored_height != c.height) << made.out;
}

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
                             return std::string(info.param.name);
                         });

// An 8-bit RGB PNG, which frompng does not take.
void write_rgb_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGB;
    const std::vector<png_byte> rgb(4 * 4 * 3, 0x55);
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
    write_rgb_png(folder / "rgb.png");
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"17.png", "has 17 palette entries; a picture holds at most 16 colours"},
        {"not-ega.png", "palette entry 1 is #123456, not one of the 64 EGA colours"},
        {"wide.png", "is 641 x 2 pixels; a picture is at most 640 x 480"},
        {"tall.png", "is 2 x 481 pixels; a picture is at most 640 x 480"},
        {"rgb.png", "not an indexed (palette) PNG"},
        {"missing.png", "cannot open"},
    };
    for (const auto& c : cases) {
        const RunResult run = zelpic({"frompng", folder / c.file, folder / "out.bgi"});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.file << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.bgi")) << c.file;
    }
}

TEST(Zelpic, InfoDescribesAGoodFile) {
    const RunResult run = zelpic({"info", ZELMOR_SOURCE_DIR "/tests/fixtures/stripes.bgi"});
    EXPECT_EQ(run.status, 0) << run.err;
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
    const std::size_t strip = 6 + 4 * 88 * 61;
    store_u16(bytes, 27 + strip + 2, 7);
    write_bytes(folder / "bad.bgi", bytes);
    const RunResult run = zelpic({"info", folder / "bad.bgi"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("breaks: does not fit the screen: 701 pixels wide"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("breaks: strip 2 of 5 is 701 x 8 pixels by its own words, not 701 x 61"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("rules: all kept"), std::string::npos);

    // topng writes nothing for it.
    const RunResult shown = zelpic({"topng", folder / "bad.bgi", folder / "out.png"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));

    write_bytes(folder / "short.bgi", std::vector<std::uint8_t>(10, 0));
    const RunResult short_run = zelpic({"info", folder / "short.bgi"});
    EXPECT_EQ(short_run.status, 1);
    EXPECT_NE(short_run.out.find("breaks: too short for its header: 10 of 27 bytes"), std::string::npos);
}

TEST(Zelpic, WrongUsageGivesStatus2) {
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
    const RunResult help = zelpic({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zelpic info FILE"), std::string::npos);
}

}  // namespace
