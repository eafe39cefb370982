// Timings of the drawing and of the whole game, in this process and as a
// process of its own, each beside its floor: the least work that any way
// of doing the same job has to do, measured in the same run, between the
// benchmark's own calls. A figure far above its floor is where the time
// goes; one close to it has nothing left to win.
//
//   floor_us  the floor's time per run, in microseconds
//   x_floor   the benchmark's time divided by its floor's
//
// Reporting only: nothing here fails on a timing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "against_floor.hpp"
#include "flow/prompt.hpp"
#include "flow/sequence.hpp"
#include "flow/write_line.hpp"
#include "picture/loader.hpp"
#include "picture/records.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/headless/headless.hpp"
#include "platform/picture_source.hpp"
#include "quiz/question.hpp"
#include "quiz/score.hpp"

using zelmor::HeadlessOptions;
using zelmor::PictureFile;
using zelmor::reset_graphics;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::set_picture_source;
using zelmor::use_headless_backend;

namespace {

// The longest option line of the quiz, drawn as the questions draw it.
const char* const longest_option_line = "(a)from marshland (b)from mountains (c)from ocean (d)from Dog Bay";

// The bytes of the map picture the build drew, or empty.
std::vector<std::uint8_t> map_file_bytes() {
    std::ifstream in(ZELMOR_MAP_PICTURE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The map's blocks, each copied into memory of its own as the loader holds
// them, and the screen rows they are drawn at.
struct PreparedMap {
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<int> rows;
    std::vector<int> drawn_rows;  // rows of each block that land on the screen
    std::string error;
};

PreparedMap prepare_map() {
    PreparedMap map;
    const std::vector<std::uint8_t> bytes = map_file_bytes();
    if (bytes.empty()) {
        map.error = std::string("cannot read ") + ZELMOR_MAP_PICTURE;
        return map;
    }
    Picture picture;
    map.error = read_picture(bytes, picture);
    if (!map.error.empty()) return map;
    for (const PlacedBlock& placed : picture.blocks) {
        const auto* start = bytes.data() + placed.offset;
        map.blocks.emplace_back(start, start + picture.plan.block_size);
        map.rows.push_back(placed.row);
        const int rows = std::min(picture.plan.rows, screen_height - placed.row);
        map.drawn_rows.push_back(rows > 0 ? rows : 0);
    }
    return map;
}

// The least a whole-map draw must do: write every pixel of its rows once.
void map_floor(const PreparedMap& map) {
    for (std::size_t k = 0; k < map.blocks.size(); ++k)
        std::memset(&screen.pixels[map.rows[k]][0], static_cast<int>(k + 1),
                    static_cast<std::size_t>(map.drawn_rows[k]) * screen_width);
    benchmark::DoNotOptimize(screen.pixels);
}

// A folder under the temporary folder with a copy of the built map as
// zelpic.bgi; removed at the end of the benchmark.
struct MapFolder {
    std::filesystem::path folder;
    std::string error;
    MapFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/zelmor-bench-XXXXXX";
        if (!mkdtemp(templ.data())) {
            error = "cannot make a temporary folder";
            return;
        }
        folder = templ;
        std::error_code failed;
        std::filesystem::copy_file(ZELMOR_MAP_PICTURE, folder / "zelpic.bgi", failed);
        if (failed) error = std::string("cannot copy ") + ZELMOR_MAP_PICTURE + ": " + failed.message();
    }
    ~MapFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string picture() const { return (folder / "zelpic.bgi").string(); }
};

// Standard error goes to /dev/null while it lives: the headless backend logs
// every wait there, and the terminal's time is not the game's.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, STDERR_FILENO);
            close(null_fd);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// putimage of the whole 640 x 388 map as the loader draws it: five strips,
// one after the other, their blocks already in memory.
void BM_putimage_map(benchmark::State& state) {
    reset_graphics();
    const PreparedMap map = prepare_map();
    if (!map.error.empty()) {
        state.SkipWithError(map.error.c_str());
        return;
    }
    auto draw = [&] {
        for (std::size_t k = 0; k < map.blocks.size(); ++k) putimage(0, map.rows[k], map.blocks[k].data(), COPY_PUT);
        benchmark::DoNotOptimize(screen.pixels);
    };
    run_against_floor(state, draw, [&] { map_floor(map); });
    int pixels = 0;
    for (int rows : map.drawn_rows) pixels += rows * screen_width;
    state.counters["pixels"] = pixels;
}
BENCHMARK(BM_putimage_map)->Unit(benchmark::kMicrosecond)->UseManualTime();

// write_line of the longest option line in font 2 size 6, where the
// questions put it. Its floor writes as many bytes as the line has pixels.
void BM_write_line_longest(benchmark::State& state) {
    reset_graphics();
    settextstyle(2, 0, 6);
    auto draw = [] {
        text_x = 0;
        text_y = 410;
        setcolor(15);
        write_line(&text_x, &text_y, "%s", longest_option_line);
        benchmark::DoNotOptimize(screen.pixels);
    };
    clearviewport();
    draw();
    std::size_t written = 0;
    for (const auto& row : screen.pixels)
        for (std::uint8_t p : row) written += p != 0;
    if (written == 0) {
        state.SkipWithError("the option line drew no pixels");
        return;
    }
    std::vector<std::uint8_t> target(written);
    run_against_floor(state, draw, [&] {
        std::memset(target.data(), 15, written);
        benchmark::DoNotOptimize(target.data());
    });
    state.counters["pixels"] = static_cast<double>(written);
}
BENCHMARK(BM_write_line_longest)->Unit(benchmark::kMicrosecond)->UseManualTime();

// showit of the built map from a file in a temporary folder: open, read,
// check, install the palette, draw five strips. Its floor reads the file's
// bytes with fread and writes the map's pixels.
void BM_showit_map(benchmark::State& state) {
    reset_graphics();
    const MapFolder folder;
    const PreparedMap map = prepare_map();
    if (!folder.error.empty() || !map.error.empty()) {
        state.SkipWithError((folder.error + map.error).c_str());
        return;
    }
    const std::string path = folder.picture();
    PictureFile file;
    set_picture_source(&file);
    std::vector<std::uint8_t> buffer(std::filesystem::file_size(path));
    const auto floor = [&] {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) return;
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), in));
        std::fclose(in);
        map_floor(map);
    };
    run_against_floor(
        state,
        [&] {
            pic_name = path.c_str();
            pic_y = 0;
            showit();
            benchmark::DoNotOptimize(screen.pixels);
        },
        floor);
    pic_name = map_picture_name;
    set_picture_source(nullptr);
}
BENCHMARK(BM_showit_map)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The keys of a whole two-game run that ends normally: past the title and
// the instructions, 21 answers, past the score, yes, 21 answers, past the
// second score.
std::string two_game_keys() { return "xx" + std::string(21, 'a') + "x" + "y" + std::string(21, 'b') + "x"; }

// The state a run of the game starts from: zero, as when the program starts.
void fresh_game_state() {
    num_correct = 0;
    num_tries = 0;
    qnum = 0;
    pic_y = 0;
    last_key = 0;
    text_x = 0;
    text_y = 0;
}

// Plays the run once in a child process with its wait log in a file: a run
// that ended otherwise than normally (keys that no longer fit the game, a
// bad picture) would end the benchmark program from inside it, quietly.
// Empty when the run returned 0 after 42 answers of 2000 ms each; else what
// went wrong and the log's last line.
std::string trial_run(const HeadlessOptions& options, const std::filesystem::path& log_path) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return "cannot fork";
    if (child == 0) {
        const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log < 0) _exit(125);
        dup2(log, STDERR_FILENO);
        dup2(log, STDOUT_FILENO);
        fresh_game_state();
        use_headless_backend(options);
        const int status = run_game();
        std::fflush(nullptr);
        _exit(status);
    }
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    std::ifstream in(log_path);
    std::string line, last;
    int pauses = 0;
    while (std::getline(in, line)) {
        if (line.find("\tpause 2000") != std::string::npos) ++pauses;
        last = line;
    }
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0)
        return "the two-game run ended with status " +
               std::to_string(WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status)) + ": " +
               last;
    if (pauses != 42) return "the two-game run showed " + std::to_string(pauses) + " answers, not 42";
    return "";
}

// A whole two-game run headless on the virtual clock: title, instructions,
// two map loads with 21 questions each, both score screens and the replay
// offer. Its floor is the least work that gives the game's own block
// fills, each contiguous area as one memset: the eight clearviewports of a
// two-game run (title, instructions, before the map, score, offer, before
// the second map, second score, the end), the 42 blankings of the question
// band (rows 388 to 449, whole rows, so one area) and the two maps'
// putimage pixels (a strip's rows, one area each).
void BM_two_game_run(benchmark::State& state) {
    const MapFolder folder;
    const PreparedMap map = prepare_map();
    if (!folder.error.empty() || !map.error.empty()) {
        state.SkipWithError((folder.error + map.error).c_str());
        return;
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.folder);
    HeadlessOptions options;
    options.keys = two_game_keys();
    if (const std::string wrong = trial_run(options, folder.folder / "trial.log"); !wrong.empty()) {
        std::filesystem::current_path(before);
        state.SkipWithError(wrong.c_str());
        return;
    }
    auto run = [&] {
        fresh_game_state();
        use_headless_backend(options);
        benchmark::DoNotOptimize(run_game());
    };
    // Standard error is put on /dev/null once for all the runs, so that
    // its moves are no part of any run's time.
    const QuietStderr quiet;
    run_against_floor(state, run, [&] {
        for (int i = 0; i < 8; ++i) std::memset(screen.pixels, i, sizeof screen.pixels);
        // The band's 62 rows lie back to back: one memset for each blanking.
        for (int i = 0; i < 42; ++i) std::memset(screen.pixels[388], i, (449 - 388 + 1) * screen_width);
        map_floor(map);
        map_floor(map);
        benchmark::DoNotOptimize(screen.pixels);
    });
    std::filesystem::current_path(before);
}
BENCHMARK(BM_two_game_run)->Unit(benchmark::kMicrosecond)->UseManualTime();

// One run of program with args, in the current folder, its output to
// /dev/null, from the spawn until it has ended; its exit status in status
// (-1 when it could not be started or ended by a signal).
double process_us(const char* program, char* const* args, int& status) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    status = -1;
    if (posix_spawn(&child, program, &actions, nullptr, args, environ) == 0) {
        int wait_status = 0;
        if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
    }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double, std::micro>(end - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The same two-game run as a process of its own, as a player's or a
// script's run of zelmor-replay takes it: from the spawn until it has
// ended, the program loaded, the map picture read from a file, the waits
// logged. Its floors: /bin/true, the system's own program that does
// nothing (linked to the C library, as the system's programs are), and a
// program that does nothing linked as zelmor-replay is
// (bench/linked_nothing.cpp: whole where zelmor-replay is, else to its
// shared libraries), what its start and end cost before any of the game's
// work; the three take turns. Counters:
//   median_us  the run's median time (the benchmark's own is its mean)
//   floor_us   the median time of /bin/true
//   x_floor    median_us / floor_us
//   linked_us  the median time of the do-nothing program
//   x_linked   median_us / linked_us
//   static     1 when zelmor-replay and the do-nothing program are linked
//              whole, as static programs, 0 when to shared libraries
void BM_two_game_process(benchmark::State& state) {
    const MapFolder folder;
    if (!folder.error.empty()) {
        state.SkipWithError(folder.error.c_str());
        return;
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.folder);
    std::string keys = two_game_keys();
    char replay[] = ZELMOR_REPLAY;
    char* const replay_args[] = {replay, keys.data(), nullptr};
    char true_path[] = "/bin/true";
    char* const true_args[] = {true_path, nullptr};
    char linked_path[] = ZELMOR_LINKED_NOTHING;
    char* const linked_args[] = {linked_path, nullptr};
    int status = 0;
    process_us(replay, replay_args, status);
    if (status != 0) {
        std::filesystem::current_path(before);
        state.SkipWithError(("zelmor-replay ended with status " + std::to_string(status) + ", not 0").c_str());
        return;
    }
    std::vector<double> runs, floors, linked;
    int failed = 0;
    for (auto _ : state) {
        const double us = process_us(replay, replay_args, status);
        failed += status != 0;
        state.SetIterationTime(us / 1e6);
        runs.push_back(us);
        floors.push_back(process_us(true_path, true_args, status));
        failed += status != 0;
        linked.push_back(process_us(linked_path, linked_args, status));
        failed += status != 0;
    }
    std::filesystem::current_path(before);
    if (failed) {
        state.SkipWithError((std::to_string(failed) + " of the runs did not end with status 0").c_str());
        return;
    }
    const double run = median(runs), floor = median(floors), linked_floor = median(linked);
    state.counters["median_us"] = run;
    state.counters["floor_us"] = floor;
    state.counters["x_floor"] = floor > 0 ? run / floor : 0;
    state.counters["linked_us"] = linked_floor;
    state.counters["x_linked"] = linked_floor > 0 ? run / linked_floor : 0;
    state.counters["static"] = ZELMOR_REPLAY_LINKED_WHOLE;
}
BENCHMARK(BM_two_game_process)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
