// The game's command line: --help and --version answer on standard output
// without a display; --fullscreen starts the game; anything else is wrong
// usage, status 64, judged before graphics start. The tests run with no
// display, so a game that went on to start its window would end with 255
// ("cannot start graphics") instead.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run.hpp"

namespace {

const std::string usage_line = "usage: zelmor [--fullscreen] [--help] [--version]\n";

class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        // The programs inherit this environment: no display to open.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    static RunResult game(const std::vector<std::string>& args) {
        std::vector<std::string> argv{ZELMOR_GAME};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, ZELMOR_BINARY_DIR, 20);
    }
};

TEST_F(CommandLine, HelpGivesUsageKeysAndStatusesOnStandardOutput) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"--help", "--version"},
                                                 {"--version", "--help"},
                                                 {"--fullscreen", "--help"}}) {
        const RunResult r = game(args);
        SCOPED_TRACE(args.front() + " " + args.back());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind(usage_line, 0), 0u) << r.out;
        for (const char* part : {"Keys:", "a b c d", "ESC", "Alt+Enter, F11", "64 wrong usage", "zelpic.bgi"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part << " not in:\n" << r.out;
    }
}

TEST_F(CommandLine, VersionIsTheReleaseVersion) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--fullscreen", "--version"}}) {
        const RunResult r = game(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string("zelmor ") + ZELMOR_VERSION + "\n");
        EXPECT_EQ(r.err, "");
    }
}

// The options that start the game reach graphics: with no display that is
// status 255 and its message, as without arguments.
TEST_F(CommandLine, FullscreenAndNoArgumentStartTheGame) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--fullscreen"}, {"--fullscreen", "--fullscreen"}}) {
        const RunResult r = game(args);
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_EQ(r.err.rfind("zelmor: cannot start graphics: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CommandLine, AnythingElseIsWrongUsageBeforeGraphicsStart) {
    struct Case {
        std::vector<std::string> args;
        std::string shown;  // the argument as the message names it
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"-h"}, "-h"},
        {{"help"}, "help"},
        {{""}, ""},
        {{"--fullscreen=yes"}, "--fullscreen=yes"},
        {{"--"}, "--"},
        {{"--HELP"}, "--HELP"},
        // Wrong usage wins over --help and --version anywhere on the line.
        {{"--help", "zelpic.bgi"}, "zelpic.bgi"},
        {{"--version", "-v"}, "-v"},
        {{"--fullscreen", "x"}, "x"},
        // Control characters are shown, not sent to the terminal, by the
        // rule of every message: C0, DEL and C1 as \xNN, the backslash
        // doubled, other UTF-8 as it is.
        {{"\x1b[2J\x07\x7f"}, "\\x1B[2J\\x07\\x7F"},
        {{"\xc2\x9b"
          "2J"},
         "\\xC2\\x9B2J"},
        {{"a\\b"}, "a\\\\b"},
        {{"zo\xc3\xab"}, "zo\xc3\xab"},
    };
    for (const Case& c : cases) {
        const RunResult r = game(c.args);
        SCOPED_TRACE("argument '" + c.shown + "'");
        EXPECT_EQ(r.status, 64) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zelmor: unknown argument '" + c.shown + "'\n" + usage_line);
    }
}

}  // namespace

// The tools take --help and --version too, and keep their own status for
// wrong usage.
TEST_F(CommandLine, ToolsAnswerHelpAndVersionAndKeepTheirUsageStatus) {
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int status;
        std::string out_start;  // standard output starts with it
        std::string err_start;  // standard error starts with it
    };
    const std::string version = ZELMOR_VERSION;
    const Case cases[] = {
        {ZELPIC, {"--help"}, 0, "usage: zelpic info FILE\n", ""},
        {ZELPIC, {"--version"}, 0, "zelpic " + version + "\n", ""},
        {ZELPIC, {"--bogus"}, 2, "", "zelpic: "},
        {ZELPIC, {"--version", "x"}, 2, "", "zelpic: "},
        {ZELMAP, {"--help"}, 0, "usage: zelmap SOURCE OUT.bgi [PREVIEW.png]\n", ""},
        {ZELMAP, {"--version"}, 0, "zelmap " + version + "\n", ""},
        {ZELMAP, {"--bogus"}, 2, "", ""},
        {ZELMAP, {"--version", "x"}, 2, "", ""},
        {ZELMOR_REPLAY, {"--help"}, 0, "usage: zelmor-replay ", ""},
        {ZELMOR_REPLAY, {"--version"}, 0, "zelmor-replay " + version + "\n", ""},
        {ZELMOR_REPLAY, {"--bogus"}, 64, "", "zelmor-replay: "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{c.tool};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult r = run_program(argv, ZELMOR_BINARY_DIR, 20);
        SCOPED_TRACE(std::string(c.tool) + " " + c.args.front());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << r.out;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            if (c.args.front() == "--version") { EXPECT_EQ(r.out, c.out_start); }
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err, "");
            EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
        }
    }
}

// What the game and the tools print on standard output is checked as it is
// written and closed: into a full disk (/dev/full) each ends with one line,
// "PROGRAM: write error: No space left on device", and status 1, but
// zelmor-replay, whose own errors end with 64; the game's out-of-memory end
// keeps its 12 whatever its two lines on standard output meet.
TEST_F(CommandLine, StandardOutputThatCannotBeWrittenIsAnError) {
    struct Case {
        const char* program;  // as its line names it
        std::vector<std::string> argv;
        int status;
        bool says_write_error;
    };
    const std::string picture = std::string(ZELMOR_BINARY_DIR) + "/zelpic.bgi";
    RunSettings into_full_disk;
    into_full_disk.cwd = ZELMOR_BINARY_DIR;
    into_full_disk.timeout_s = 20;
    into_full_disk.stdout_path = "/dev/full";
    const Case cases[] = {
        {"zelmor", {ZELMOR_GAME, "--help"}, 1, true},
        {"zelmor", {ZELMOR_GAME, "--version"}, 1, true},
        {"zelpic", {ZELPIC, "info", picture}, 1, true},
        {"zelpic", {ZELPIC, "--help"}, 1, true},
        {"zelpic", {ZELPIC, "--version"}, 1, true},
        {"zelmap", {ZELMAP, "--help"}, 1, true},
        {"zelmap", {ZELMAP, "--version"}, 1, true},
        {"zelmor-replay", {ZELMOR_REPLAY, "--help"}, 64, true},
        {"zelmor-replay", {ZELMOR_REPLAY, "--version"}, 64, true},
        // Wrong usage says so on standard error, and that is all.
        {"zelmor", {ZELMOR_GAME, "--bogus"}, 64, false},
        {"zelpic", {ZELPIC, "--bogus"}, 2, false},
        {"zelmor-replay", {ZELMOR_REPLAY, "--bogus"}, 64, false},
        // The first block's memory refused: the two lines, then status 12.
        {"zelmor-replay", {ZELMOR_REPLAY, "--fail-alloc", "1", "xx"}, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.front() + " " + c.argv[1]);
        const RunResult r = run_program_with(c.argv, into_full_disk);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string line = std::string(c.program) + ": write error: No space left on device\n";
        if (c.says_write_error)
            EXPECT_EQ(r.err, line);
        else
            EXPECT_EQ(r.err.find("write error"), std::string::npos) << r.err;
    }
    // Written whole where it can be, as before.
    const RunResult info = run_program({ZELPIC, "info", picture});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("rules: all kept"), std::string::npos) << info.out;
}

// A close of standard output that fails (a network file system reports a
// delayed write error there) is an error too, also when nothing was left
// to write at the close: the tool's line with the reason, and status 1
// (64 for zelmor-replay).
TEST_F(CommandLine, AFailingCloseOfStandardOutputIsAnError) {
    struct Case {
        const char* program;  // as its line names it
        std::vector<std::string> argv;
        int status;
    };
    const std::string folder = make_temp_dir("close-fails");
    const std::string picture = std::string(ZELMOR_BINARY_DIR) + "/zelpic.bgi";
    RunSettings close_fails;
    close_fails.cwd = ZELMOR_BINARY_DIR;
    close_fails.timeout_s = 20;
    close_fails.stdout_close_error = EIO;
    const Case cases[] = {
        // Nothing written on standard output.
        {"zelpic", {ZELPIC, "topng", picture, folder + "/out.png"}, 1},
        {"zelmap", {ZELMAP, ZELMOR_SOURCE_DIR "/assets/zelmor_land.map", folder + "/map.bgi"}, 1},
        // Words written at the close, then the close fails.
        {"zelpic", {ZELPIC, "--version"}, 1},
        {"zelmor", {ZELMOR_GAME, "--version"}, 1},
        {"zelmor-replay", {ZELMOR_REPLAY, "--help"}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.front() + " " + c.argv[1]);
        const RunResult r = run_program_with(c.argv, close_fails);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, std::string(c.program) + ": write error: " + std::strerror(EIO) + "\n");
    }
    // The same commands end well when the close does.
    const RunResult topng = run_program({ZELPIC, "topng", picture, folder + "/again.png"});
    EXPECT_EQ(topng.status, 0) << topng.err;
    EXPECT_EQ(topng.err, "");
    std::filesystem::remove_all(folder);
}
