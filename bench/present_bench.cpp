// The game window's present beside its floor, in a real window (run under
// an X server by bench/window_feel.sh):
//
//   present_bench [--full-screen] [BENCHMARK_OPTIONS...]
//
// A present here is what the game does at a wait after drawing: the
// window backend converts what changed into the window's surface and sends
// it to the display. Its floor is the least any present of those rows must
// do, on a connection of the floor's own to the same X server: write the
// rows' pixels (a memset) into shared memory, put them into the game's
// window from there (MIT-SHM) and wait for the server's answer, the round
// trip after which the rows are on the screen. The two run in turns in the
// same run (run_against_floor).
//   draw_us   the drawing alone (taken off the present's time)
//   floor_us  the floor's present of the same window rows
//   rows      those rows
//   x_floor   (time per present - draw_us) / floor_us
// Reporting only: nothing here fails on a timing.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "against_floor.hpp"
#include "flow/write_line.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/scaler.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "xcb_present_floor.hpp"

using zelmor::fit_picture;
using zelmor::graph_failure_reason;
using zelmor::PictureScaler;
using zelmor::PixelLayout;
using zelmor::Screen;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::start_sdl_in_full_screen;
using zelmor::use_sdl_backend;

namespace {

// The window's size in pixels, which its surface has. (Asking SDL for the
// surface itself could make a new one under the backend.)
void surface_size(int& width, int& height) {
    width = screen_width;
    height = screen_height;
    if (SDL_Window* window = SDL_GetWindowFromID(1)) SDL_GetWindowSizeInPixels(window, &width, &height);
}

// The surface rows that show source rows [first, last), by the picture's rule.
PictureScaler::Rows output_rows(int first, int last) {
    int width = 0, height = 0;
    surface_size(width, height);
    const PictureScaler scaler(fit_picture(width, height), PixelLayout{});
    return scaler.rows_showing(first, last);
}

XcbPresentFloor* floor_present = nullptr;  // made in main, once the window is up

// The first and one past the last source row that differ between two screens.
void changed_rows(const Screen& a, const Screen& b, int& first, int& last) {
    first = screen_height;
    last = 0;
    for (int y = 0; y < screen_height; ++y)
        if (std::memcmp(a.pixels[y], b.pixels[y], screen_width) != 0) {
            first = std::min(first, y);
            last = y + 1;
        }
}

// The present against its floor: job draws and presents, the floor puts
// the same window rows; the drawing alone is taken off the present's time.
void present_against_floor(benchmark::State& state, const std::function<void()>& draw, PictureScaler::Rows rows) {
    const double draw_us = average_us(draw);
    run_against_floor(
        state,
        [&] {
            draw();
            pause_ms(0);
        },
        [&] { floor_present->present(rows.first, rows.last); });
    const double floor_us = state.counters["floor_us"];
    const double present_us = state.counters["x_floor"] * floor_us;
    state.counters["draw_us"] = draw_us;
    state.counters["rows"] = rows.last - rows.first;
    state.counters["x_floor"] = (present_us - draw_us) / floor_us;
}

// The answer's feedback as the game draws it: "CORRECT" in font 2, size 8,
// shown and then wiped out, one present after each.
void draw_feedback(bool shown) {
    settextstyle(2, 0, 8);
    setcolor(shown ? 11 : 0);
    text_x = 250;
    text_y = 440;
    write_line(&text_x, &text_y, "%s", "CORRECT");
}

void BM_present_feedback(benchmark::State& state) {
    // The library may call this more than once; a call before may have
    // left the feedback shown.
    draw_feedback(false);
    auto before = std::make_unique<Screen>(screen);
    draw_feedback(true);
    int first = 0, last = 0;
    changed_rows(*before, screen, first, last);
    draw_feedback(false);
    pause_ms(0);
    bool shown = false;
    present_against_floor(
        state, [&] { draw_feedback(shown = !shown); }, output_rows(first, last));
}
BENCHMARK(BM_present_feedback)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Every pixel changed: the screen cleared to another colour.
void BM_present_whole_screen(benchmark::State& state) {
    int colour = 0;
    present_against_floor(
        state,
        [&] {
            setfillstyle(SOLID_FILL, colour = (colour + 1) % 16);
            bar(0, 0, screen_width - 1, screen_height - 1);
        },
        output_rows(0, screen_height));
    clearviewport();
}
BENCHMARK(BM_present_whole_screen)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full-screen") == 0)
            start_sdl_in_full_screen();
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    use_sdl_backend();
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) {
        std::fprintf(stderr, "present_bench: cannot start graphics: %s\n", graph_failure_reason());
        return 255;
    }
    pause_ms(300);  // the window mapped, in full screen when asked, and shown once
    int width = 0, height = 0;
    surface_size(width, height);
    std::printf("window surface %d x %d\n", width, height);
    XcbPresentFloor floor;
    if (const std::string why = floor.open(SDL_GetWindowFromID(1), width, height); !why.empty()) {
        std::fprintf(stderr, "present_bench: %s\n", why.c_str());
        closegraph();
        return 255;
    }
    floor_present = &floor;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    closegraph();
    return 0;
}
