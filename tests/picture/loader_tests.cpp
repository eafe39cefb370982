// The picture loader: in-process for where it draws and how it takes
// memory, and through the game (zelmor-replay) for the ways it ends the
// program: out of memory (status 12) and a bad file (status 2).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "bad_files.hpp"
#include "picture/loader.hpp"
#include "picture/records.hpp"
#include "picture_bytes.hpp"
#include "platform/backend.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"
#include "platform/png/png_image.hpp"
#include "support/run.hpp"

using zelmor::Backend;
using zelmor::block_pieces_held;
using zelmor::default_registers;
using zelmor::ega_rgb;
using zelmor::IndexedImage;
using zelmor::OpenFault;
using zelmor::PictureFile;
using zelmor::PictureSource;
using zelmor::read_indexed_png;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::set_backend;
using zelmor::set_picture_source;

namespace {

constexpr std::uint8_t untouched = 0xFF;

// A backend that records the block memory asked for, and the most pieces
// held at once, and refuses the piece it is told to.
struct MemoryLog {
    std::vector<std::size_t> sizes;  // every piece asked for, in order
    int most_held = 0;
    int fail_at = 0;  // this take (1-based) gets none; 0: never
} memory_log;

bool open_ok(std::string&) { return true; }
void close_none() {}
void no_key() {}
void no_pause(int) {}
bool refuse_logged(std::size_t size) {
    memory_log.sizes.push_back(size);
    if (static_cast<int>(memory_log.sizes.size()) == memory_log.fail_at) return true;
    memory_log.most_held = std::max(memory_log.most_held, block_pieces_held() + 1);
    return false;
}
const Backend logging_backend{.start_graphics = open_ok,
                              .stop_graphics = close_none,
                              .await_key = no_key,
                              .pause = no_pause,
                              .refuse_memory = refuse_logged};

// Writes layout's file into a fresh folder and runs showit on it in-process,
// from pic_y 0 on a screen of untouched pixels.
void show_in_process(const std::vector<std::uint8_t>& bytes) {
    const ScratchFolder scratch("loader");
    const std::string& folder = scratch.path();
    const std::string path = folder + "/picture.bgi";
    write_bytes(path, bytes);
    memory_log = MemoryLog{};
    set_backend(&logging_backend);
    static PictureFile file;
    set_picture_source(&file);
    std::memset(screen.pixels, untouched, sizeof screen.pixels);
    std::memcpy(screen.registers, default_registers, sizeof screen.registers);
    static std::string name;
    name = path;
    pic_name = name.c_str();
    pic_y = 0;
    showit();
}

int wrong_pixels(int right, int last_row) {
    int wrong = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            wrong += screen.pixels[y][x] != (x <= right && y <= last_row ? pattern_pixel(x, y) : untouched);
    return wrong;
}

struct LoadCase {
    const char* name;
    int right;
    int bottom;
    int last_shown;  // last screen row drawn; -1: nothing
    std::int16_t pic_y_after;
    std::vector<std::size_t> takes;  // block memory asked for, in order
};
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoaderDraws : public testing::TestWithParam<LoadCase> {};

TEST_P(LoaderDraws, ThePictureOneBlockAtATime) {
    const LoadCase& c = GetParam();
    show_in_process(build_picture(TestPicture{.right = c.right, .bottom = c.bottom}));
    EXPECT_EQ(wrong_pixels(c.right, c.last_shown), 0);
    EXPECT_EQ(pic_y, c.pic_y_after);
    EXPECT_EQ(memory_log.sizes, c.takes);
    EXPECT_EQ(memory_log.most_held, 1);
    EXPECT_EQ(block_pieces_held(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LoaderDraws,
    testing::Values(LoadCase{"Bottom280", 199, 280, 280, 0, {28106}},
                    LoadCase{"Bottom281", 639, 281, 284, 285, std::vector<std::size_t>(5, 6 + 320 * 57)},
                    LoadCase{"Bottom379", 639, 379, 384, 385, std::vector<std::size_t>(5, 6 + 320 * 77)},
                    LoadCase{"Bottom479", 639, 479, 479, 485, std::vector<std::size_t>(5, 6 + 320 * 97)},
                    // Wider than the screen: read, but nothing of it drawn.
                    LoadCase{"WiderThanTheScreen", 640, 300, -1, 305, std::vector<std::size_t>(5, 6 + 4 * 81 * 61)},
                    // s = 6553: the rows below the fifth strip pass 32767 and are held there.
                    LoadCase{"LargestBottom", 0, 32767, 479, 32767, std::vector<std::size_t>(5, 6 + 4 * 6554)}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(Loader, InstallsThePaletteAndDrawsTheSameTheSecondTime) {
    TestPicture layout{.right = 639, .bottom = 387};
    layout.palette_size = 16;
    layout.colors[1] = 9;
    layout.colors[2] = -1;
    const std::vector<std::uint8_t> bytes = build_picture(layout);
    show_in_process(bytes);
    const std::vector<std::uint8_t> first(&screen.pixels[0][0], &screen.pixels[0][0] + sizeof screen.pixels);
    EXPECT_EQ(screen.registers[1], 9);
    EXPECT_EQ(screen.registers[2], default_registers[2]);
    show_in_process(bytes);
    EXPECT_EQ(0, std::memcmp(first.data(), screen.pixels, sizeof screen.pixels));
    EXPECT_EQ(pic_y, 390);
}

// A picture in memory as the loader's source, each read it is asked noted;
// the read numbered fail_at (1-based) fails.
class NotingSource : public PictureSource {
public:
    explicit NotingSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    struct Read {
        std::uint64_t offset;
        std::size_t count;
        bool operator==(const Read&) const = default;
        friend void PrintTo(const Read& read, std::ostream* out) { *out << read.count << " at " << read.offset; }
    };
    std::vector<Read> reads;
    std::size_t fail_at = 0;

    long long open(const char*, OpenFault&) override { return static_cast<long long>(bytes_.size()); }
    long long read_at(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
        reads.push_back({offset, count});
        if (reads.size() == fail_at) {
            why = "cannot be read: the test failed it";
            return -1;
        }
        const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(offset), bytes_.size());
        const std::size_t n = std::min(count, bytes_.size() - from);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(from), n, to);
        return static_cast<long long>(n);
    }
    void close() override {}

private:
    std::vector<std::uint8_t> bytes_;
};

// The loader's own geometry, its block size from imagesize as the game
// computes it and pic_y moved down strip by strip, against the walk's plan
// for the same header: each read at the plan's offset of the plan's block
// size, each piece of memory that size, each strip drawn at its row. Odd
// widths pad their rows; bottom 280 is the last single block.
struct GeometryCase {
    int right;
    int bottom;
};

TEST(Loader, ReadsAndDrawsWhereTheWalksPlanPutsEachBlock) {
    const GeometryCase cases[] = {{199, 280}, {12, 280}, {638, 281}, {0, 387}, {638, 387}, {2, 479}, {638, 479}};
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE("right " + std::to_string(c.right) + ", bottom " + std::to_string(c.bottom));
        TestPicture layout{.right = c.right, .bottom = c.bottom};
        layout.gap = 5;  // data_offset 32: the blocks' offsets are not the header's length
        const std::vector<std::uint8_t> bytes = build_picture(layout);
        PictureHeader header;
        PicturePlan plan;
        ASSERT_EQ(parse_header(bytes, header), "");
        ASSERT_EQ(plan_picture(header, plan), "");

        NotingSource source(bytes);
        memory_log = MemoryLog{};
        set_backend(&logging_backend);
        std::memset(screen.pixels, untouched, sizeof screen.pixels);
        pic_y = 0;
        const PictureDrawn drawn = draw_picture(source, bytes.size());
        set_backend(nullptr);

        EXPECT_EQ(drawn.fault, "");
        EXPECT_FALSE(drawn.out_of_memory);
        std::vector<NotingSource::Read> planned{{0, picture_header_length}};
        for (int k = 0; k < plan.count; ++k)
            planned.push_back({header.data_offset + static_cast<std::uint64_t>(k) * plan.block_size, plan.block_size});
        EXPECT_EQ(source.reads, planned) << "the reads are the walk's";
        EXPECT_EQ(memory_log.sizes, std::vector<std::size_t>(static_cast<std::size_t>(plan.count), plan.block_size));
        EXPECT_EQ(pic_y, plan.count == 1 ? 0 : block_row(plan, plan.count));
        const int last_row = std::min(block_row(plan, plan.count) - 1, screen_height - 1);
        EXPECT_EQ(wrong_pixels(c.right, last_row), 0);
        EXPECT_EQ(block_pieces_held(), 0);
    }
}

// A read that fails stops the loader at its block with the read's reason,
// the strips before it drawn and no memory held; the program goes on.
TEST(Loader, StopsAtAFailingReadWithItsReasonAndNoMemoryHeld) {
    const std::vector<std::uint8_t> bytes = build_picture(TestPicture{.right = 639, .bottom = 387});
    NotingSource source(bytes);
    source.fail_at = 4;  // the header, strips 1 and 2, then strip 3's read
    set_backend(&logging_backend);
    memory_log = MemoryLog{};
    std::memset(screen.pixels, untouched, sizeof screen.pixels);
    pic_y = 0;
    const PictureDrawn drawn = draw_picture(source, bytes.size());
    set_backend(nullptr);
    EXPECT_EQ(drawn.fault, "cannot be read: the test failed it");
    EXPECT_EQ(source.reads.size(), 4u) << "nothing read after the failure";
    EXPECT_EQ(pic_y, 2 * 78);
    EXPECT_EQ(wrong_pixels(639, 2 * 78 - 1), 0);
    EXPECT_EQ(block_pieces_held(), 0);
}

// Runs zelmor-replay "xx" (past the title and the instructions) in a
// folder holding bytes as zelpic.bgi, with shots and the extra options.
struct GameRun {
    explicit GameRun(const std::string& name) : scratch(name), folder(scratch.path()) {}
    ScratchFolder scratch;  // removed with the run
    std::string folder;
    RunResult result;
    IndexedImage end_shot;  // the screen when graphics mode ended, if it did
};
GameRun run_game_with(const std::vector<std::uint8_t>& bytes, std::vector<std::string> options,
                      const std::string& keys = "xx") {
    GameRun run("picture-game");
    write_bytes(run.folder + "/zelpic.bgi", bytes);
    std::vector<std::string> args{"--shots", run.folder + "/shots"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(keys);
    run.result = run_replay(args, run.folder);
    for (const auto& entry : std::filesystem::directory_iterator(run.folder + "/shots")) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.substr(name.size() - 8) == "-end.png") {
            EXPECT_EQ(read_indexed_png(entry.path().string(), run.end_shot), "");
        }
    }
    return run;
}

// Rows of shot that differ from the pattern in rows 0..last_row and from
// colour 0 below.
int wrong_rows(const IndexedImage& shot, int right, int last_row) {
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y) {
        bool row_wrong = false;
        for (int x = 0; x < shot.width; ++x) {
            const int expected = x <= right && y <= last_row ? pattern_pixel(x, y) : 0;
            row_wrong |= shot.pixels[static_cast<std::size_t>(y * shot.width + x)] != expected;
        }
        wrong += row_wrong;
    }
    return wrong;
}

const char* const out_of_heap = "Showit> Out of heap space.\nShowit> Press any key to abort.";

TEST(LoaderInTheGame, OutOfMemoryAtTheThirdStripEndsWithStatus12) {
    TestPicture layout{.right = 639, .bottom = 379};  // strips of 77 rows
    layout.colors[1] = 36;
    const GameRun run = run_game_with(build_picture(layout), {"--fail-alloc", "3"});
    EXPECT_EQ(run.result.status, 12) << run.result.err;
    EXPECT_EQ(run.result.out, out_of_heap);
    ASSERT_EQ(run.end_shot.width, 640);
    // Exactly the first two strips, rows 0..153, then nothing.
    EXPECT_EQ(wrong_rows(run.end_shot, 639, 153), 0);
    EXPECT_EQ(run.end_shot.palette.at(1), ega_rgb(36));
}

TEST(LoaderInTheGame, OutOfMemoryForASingleBlockComesAfterThePalette) {
    TestPicture layout{.right = 99, .bottom = 49};
    layout.colors[1] = 36;
    const GameRun run = run_game_with(build_picture(layout), {"--fail-alloc", "1"});
    EXPECT_EQ(run.result.status, 12) << run.result.err;
    EXPECT_EQ(run.result.out, out_of_heap);
    ASSERT_EQ(run.end_shot.width, 640);
    EXPECT_EQ(wrong_rows(run.end_shot, -1, -1), 0);
    EXPECT_EQ(run.end_shot.palette.at(1), ega_rgb(36));
}

TEST(LoaderInTheGame, TheSampleShowsAboveTheQuestionsInBothGames) {
    const std::string data = read_file(ZELMOR_SOURCE_DIR "/tests/fixtures/stripes.bgi");
    ASSERT_FALSE(data.empty());
    // Title, instructions, 21 answers, the score prompt, "y": the keys run
    // out at the second game's first question.
    const std::string keys = "xx" + std::string(21, 'a') + "xy";
    const GameRun run = run_game_with(std::vector<std::uint8_t>(data.begin(), data.end()), {}, keys);
    EXPECT_EQ(run.result.status, 3) << run.result.err;
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(run.folder + "/shots"))
        if (entry.path().filename().string().find("-key.png") != std::string::npos)
            shots.push_back(entry.path().string());
    std::sort(shots.begin(), shots.end());
    ASSERT_GE(shots.size(), 26u);
    // The first question of each game.
    for (const std::string& path : {shots[2], shots.back()}) {
        IndexedImage shot;
        ASSERT_EQ(read_indexed_png(path, shot), "");
        int wrong = 0;
        for (int y = 0; y < 388; ++y)
            for (int x = 0; x < 640; ++x)
                wrong += shot.pixels[static_cast<std::size_t>(y * 640 + x)] != (x / 40 + 3 * (y / 13)) % 16;
        EXPECT_EQ(wrong, 0) << path;
    }
}

// The one line a bad file gets, and nothing else from the game.
void expect_bad_picture_end(const GameRun& run, const std::string& message) {
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.result.out, "");
    const std::vector<std::string> lines = lines_with(run.result.err, "zelmor", false);
    ASSERT_EQ(lines.size(), 1u) << run.result.err;
    EXPECT_EQ(lines[0], "zelmor: zelpic.bgi: " + message);
    EXPECT_EQ(run.end_shot.width, 640) << "graphics mode ended before the message";
}

class BrokenPictureInTheGame : public testing::TestWithParam<BadFile> {};

TEST_P(BrokenPictureInTheGame, EndsWithOneLineAndStatus2) {
    const GameRun run = run_game_with(GetParam().bytes, {});
    expect_bad_picture_end(run, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(BadFiles, BrokenPictureInTheGame, testing::ValuesIn(bad_files()),
                         [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// What may stand where the picture should be, made in folder, and the
// message the game gives for it. A FIFO or a device is refused before the
// game could wait on it; a missing file's message says where the game
// looked and what to do.
struct NotAPicture {
    const char* name;
    std::function<void(const std::string& folder)> make;
    std::function<std::string(const std::string& folder)> message;
};

std::string missing_in(const std::string& folder) {
    return "cannot be opened in " + std::filesystem::canonical(folder).string() +
           ": No such file or directory (start zelmor-replay in the picture's folder)";
}
std::string not_regular(const std::string&) { return "is not a regular file"; }

void PrintTo(const NotAPicture& c, std::ostream* out) { *out << c.name; }

class NotAPictureInTheGame : public testing::TestWithParam<NotAPicture> {};

TEST_P(NotAPictureInTheGame, EndsWithOneLineAndStatus2) {
    GameRun run("not-a-picture");
    GetParam().make(run.folder);
    // A generous time-out: a game that waits on the file is caught, not timed.
    run.result = run_program({ZELMOR_REPLAY, "--shots", run.folder + "/shots", "xx"}, run.folder, 20);
    EXPECT_EQ(read_indexed_png(run.folder + "/shots/0003-end.png", run.end_shot), "");
    expect_bad_picture_end(run, GetParam().message(run.folder));
}

INSTANTIATE_TEST_SUITE_P(
    Loader, NotAPictureInTheGame,
    testing::Values(
        NotAPicture{"missing", [](const std::string&) {}, missing_in},
        NotAPicture{"a_link_to_nowhere",
                    [](const std::string& f) { std::filesystem::create_symlink("nowhere.bgi", f + "/zelpic.bgi"); },
                    missing_in},
        NotAPicture{"a_folder", [](const std::string& f) { std::filesystem::create_directory(f + "/zelpic.bgi"); },
                    not_regular},
        NotAPicture{"a_fifo", [](const std::string& f) { ASSERT_EQ(mkfifo((f + "/zelpic.bgi").c_str(), 0644), 0); },
                    not_regular},
        NotAPicture{"a_link_to_dev_zero",
                    [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f + "/zelpic.bgi"); },
                    not_regular}),
    [](const testing::TestParamInfo<NotAPicture>& info) { return std::string(info.param.name); });

TEST(LoaderInTheGame, AMissingFileNamesItsFolderWithControlCharactersEscaped) {
    const ScratchFolder top_scratch("odd-folder");
    const std::string& top = top_scratch.path();
    const std::string folder = top +
                               "/a\tb\x1b[31m\\c\x7f\xc2\x9b"
                               "d\xc3\xa9";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const RunResult result = run_replay({"xx"}, folder);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(
        lines_with(result.err, "zelmor", false),
        std::vector<std::string>{"zelmor: zelpic.bgi: cannot be opened in " + std::filesystem::canonical(top).string() +
                                 "/a\\x09b\\x1B[31m\\\\c\\x7F\\xC2\\x9Bd\xc3\xa9: No such file or directory "
                                 "(start zelmor-replay in the picture's folder)"});
}

TEST(LoaderInTheGame, AnUnreadableFileSaysWhyWithoutTheHint) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    GameRun run = run_game_with({1, 2, 3}, {}, "");
    ASSERT_EQ(chmod((run.folder + "/zelpic.bgi").c_str(), 0), 0);
    run.result = run_replay({"xx"}, run.folder);
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(lines_with(run.result.err, "zelmor", false),
              std::vector<std::string>{"zelmor: zelpic.bgi: cannot be opened in " +
                                       std::filesystem::canonical(run.folder).string() + ": Permission denied"});
}

}  // namespace
