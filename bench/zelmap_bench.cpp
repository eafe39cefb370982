// Timings of zelmap's reading, layout and drawing of a map source in this
// process: the map of Zelmor Land, and sources at the reader's limits
// (map_limits) laid out for the most work each limit lets through, so that
// every source zelmap takes is seen to be drawn in a moment.
//
// Reporting only: nothing here fails on a timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "layout.hpp"
#include "map_source.hpp"
#include "platform/graphics/screen.hpp"
#include "render.hpp"

using zelmor::ErrorText;
using zelmor::reset_screen;

namespace {

using zelmap::map_limits;

// The words separated by spaces, and the line's end.
std::string join(std::initializer_list<std::string> words) {
    std::string s;
    for (const std::string& w : words) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s += '\n';
}

// The head of every source below: a 640 x 388 map, its colours and a
// mainland of 4 points.
std::string head() {
    std::string s = "size 640 388\nscale 2\n";
    s += "colour 0 0 sea land coast river mountain peak marsh reed highway railroad city capital paper ink\n";
    for (int i = 1; i < 16; ++i)
        s += join({"colour", std::to_string(i), std::to_string(i), std::string("c").append(std::to_string(i))});
    return s + "mainland m \"Main\": 5,5 634,5 634,382 5,382\n";
}
constexpr int head_points = 4;

std::string statement(const std::string& start, int n, auto point) {
    std::string s = start + ":";
    for (int i = 0; i < n; ++i) (s += ' ') += point(i);
    return s + "\n";
}

std::string xy(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// n points zig-zagging from x 20 to x 620 and back within rows top..bottom.
auto zig_zag(int top, int bottom) {
    return [=](int i) { return xy(i % 2 ? 620 : 20, top + (i * (i % 2 ? 3 : 5)) % (bottom - top + 1)); };
}
// n points zig-zagging across the map from its top to its bottom.
auto across(int n, int phase) {
    return [=](int i) { return xy((i + phase) % 2 ? 620 : 20, 20 + i * 348 / (n - 1)); };
}

// The lines at their limits: the rivers, the railroad and highways with the
// rest of the lines' points.
std::string lines(bool side_by_side) {
    const int highway = map_limits.line_points - map_limits.river_points - map_limits.railroad_points;
    if (side_by_side)  // a bundle of each, the railroad just clear of the river's
        return statement("river r \"R\"", map_limits.river_points, zig_zag(100, 107)) +
               statement("railroad t \"T\"", map_limits.railroad_points, zig_zag(112, 119)) +
               statement("highway h \"1\"", highway, zig_zag(120, 127));
    return statement("river r \"R\"", map_limits.river_points, across(map_limits.river_points, 0)) +
           statement("railroad t \"T\"", map_limits.railroad_points, across(map_limits.railroad_points, 1)) +
           statement("highway h \"1\"", highway, across(highway, 1));
}

// Every area of peaks and reeds the limits let through, each over most of
// the map, its points on an ellipse.
std::string areas() {
    std::string s;
    const int points = map_limits.scattered_points / map_limits.scattered_areas;
    for (int a = 0; a < map_limits.scattered_areas; ++a)
        s += statement(
            std::string(a % 2 ? "mountains" : "marsh") + " k" + std::to_string(a) + " \"K\"", points, [=](int i) {
                const double angle = 2 * M_PI * i / points;
                return xy(320 + static_cast<int>(310 * std::cos(angle)), 194 + static_cast<int>(185 * std::sin(angle)));
            });
    return s;
}
int area_points() { return map_limits.scattered_points / map_limits.scattered_areas * map_limits.scattered_areas; }

// Reads, lays out and draws the source, as zelmap does before it writes.
void draw(benchmark::State& state, const std::string& source) {
    const auto canvas = zelmap::blank_canvas();
    for (auto _ : state) {
        zelmap::MapSource map;
        const ErrorText error = zelmap::parse_map(source, "bench.map", map);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        reset_screen(*canvas);
        const zelmap::Layout layout = zelmap::lay_out(map);
        zelmap::draw_map(map, layout, *canvas);
        benchmark::DoNotOptimize(layout.texts.data());
    }
}

void the_map_of_zelmor_land(benchmark::State& state) {
    std::ifstream in(ZELMOR_MAP_SOURCE, std::ios::binary);
    draw(state, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The lines crossing one another all over the map.
void crossing_lines(benchmark::State& state) { draw(state, head() + lines(false)); }

// Each cross-tie of the railroad beside the rivers' every segment.
void lines_side_by_side(benchmark::State& state) { draw(state, head() + lines(true)); }

// The areas of peaks and reeds with the lines through them and cities
// with the rest of the points.
void areas_lines_and_cities(benchmark::State& state) {
    const int cities = map_limits.points - head_points - area_points() - map_limits.line_points;
    std::string s = head() + areas() + lines(false);
    for (int i = 0; i < cities; ++i)
        s += join(
            {"city", std::string("c").append(std::to_string(i)), "\"C\":", xy(10 + i * 37 % 620, 10 + i * 53 % 370)});
    draw(state, s);
}

// The areas with labels of the rest of the points, each a text every
// peak and reed keeps clear of.
void areas_and_labels(benchmark::State& state) {
    const int labels = map_limits.points - head_points - area_points() - map_limits.line_points;
    std::string s = head() + areas() + lines(true);
    for (int i = 0; i < labels; ++i) s += join({"label m \"Wi\" 2 1 c1 c:", xy(20 + i * 37 % 600, 20 + i * 53 % 350)});
    draw(state, s);
}

// The largest labels the picture holds, with halo, box and frame, for
// every point but the mainland's.
void large_labels(benchmark::State& state) {
    std::string s = head();
    for (int i = 0; i < map_limits.points - head_points; ++i)
        s += "label m \"WWWWWWW\" 0 10 c1 c halo c2 box c3 frame c4: 320,194\n";
    draw(state, s);
}

}  // namespace

BENCHMARK(the_map_of_zelmor_land)->Unit(benchmark::kMillisecond);
BENCHMARK(crossing_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(lines_side_by_side)->Unit(benchmark::kMillisecond);
BENCHMARK(areas_lines_and_cities)->Unit(benchmark::kMillisecond);
BENCHMARK(areas_and_labels)->Unit(benchmark::kMillisecond);
BENCHMARK(large_labels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
