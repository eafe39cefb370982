// The seam between the game and the machine, over a backend of the test's
// own: graphics mode on and off, what the platform does itself outside
// graphics mode, the key queue, block memory, the steps of the program's
// end, the headless runner's own ends through it, and the picture's source:
// the regular file read at an offset, and how a picture that cannot be
// opened is named.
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
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/headless/headless.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"
#include "platform/program_end.hpp"

using zelmor::at_program_end;
using zelmor::Backend;
using zelmor::block_pieces_held;
using zelmor::default_registers;
using zelmor::graph_failure_reason;
using zelmor::graphics_on;
using zelmor::headless_failed;
using zelmor::headless_keys_ran_out;
using zelmor::HeadlessOptions;
using zelmor::key_waiting;
using zelmor::open_picture;
using zelmor::PictureFile;
using zelmor::PictureSource;
using zelmor::queue_key;
using zelmor::screen;
using zelmor::screen_height;
using zelmor::screen_width;
using zelmor::set_backend;
using zelmor::use_headless_backend;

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

// The steps registered for the end run at the end, the last registered
// first, each once however often it was registered; graphics mode, left by
// the game before the end or never entered, is not left again.
TEST_F(Seam, TheEndRunsItsStepsLastFirstAndEachOnce) {
    static const Backend ending{.start_graphics = start,
                                .stop_graphics = [] { std::fputs("stop;", stderr); },
                                .await_key = await_key,
                                .pause = pause,
                                .on_end = [](int status) { std::fprintf(stderr, "end %d;", status); }};
    struct Case {
        const char* name;
        void (*run)();
        int status;
        const char* said;
    };
    static void (*const own)() = [] { std::fputs("own;", stderr); };
    const Case cases[] = {
        {"graphics entered twice, then a step of its own registered twice",
         [] {
             std::int16_t driver = 0, mode = 0;
             initgraph(&driver, &mode, "");
             closegraph();
             initgraph(&driver, &mode, "");
             at_program_end(own);
             at_program_end(own);
             end_program(1);
         },
         1, "^stop;own;stop;end 1;$"},
        {"graphics left by the game before the end",
         [] {
             std::int16_t driver = 0, mode = 0;
             initgraph(&driver, &mode, "");
             closegraph();
             end_program(0);
         },
         0, "^stop;end 0;$"},
        {"a step that ends the program itself",
         [] {
             at_program_end([] { std::fputs("first;", stderr); });
             at_program_end([] {
                 std::fputs("ending;", stderr);
                 end_program(3);
             });
             end_program(2);
         },
         3, "^ending;first;end 3;$"},
        {"graphics never entered", [] { end_program(64); }, 64, "^end 64;$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                set_backend(&ending);
                c.run();
            },
            testing::ExitedWithCode(c.status), c.said);
    }
}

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
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(folder_);
    }
    std::string path() const { return folder_.string(); }

private:
    std::filesystem::path before_, folder_;
};

// A picture that cannot be opened is named with the current folder, and a
// missing one with the source's hint; where the source's folder is none the
// player knows, without the folder.
TEST(PictureSource, ThatCannotBeOpenedIsNamedInTheFolderOrWithoutOne) {
    const InScratchFolder scratch;
    const std::string here = scratch.path();
    std::ofstream("plain") << "a file, not a folder";
    std::filesystem::create_directory("folder.bgi");
    PictureFile in_folder("look beside the game");
    PictureFile no_folder("look beside the game");
    no_folder.names_current_folder = false;
    PictureFile no_hint;
    struct Case {
        PictureSource* source;
        const char* name;
        std::string why;
    };
    const Case cases[] = {
        {&in_folder, "zelpic.bgi",
         "cannot be opened in " + here + ": No such file or directory (look beside the game)"},
        {&in_folder, "plain/zelpic.bgi", "cannot be opened in " + here + ": Not a directory"},
        {&in_folder, "folder.bgi", "is not a regular file"},
        {&no_folder, "zelpic.bgi", "cannot be opened: No such file or directory (look beside the game)"},
        {&no_folder, "plain/zelpic.bgi", "cannot be opened: Not a directory"},
        {&no_hint, "zelpic.bgi", "cannot be opened in " + here + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(open_picture(*c.source, c.name, why), -1) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

// The regular file is read at the offsets asked, in any order, as many
// bytes as it holds from there: fewer at its end, none past it.
TEST(PictureSource, AFileIsReadAtEachOffsetAsked) {
    const InScratchFolder scratch;
    std::ofstream("picture.bgi") << "0123456789";
    PictureFile file;
    std::string why;
    ASSERT_EQ(open_picture(file, "picture.bgi", why), 10) << why;
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::string got;
    };
    const Case cases[] = {{6, 4, "6789"}, {2, 3, "234"}, {0, 1, "0"}, {8, 10, "89"}, {10, 5, ""}, {50, 5, ""}};
    for (const Case& c : cases) {
        std::string bytes(c.count, '\0');
        const long long got = file.read_at(c.offset, reinterpret_cast<std::uint8_t*>(bytes.data()), c.count, why);
        ASSERT_GE(got, 0) << why;
        EXPECT_EQ(bytes.substr(0, static_cast<std::size_t>(got)), c.got) << "at " << c.offset;
    }
    file.close();
    std::string byte(1, '\0');
    EXPECT_EQ(file.read_at(0, reinterpret_cast<std::uint8_t*>(byte.data()), 1, why), -1) << "read after its close";
    EXPECT_EQ(why, "cannot be read: Bad file descriptor");
}

}  // namespace

// The headless runner's own ends (the keys run out, a shot cannot be
// written) go through the program's end like the game's: the steps
// registered for it run, and the runner's status is the one the program
// ends with.
TEST(BackendsEnd, TheHeadlessRunnersOwnEndsRunTheEndsSteps) {
    struct Case {
        const char* name;
        HeadlessOptions options;
        int status;
    };
    const auto options = [](std::string keys, std::string shots_dir) {
        HeadlessOptions o;
        o.program = "runner";
        o.keys = std::move(keys);
        o.shots_dir = std::move(shots_dir);
        return o;
    };
    const Case cases[] = {
        {"the keys ran out", options("", ""), headless_keys_ran_out},
        {"a shot cannot be written", options("x", "/nonexistent/zelmor-shots"), headless_failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                use_headless_backend(c.options);
                std::int16_t driver = 0;
                std::int16_t mode = 0;
                initgraph(&driver, &mode, "");
                at_program_end([] { std::fputs("step;", stderr); });
                read_key();
            },
            testing::ExitedWithCode(c.status), "step;$");
    }
}
