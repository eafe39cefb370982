// The picture's fit and the sharp scaler, checked by rule over outputs of
// the sizes players have: every output pixel is compared with what the
// geometry says it covers, worked out here apart from the scaler's own sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/scaler.hpp"
#include "platform/graphics/screen.hpp"

using zelmor::default_registers;
using zelmor::ega_rgb;
using zelmor::fit_picture;
using zelmor::PictureRect;
using zelmor::PictureScaler;
using zelmor::PixelLayout;
using zelmor::scale_screen;
using zelmor::Screen;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;

namespace {

struct FitCase {
    const char* name;
    int width, height;
    PictureRect expected;
    bool whole_factor;
};

// Each size with where the rule puts the picture.
const FitCase fit_cases[] = {
    // 480 of 768 is under 85 %: the 4:3 rectangle of the full height.
    {"laptop 1366x768", 1366, 768, {171, 0, 1024, 768}, false},
    {"1600x900", 1600, 900, {200, 0, 1200, 900}, false},
    // 960 of 1080 is 89 %: the whole factor 2.
    {"full HD 1920x1080", 1920, 1080, {320, 60, 1280, 960}, true},
    // Upright: the width decides, the height follows.
    {"portrait 768x1366", 768, 1366, {0, 395, 768, 576}, false},
    // 480 of 500 is 96 %: factor 1 with thin borders.
    {"small window 700x500", 700, 500, {30, 10, 640, 480}, true},
    // An odd free margin: the spare pixel goes to the right or the bottom.
    {"one column more 641x480", 641, 480, {0, 0, 640, 480}, true},
    {"laptop with an odd row 1366x769", 1366, 769, {170, 0, 1025, 769}, false},
    {"small window 701x501", 701, 501, {30, 10, 640, 480}, true},
    // Smaller than the screen, as a phone's browser may be.
    {"phone 400x300", 400, 300, {0, 0, 400, 300}, false},
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<FitCase>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// A screen of random colour indices, so that neighbours mostly differ,
// with flat areas, and a palette changed from the default in a few registers.
const Screen& patterned_screen() {
    static const std::unique_ptr<Screen> made = [] {
        auto s = std::make_unique<Screen>();
        std::mt19937 random(1987);
        for (auto& row : s->pixels)
            for (auto& p : row) p = static_cast<std::uint8_t>(random() % 16);
        // Flat areas too, as the game's screens have: rows equal to the one
        // above them, and a block of one colour.
        for (int y = 100; y < 200; ++y) std::copy(std::begin(s->pixels[99]), std::end(s->pixels[99]), s->pixels[y]);
        for (int y = 300; y < 400; ++y) std::fill(s->pixels[y] + 200, s->pixels[y] + 300, 5);
        std::copy(default_registers, default_registers + 16, s->registers);
        s->registers[3] = 38;  // a register set to a colour of none of the defaults
        s->registers[9] = 27;
        return s;
    }();
    return *made;
}

struct Rgb {
    double r, g, b;
};
Rgb channels(std::uint32_t rgb) {
    return {static_cast<double>(rgb >> 16 & 0xFF), static_cast<double>(rgb >> 8 & 0xFF),
            static_cast<double>(rgb & 0xFF)};
}

// The source pixels an output pixel [o, o + 1) covers along one axis, and
// how much of the output pixel each covers (adding up to 1).
struct Cover {
    int source;
    double share;
};
std::vector<Cover> covers(int o, int output_length, int source_length) {
    const double scale = static_cast<double>(source_length) / output_length;
    const double begin = o * scale, end = (o + 1) * scale;
    std::vector<Cover> result;
    for (int s = static_cast<int>(std::floor(begin)); s < end && s < source_length; ++s) {
        const double overlap = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
        if (overlap > 1e-9) result.push_back({s, overlap / scale});
    }
    return result;
}

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, PlacesThePictureByTheRuleCentred) {
    const FitCase& c = GetParam();
    const PictureRect rect = fit_picture(c.width, c.height);
    EXPECT_EQ(rect, c.expected);
    EXPECT_EQ(rect.x, (c.width - rect.w) / 2);
    EXPECT_EQ(rect.y, (c.height - rect.h) / 2);
    EXPECT_LE(rect.x + rect.w, c.width);
    EXPECT_LE(rect.y + rect.h, c.height);
    EXPECT_EQ(c.whole_factor, rect.w % screen_width == 0 && rect.w * 3 == rect.h * 4);
}

TEST_P(Fit, EveryOutputPixelShowsWhatItCovers) {
    const FitCase& c = GetParam();
    const Screen& screen = patterned_screen();
    const PictureRect rect = fit_picture(c.width, c.height);
    const std::ptrdiff_t pitch = (c.width + 3) * 4;  // rows wider than the output, as surfaces may have
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch / 4) * c.height, 0xDEADBEEF);
    scale_screen(screen, c.width, c.height, PixelLayout{}, out.data(), pitch);

    Rgb palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = channels(ega_rgb(screen.registers[i]));
    long whole = 0, seams = 0;
    const bool upscaled = rect.w >= screen_width;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const std::uint32_t got = out[static_cast<std::size_t>(y * pitch / 4 + x)];
            const bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
            if (!inside) {
                ASSERT_EQ(got, 0u) << "border pixel " << x << "," << y << " is not black";
                continue;
            }
            const auto across = covers(x - rect.x, rect.w, screen_width);
            const auto down = covers(y - rect.y, rect.h, screen_height);
            if (across.size() == 1 && down.size() == 1) {
                ++whole;
                ASSERT_EQ(got, ega_rgb(screen.registers[screen.pixels[down[0].source][across[0].source]]))
                    << "pixel " << x << "," << y << " inside source pixel " << across[0].source << ","
                    << down[0].source;
                continue;
            }
            ++seams;
            if (upscaled) {
                // A seam of an enlarged picture lies between two neighbours (four at a corner).
                ASSERT_LE(across.size(), 2u);
                ASSERT_LE(down.size(), 2u);
            }
            Rgb expected{0, 0, 0};
            for (const Cover& d : down)
                for (const Cover& a : across) {
                    const Rgb& p = palette[screen.pixels[d.source][a.source]];
                    expected.r += a.share * d.share * p.r;
                    expected.g += a.share * d.share * p.g;
                    expected.b += a.share * d.share * p.b;
                }
            const Rgb actual = channels(got);
            ASSERT_EQ(got >> 24, 0u);
            for (auto [e, a] : {std::pair{expected.r, actual.r}, {expected.g, actual.g}, {expected.b, actual.b}}) {
                ASSERT_LE(std::abs(e - a), 0.5 + 1e-6)
                    << "seam pixel " << x << "," << y << ": " << a << " instead of the mix " << e;
            }
        }
    }
    if (upscaled) { EXPECT_GT(whole, 0); }
    if (c.whole_factor)
        EXPECT_EQ(seams, 0) << "a whole factor has no seams";
    else
        EXPECT_GT(seams, 0) << "this size must have seams to check";
    // The pitch's spare pixels are never written.
    for (int y = 0; y < c.height; ++y)
        for (int x = c.width; x < pitch / 4; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y * pitch / 4 + x)], 0xDEADBEEF);
}

// Rows filled a range at a time are the rows of the whole, and nothing
// beyond the picture's rows and columns is written.
TEST_P(Fit, RowsFilledInPiecesMatchTheWhole) {
    const FitCase& c = GetParam();
    const Screen& screen = patterned_screen();
    const std::ptrdiff_t pitch = c.width * 4;
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(c.width) * c.height);
    scale_screen(screen, c.width, c.height, PixelLayout{}, whole.data(), pitch);

    PictureScaler scaler(fit_picture(c.width, c.height), PixelLayout{});
    scaler.set_palette(screen.registers);
    const PictureRect rect = scaler.picture();
    std::vector<std::uint32_t> pieces(whole.size(), 0xDEADBEEF);
    std::mt19937 random(7);
    std::vector<int> cuts = {0, c.height};
    for (int i = 0; i < 12; ++i) cuts.push_back(static_cast<int>(random() % static_cast<unsigned>(c.height)));
    std::sort(cuts.begin(), cuts.end());
    // The pieces in a shuffled order, so a piece seldom follows the one above it.
    std::vector<std::size_t> order(cuts.size() - 1);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i : order) scaler.fill_rows(screen, cuts[i], cuts[i + 1], pieces.data(), pitch);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * c.width + x;
            const bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
            if (inside)
                ASSERT_EQ(pieces[at], whole[at]) << x << "," << y;
            else
                ASSERT_EQ(pieces[at], 0xDEADBEEF) << "written outside the picture at " << x << "," << y;
        }
}

// rows_showing names exactly the output rows that a source row's change
// can reach: those whose stretch of the source overlaps it.
TEST_P(Fit, RowsShowingASourceRowAreTheRowsCoveringIt) {
    const FitCase& c = GetParam();
    PictureScaler scaler(fit_picture(c.width, c.height), PixelLayout{});
    const PictureRect rect = scaler.picture();
    for (int r : {0, 1, 2, 3, 239, 240, 387, 388, 478, 479}) {
        int first = -1, last = -1;
        for (int y = 0; y < rect.h; ++y) {
            // [y, y + 1) of the output is [y * 480 / h, (y + 1) * 480 / h) of the source.
            const bool overlaps = static_cast<long long>(y + 1) * screen_height > static_cast<long long>(r) * rect.h &&
                                  static_cast<long long>(y) * screen_height < static_cast<long long>(r + 1) * rect.h;
            if (overlaps && first < 0) first = rect.y + y;
            if (overlaps) last = rect.y + y + 1;
        }
        const PictureScaler::Rows rows = scaler.rows_showing(r, r + 1);
        EXPECT_EQ(rows.first, first) << "source row " << r;
        EXPECT_EQ(rows.last, last) << "source row " << r;
    }
    const PictureScaler::Rows all = scaler.rows_showing(-5, 900);
    EXPECT_EQ(all.first, rect.y);
    EXPECT_EQ(all.last, rect.y + rect.h);
    const PictureScaler::Rows none = scaler.rows_showing(100, 100);
    EXPECT_EQ(none.first, none.last);
}

// The processor's vector instructions, where they are used, give the same
// pixels as the plain code: SSSE3, and the widest the processor has (AVX2
// where it has it). The scaler has vector code for x86 only: elsewhere
// both runs would take the plain code and compare it with itself.
TEST_P(Fit, VectorCodeGivesThePlainCodesPixels) {
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "the scaler has vector code only for x86 (SSSE3, AVX2); this processor takes the plain code alone";
#endif
    const FitCase& c = GetParam();
    const Screen& screen = patterned_screen();
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(c.width) * c.height);
    PictureScaler::allow_vector_code(PictureScaler::VectorCode::none);
    scale_screen(screen, c.width, c.height, PixelLayout{0, 8, 16, 0xFF000000}, plain.data(), c.width * 4);
    for (const auto code : {PictureScaler::VectorCode::ssse3, PictureScaler::VectorCode::widest}) {
        std::vector<std::uint32_t> vector(plain.size());
        PictureScaler::allow_vector_code(code);
        scale_screen(screen, c.width, c.height, PixelLayout{0, 8, 16, 0xFF000000}, vector.data(), c.width * 4);
        EXPECT_TRUE(plain == vector) << (code == PictureScaler::VectorCode::ssse3 ? "SSSE3" : "the widest");
    }
    PictureScaler::allow_vector_code(PictureScaler::VectorCode::widest);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Fit, ::testing::ValuesIn(fit_cases), case_name);

// Changing one source row and filling only rows_showing of it gives the
// same output as scaling the changed screen whole.
TEST(Scaler, APartialFillAfterARowChangesMatchesTheWhole) {
    auto screen = std::make_unique<Screen>(patterned_screen());
    const int width = 1366, height = 768;
    std::vector<std::uint32_t> partial(static_cast<std::size_t>(width) * height), whole(partial.size());
    scale_screen(*screen, width, height, PixelLayout{}, partial.data(), width * 4);
    PictureScaler scaler(fit_picture(width, height), PixelLayout{});
    scaler.set_palette(screen->registers);
    for (int r : {0, 100, 101, 479}) {
        for (int x = 0; x < screen_width; ++x) screen->pixels[r][x] = static_cast<std::uint8_t>((x / 3 + r) % 16);
        const PictureScaler::Rows rows = scaler.rows_showing(r, r + 1);
        scaler.fill_rows(*screen, rows.first, rows.last, partial.data(), width * 4);
    }
    scale_screen(*screen, width, height, PixelLayout{}, whole.data(), width * 4);
    EXPECT_TRUE(partial == whole);
}

// The channels land where the layout says: a canvas's RGBA bytes here.
TEST(Scaler, PixelLayoutPutsEachChannelAtItsShift) {
    auto screen = std::make_unique<Screen>();
    std::copy(default_registers, default_registers + 16, screen->registers);
    for (auto& row : screen->pixels) std::fill(std::begin(row), std::end(row), 6);  // brown 0xAA5500
    const PixelLayout rgba{0, 8, 16, 0xFF000000};
    std::vector<std::uint32_t> out(1024 * 768);
    scale_screen(*screen, 1024, 768, rgba, out.data(), 1024 * 4);
    EXPECT_EQ(out[0], 0xFF0055AAu);
    EXPECT_EQ(out[1024 * 768 - 1], 0xFF0055AAu);
    // A full-screen seam between two equal pixels is that colour too.
    EXPECT_EQ(out[1], 0xFF0055AAu);
    // The borders of a wider output are opaque black.
    std::vector<std::uint32_t> wide(1366 * 768);
    scale_screen(*screen, 1366, 768, rgba, wide.data(), 1366 * 4);
    EXPECT_EQ(wide[0], 0xFF000000u);
    EXPECT_EQ(wide[171], 0xFF0055AAu);
}

TEST(Scaler, AnEmptyOutputHasNoPicture) {
    EXPECT_EQ(fit_picture(0, 768), PictureRect{});
    EXPECT_EQ(fit_picture(1366, -1), PictureRect{});
    PictureScaler scaler(fit_picture(0, 0), PixelLayout{});
    EXPECT_EQ(scaler.rows_showing(0, 480).first, scaler.rows_showing(0, 480).last);
}

}  // namespace
