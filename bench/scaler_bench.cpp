// The picture scaler's conversion beside its floor, a memset of the same
// output rows, for the window at x1 and x2 and a 1366 x 768 full screen:
// the rows of the answer's feedback ("CORRECT", source rows 440 to 452)
// and the whole picture. This is the part of a present that is the game's
// own work; the rest is the display's (bench/present_bench under X). At the
// whole factors it runs again without the vector code.
//   floor_us  the memset of the rows converted
//   x_floor   the conversion's time divided by its floor's
// Reporting only: nothing here fails on a timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "against_floor.hpp"
#include "platform/graphics/scaler.hpp"
#include "platform/graphics/screen.hpp"

using zelmor::default_registers;
using zelmor::fit_picture;
using zelmor::PictureScaler;
using zelmor::PixelLayout;
using zelmor::Screen;
using zelmor::screen;

namespace {

// A screen of random colours: no row repeats the one above it.
const Screen& busy_screen() {
    static const std::unique_ptr<Screen> made = [] {
        auto s = std::make_unique<Screen>();
        std::mt19937 random(4);
        for (auto& row : s->pixels)
            for (auto& p : row) p = static_cast<std::uint8_t>(random() % 16);
        std::memcpy(s->registers, default_registers, sizeof s->registers);
        return s;
    }();
    return *made;
}

// state.range(0) x state.range(1) output; source rows [range(2), range(3)).
void BM_scale_rows(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const Screen& screen = busy_screen();
    PictureScaler scaler(fit_picture(width, height), PixelLayout{});
    scaler.set_palette(screen.registers);
    const PictureScaler::Rows rows =
        scaler.rows_showing(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    const std::size_t bytes = static_cast<std::size_t>(rows.last - rows.first) * static_cast<std::size_t>(width) * 4;
    std::uint8_t value = 0;
    run_against_floor(
        state,
        [&] {
            scaler.fill_rows(screen, rows.first, rows.last, out.data(), width * 4);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            std::memset(out.data() + static_cast<std::size_t>(rows.first) * width, ++value, bytes);
            benchmark::DoNotOptimize(out.data());
        });
    state.counters["rows"] = rows.last - rows.first;
}
// The same at the whole factors without the vector code (AVX2 or SSSE3), as on a
// processor without it: what the vector code saves at each present, to set
// beside the present's floor (bench/present_bench).
void BM_scale_rows_plain(benchmark::State& state) {
    PictureScaler::allow_vector_code(PictureScaler::VectorCode::none);
    BM_scale_rows(state);
    PictureScaler::allow_vector_code(PictureScaler::VectorCode::widest);
}

// The feedback's rows, then the whole picture, at x1, x2 and 1366 x 768.
BENCHMARK(BM_scale_rows)
    ->ArgNames({"w", "h", "from", "to"})
    ->Args({640, 480, 440, 453})
    ->Args({1280, 960, 440, 453})
    ->Args({1366, 768, 440, 453})
    ->Args({640, 480, 0, 480})
    ->Args({1280, 960, 0, 480})
    ->Args({1366, 768, 0, 480})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(BM_scale_rows_plain)
    ->ArgNames({"w", "h", "from", "to"})
    ->Args({640, 480, 440, 453})
    ->Args({1280, 960, 440, 453})
    ->Args({640, 480, 0, 480})
    ->Args({1280, 960, 0, 480})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
