// The seam between the game and the machine, over a backend of the test's
// own: graphics mode on and off, what the platform does itself outside
// graphics mode, the key queue, block memory and how a picture that cannot
// be opened is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/files.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"

namespace {

// What the test backend was asked, and what it answers.
struct Script {
    bool opens = true;
    std::vector<int> keys;           // queued one at a time, at each await
    std::vector<std::string> calls;  // every call, in order
    int refuse_from = 0;             // refuse this take (1-based) and later; 0: never
    int takes = 0;
} script;

bool start(std::string& why) {
    script.calls.push_back("start");
    if (!script.opens) why = "no test display";
    return script.opens;
}
void stop() { script.calls.push_back("stop"); }
void await_key() {
    script.calls.push_back("await");
    if (!script.keys.empty()) {
        queue_key(script.keys.front());
        script.keys.erase(script.keys.begin());
    }
}
void pause(int ms) { script.calls.push_back("pause " + std::to_string(ms)); }
bool refuse(std::size_t) { return script.refuse_from && ++script.takes >= script.refuse_from; }

const Backend test_backend{
    .start_graphics = start, .stop_graphics = stop, .await_key = await_key, .pause = pause, .refuse_memory = refuse};

class Seam : public ::testing::Test {
protected:
    void SetUp() override {
        script = Script{};
        set_backend(&test_backend);
    }
    // Keys a test left queued are read in graphics mode, so the next test
    // starts with none.
    void TearDown() override {
        std::int16_t driver = 0, mode = 0;
        if (!graphics_on()) initgraph(&driver, &mode, "");
        script.keys.clear();
        while (key_waiting()) read_key();
        closegraph();
        set_backend(nullptr);
    }
};

TEST_F(Seam, InitgraphEntersVgaModeWithABlankScreenAndTheDefaultPalette) {
    std::memset(screen.pixels, 13, sizeof screen.pixels);
    screen.registers[6] = 6;
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(driver, 9) << "VGA";
    EXPECT_EQ(mode, 2) << "640 x 480, 16 colours";
    EXPECT_TRUE(graphics_on());
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) ASSERT_EQ(screen.pixels[y][x], 0) << x << "," << y;
    EXPECT_EQ(0, std::memcmp(screen.registers, default_registers, sizeof screen.registers));
    closegraph();
    EXPECT_FALSE(graphics_on());
    closegraph();  // once off, closing again asks the backend nothing
    EXPECT_EQ(script.calls, (std::vector<std::string>{"start", "stop"}));
}

TEST_F(Seam, AFailedStartLeavesGraphicsOffWithTheBackendsReason) {
    script.opens = false;
    std::memset(screen.pixels, 13, sizeof screen.pixels);
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, grNotDetected);
    EXPECT_EQ(graphresult(), grNotDetected);
    EXPECT_STREQ(graph_failure_reason(), "no test display");
    EXPECT_FALSE(graphics_on());
    EXPECT_EQ(screen.pixels[100][100], 13) << "nothing is reset when graphics do not start";
}

TEST_F(Seam, WithoutABackendGraphicsDoNotStart) {
    set_backend(nullptr);
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, grNotDetected);
    EXPECT_STREQ(graph_failure_reason(), "no backend");
}

TEST_F(Seam, OutsideGraphicsModeAKeyIsEscAndAPauseIsNone) {
    script.keys = {'a'};
    EXPECT_EQ(read_key(), 27);
    pause_ms(2000);
    EXPECT_TRUE(script.calls.empty()) << "the backend was asked " << script.calls.front();
}

TEST_F(Seam, KeysComeInTheOrderQueuedWhateverAwaitsThem) {
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    // Keys heard during a pause wait in the queue for the next reads.
    queue_key('b');
    queue_key(0);
    queue_key(59);
    script.keys = {'c'};
    pause_ms(2000);
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(read_key(), 0);
    EXPECT_EQ(read_key(), 59);
    EXPECT_EQ(read_key(), 'c');
    EXPECT_FALSE(key_waiting());
    // Every read shows the screen first, queued keys or not.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"start", "pause 2000", "await", "await", "await", "await"}));
}

TEST_F(Seam, BlockMemoryIsCountedAndRefusedWhenTheBackendSays) {
    script.refuse_from = 3;
    const int before = block_pieces_held();
    void* first = take_block_memory(65535);
    void* second = take_block_memory(6);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(block_pieces_held(), before + 2);
    EXPECT_EQ(take_block_memory(100), nullptr);
    EXPECT_EQ(block_pieces_held(), before + 2) << "a refused piece is not held";
    release_block_memory(nullptr);
    EXPECT_EQ(block_pieces_held(), before + 2) << "giving back no piece gives back nothing";
    release_block_memory(first);
    release_block_memory(second);
    EXPECT_EQ(block_pieces_held(), before);
}

// The end of the program leaves graphics mode, then gives the backend its
// last words with the status, then ends with it.
TEST_F(Seam, TheEndClosesGraphicsThenTellsTheBackendTheStatus) {
    static const Backend ending{.start_graphics = start,
                                .stop_graphics = [] { std::fputs("stop;", stderr); },
                                .await_key = await_key,
                                .pause = pause,
                                .on_end = [](int status) { std::fprintf(stderr, "end %d;", status); }};
    EXPECT_EXIT(
        {
            set_backend(&ending);
            std::int16_t driver = 0;
            std::int16_t mode = 0;
            initgraph(&driver, &mode, "");
            end_program(12);
        },
        testing::ExitedWithCode(12), "^stop;end 12;$");
}

// A picture that cannot be opened is named with the current folder, and a
// missing one with the backend's hint; where the backend's folder is none the
// player knows, without the folder.
// A new folder of the test's own as the current folder, for as long as it
// lives; then the folder before, and the new one gone.
class InScratchFolder {
public:
    InScratchFolder() : before_(std::filesystem::current_path()) {
        std::string folder = (std::filesystem::temp_directory_path() / "zelmor-seam-XXXXXX").string();
        if (!mkdtemp(folder.data())) throw std::runtime_error("no scratch folder");
        folder_ = std::filesystem::canonical(folder);
        std::filesystem::current_path(folder_);
    }
    ~InScratchFolder() {
        set_backend(nullptr);
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(folder_);
    }
    std::string path() const { return folder_.string(); }

private:
    std::filesystem::path before_, folder_;
};

TEST(PictureFile, ThatCannotBeOpenedIsNamedInTheFolderOrWithoutOne) {
    const InScratchFolder scratch;
    const std::string here = scratch.path();
    std::ofstream("plain") << "a file, not a folder";
    const Backend in_folder{.missing_picture_hint = "look beside the game"};
    const Backend no_folder{.missing_picture_hint = "look beside the game", .hide_current_folder = true};
    struct Case {
        const Backend* backend;
        const char* name;
        std::string why;
    };
    const Case cases[] = {
        {&in_folder, "zelpic.bgi",
         "cannot be opened in " + here + ": No such file or directory (look beside the game)"},
        {&in_folder, "plain/zelpic.bgi", "cannot be opened in " + here + ": Not a directory"},
        {&no_folder, "zelpic.bgi", "cannot be opened: No such file or directory (look beside the game)"},
        {&no_folder, "plain/zelpic.bgi", "cannot be opened: Not a directory"},
        {nullptr, "zelpic.bgi", "cannot be opened in " + here + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        set_backend(c.backend);
        long long length = -1;
        std::string why;
        EXPECT_EQ(open_picture_file(c.name, length, why), -1) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

// A picture the backend holds itself: the seam's picture calls go to the
// backend's, never to the system's files (a file of that name in the
// current folder is not read), and one it does not hold is named as a
// missing file is, with the backend's hint.
namespace held {
const std::string bytes = "the picture's bytes";
long long at = 0;
int open(const char* name, long long& length) {
    if (std::string(name) != "held.bgi") {
        errno = ENOENT;
        return -1;
    }
    length = static_cast<long long>(bytes.size());
    at = 0;
    return 7;
}
long long read(int, void* to, std::size_t count) {
    const long long n = std::min<long long>(static_cast<long long>(count), static_cast<long long>(bytes.size()) - at);
    std::memcpy(to, bytes.data() + at, static_cast<std::size_t>(n));
    at += n;
    return n;
}
bool seek(int, long long offset) {
    at = offset;
    return true;
}
int closed = 0;
void close(int file) { closed = file; }
const PictureFileCalls calls{open, read, seek, close};
}  // namespace held

TEST(PictureFile, HeldByTheBackendIsReadThroughItsCalls) {
    const InScratchFolder scratch;
    std::ofstream("held.bgi") << "the file on the disk";
    std::ofstream("other.bgi") << "another file on the disk";
    const Backend holding{
        .missing_picture_hint = "the page fetches it", .picture_file = &held::calls, .hide_current_folder = true};
    set_backend(&holding);
    long long length = -1;
    std::string why;
    const int file = open_picture_file("held.bgi", length, why);
    ASSERT_EQ(file, 7) << why;
    EXPECT_EQ(length, static_cast<long long>(held::bytes.size()));
    std::string read(64, '\0');
    EXPECT_TRUE(seek_picture_file(file, 4, why));
    const long long got = read_picture_file(file, read.data(), read.size(), why);
    EXPECT_EQ(read.substr(0, static_cast<std::size_t>(got)), held::bytes.substr(4)) << "read to its end, not past";
    close_picture_file(file);
    EXPECT_EQ(held::closed, 7);
    EXPECT_EQ(open_picture_file("other.bgi", length, why), -1) << "the disk's file is not the backend's";
    EXPECT_EQ(why, "cannot be opened: No such file or directory (the page fetches it)");
}

}  // namespace
