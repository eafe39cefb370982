// The game's command line: --help and --version answer on standard output
// without a display; --fullscreen starts the game; anything else is wrong
// usage, status 64, judged before graphics start. The tests run with no
// display, so a game that went on to start its window would end with 255
// ("cannot start graphics") instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/exit_status.hpp"
#include "support/run.hpp"

using zelmor::exit_bad_picture;
using zelmor::exit_no_graphics;
using zelmor::exit_no_memory;
using zelmor::exit_normal;
using zelmor::exit_quit;
using zelmor::exit_usage;
using zelmor::exit_write_error;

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

// Every way the game ends, by its name in platform/exit_status.hpp, and a
// phrase of what each place that lists the statuses says of it: the
// README's table, zelmor --help and the manual page zelmor(6), matched
// without regard to case or line breaks. nullptr: the place does not name
// that way (--help says nothing of its own words lost).
struct StatusCase {
    const char* name;
    int status;
    const char* readme;
    const char* help;
    const char* manual;
};

// clang-format off
const StatusCase status_cases[] = {
    {"exit_normal",      exit_normal,      "the game ended normally",              "the game ended",                 "the game ended normally"},
    {"exit_quit",        exit_quit,        "the window closed",                    "the window closed",              "the window was closed"},
    {"exit_write_error", exit_write_error, "cannot be written to standard output", nullptr,                          "could not be written to standard output"},
    {"exit_bad_picture", exit_bad_picture, "the picture file is missing",          "the picture is missing or damaged", "the map picture is missing"},
    {"exit_no_memory",   exit_no_memory,   "no memory for the picture",            "no memory for the picture",      "memory for the picture could not be had"},
    {"exit_usage",       exit_usage,       "an argument the game does not take",   "wrong usage",                    "an argument that is none of the options"},
    {"exit_no_graphics", exit_no_graphics, "graphics cannot start",                "graphics cannot start or were lost", "graphics could not start"},
};
// clang-format on

// text in lower case, every run of white space one space.
std::string folded(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isspace(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(std::tolower(c));
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A place's entries: each status it lists, in its order, with its words.
using Entries = std::vector<std::pair<int, std::string>>;

// The digits of text at at, as a number, with end just past them; -1 when
// no digit stands there.
int number_at(const std::string& text, std::size_t at, std::size_t& end) {
    end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end == at ? -1 : std::stoi(text.substr(at, end - at));
}

// The lines of text, without their line breaks.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The rows "| N | words |" of the README's section "Exit statuses".
Entries readme_entries(const std::string& readme) {
    const std::size_t from = readme.find("\n## Exit statuses\n");
    if (from == std::string::npos) return {};
    const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
    Entries out;
    for (const std::string& line : lines_of(section)) {
        std::size_t end = 0;
        const int status = line.rfind("| ", 0) == 0 ? number_at(line, 2, end) : -1;
        if (status < 0 || line.compare(end, 3, " | ") != 0 || !line.ends_with(" |")) continue;
        out.push_back({status, folded(line.substr(end + 3, line.size() - 2 - (end + 3)))});
    }
    return out;
}

// The entries "N words" of --help's "Exit status:", one after ", ".
Entries help_entries(const std::string& help) {
    const std::size_t from = help.find("Exit status: ");
    if (from == std::string::npos) return {};
    const std::string text = folded(help.substr(from + 13));
    // An entry starts at the text's start or after ", " with a number and a
    // space; its words run to the ", " before the next entry.
    struct Start {
        std::size_t at, words;
        int status;
    };
    std::vector<Start> starts;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at != 0 && (at < 2 || text.compare(at - 2, 2, ", ") != 0)) continue;
        std::size_t end = 0;
        if (const int status = number_at(text, at, end); status >= 0 && end < text.size() && text[end] == ' ')
            starts.push_back({at, end + 1, status});
    }
    Entries out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t stop = i + 1 < starts.size() ? starts[i + 1].at - 2 : text.size();
        out.push_back({starts[i].status, text.substr(starts[i].words, stop - starts[i].words)});
    }
    return out;
}

// The entries ".TP / .B N / words" of the manual page's EXIT STATUS, the
// words without their requests (".B --help" reads "--help").
Entries manual_entries(const std::string& page) {
    const std::size_t from = page.find("\n.SH EXIT STATUS\n");
    if (from == std::string::npos) return {};
    const std::size_t to = page.find("\n.SH ", from + 1);
    Entries out;
    bool status_next = false;
    for (std::string line : lines_of(page.substr(from + 17, to == std::string::npos ? to : to - from - 17))) {
        if (line == ".TP") {
            status_next = true;
            continue;
        }
        if (status_next && line.rfind(".B ", 0) == 0) {
            out.push_back({std::stoi(line.substr(3)), ""});
            status_next = false;
            continue;
        }
        if (out.empty()) continue;
        if (line.rfind(".", 0) == 0) line = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
        out.back().second = folded(out.back().second + " " + line);
    }
    return out;
}

}  // namespace

// The statuses are named in platform/exit_status.hpp and written out in the
// README, --help and the manual page: each place lists the header's
// statuses, no other, in rising order, and says of each way to end what the
// table says. The header itself is read too, so a status added there
// without a row here fails.
TEST_F(CommandLine, EveryExitStatusIsTheHeadersInTheReadmeTheHelpAndTheManualPage) {
    const std::string header = read_file(std::string(ZELMOR_SOURCE_DIR) + "/src/platform/exit_status.hpp");
    std::vector<std::string> names_in_header;
    for (const std::string& line : lines_of(header)) {
        // "constexpr int exit_NAME = N;"
        const std::string opening = "constexpr int ";
        const std::size_t equals = line.find(" = ");
        if (line.rfind(opening + "exit_", 0) != 0 || equals == std::string::npos) continue;
        const std::string name = line.substr(opening.size(), equals - opening.size());
        std::size_t end = 0;
        const int value = number_at(line, equals + 3, end);
        names_in_header.push_back(name);
        const auto row = std::find_if(std::begin(status_cases), std::end(status_cases),
                                      [&](const StatusCase& c) { return c.name == name; });
        if (row == std::end(status_cases))
            ADD_FAILURE() << name << " of exit_status.hpp has no row in the table";
        else
            EXPECT_EQ(row->status, value) << name;
    }
    EXPECT_EQ(names_in_header.size(), std::size(status_cases)) << "the table names a status the header does not";

    std::vector<int> statuses;
    for (const StatusCase& c : status_cases) statuses.push_back(c.status);
    std::sort(statuses.begin(), statuses.end());
    statuses.erase(std::unique(statuses.begin(), statuses.end()), statuses.end());

    const RunResult help = game({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    const struct {
        const char* place;
        Entries entries;
        const char* StatusCase::*phrase;
    } places[] = {
        {"README.md", readme_entries(read_file(std::string(ZELMOR_SOURCE_DIR) + "/README.md")), &StatusCase::readme},
        {"zelmor --help", help_entries(help.out), &StatusCase::help},
        {"zelmor.6", manual_entries(read_file(std::string(ZELMOR_SOURCE_DIR) + "/packaging/zelmor.6.in")),
         &StatusCase::manual},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.place);
        std::vector<int> listed;
        for (const auto& [status, words] : place.entries) listed.push_back(status);
        EXPECT_EQ(listed, statuses) << "the statuses listed, in their order";
        for (const StatusCase& c : status_cases) {
            if (!(c.*place.phrase)) continue;
            const auto entry = std::find_if(place.entries.begin(), place.entries.end(),
                                            [&](const auto& e) { return e.first == c.status; });
            if (entry == place.entries.end()) continue;  // the list above fails already
            EXPECT_NE(entry->second.find(c.*place.phrase), std::string::npos)
                << c.name << " (" << c.status << "): \"" << c.*place.phrase << "\" not in: " << entry->second;
        }
    }
}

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
// "PROGRAM: write error: No space left on device", and status 1 (fontproof's
// for a PNG it cannot write), but zelmor-replay, whose own errors end with 64; the game's out-of-memory end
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
        {"fontproof", {FONTPROOF, "--help"}, 1, true},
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

// zelmor-replay's log on standard error (the waits, and with --trace what
// is drawn and the game's progress) is its output: lost into a full disk or
// a closed standard error, the run ends with 64 whatever the game ended
// with, never with the status of a run whose log came out whole.
TEST_F(CommandLine, ReplayLogThatCannotBeWrittenIsAnError) {
    struct Case {
        const char* what;
        std::string keys;
        bool trace;
        int status;  // the status when the log is written
    };
    const std::string whole_game = "xx" + std::string(21, 'a') + "xn";
    const Case cases[] = {
        {"the keys run out", "x", true, 3},
        {"ESC at the title", "\\e", true, 1},
        {"a whole game declined at the offer", whole_game, true, 0},
        {"the waits alone, without --trace", "x", false, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{ZELMOR_REPLAY};
        if (c.trace) argv.push_back("--trace");
        argv.push_back(c.keys);
        RunSettings settings;
        settings.cwd = ZELMOR_BINARY_DIR;
        settings.timeout_s = 20;
        const RunResult written = run_program_with(argv, settings);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written.status, c.status) << written.err;
        EXPECT_NE(written.err, "");
        RunSettings full = settings;
        full.stderr_path = "/dev/full";
        EXPECT_EQ(run_program_with(argv, full).status, 64) << "standard error into /dev/full";
        RunSettings closed = settings;
        closed.stderr_as = RunSettings::Stream::closed;
        const RunResult unsaid = run_program_with(argv, closed);
        EXPECT_EQ(unsaid.status, 64) << "standard error closed";
        EXPECT_EQ(unsaid.out, "");
    }
}

// zelmor-replay's log is buffered: a run's lines go out when the buffer
// fills and at the end, not one write a line, so a whole game's log (46
// lines without --trace, some hundreds with it) costs a write or two
// per 64 KiB of it. Seen through strace, which counts the writes into
// standard error; the log itself must come out whole all the same.
TEST_F(CommandLine, ReplayLogGoesOutInFewWrites) {
    ASSERT_EQ(access("/usr/bin/strace", X_OK), 0) << "strace, which counts the writes, is not in /usr/bin";
    const std::string whole_game = "xx" + std::string(21, 'a') + "xn";
    const std::string calls =
        (std::filesystem::temp_directory_path() / ("replay-writes-" + std::to_string(getpid()))).string();
    for (const bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "with --trace" : "the waits alone");
        // LeakSanitizer cannot run under ptrace: a sanitized build looks for no leak here.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> argv{"/usr/bin/strace",
                                      "-qq",
                                      "-E",
                                      std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0",
                                      "-o",
                                      calls,
                                      "-e",
                                      "trace=write,writev",
                                      ZELMOR_REPLAY};
        if (trace) argv.push_back("--trace");
        argv.push_back(whole_game);
        RunSettings settings;
        settings.cwd = ZELMOR_BINARY_DIR;
        settings.timeout_s = 30;
        const RunResult run = run_program_with(argv, settings);
        std::ifstream in(calls);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(calls);
        ASSERT_EQ(run.status, 0) << run.err;
        std::size_t into_stderr = 0;
        for (std::size_t at = log.find("write(2,"); at != std::string::npos; at = log.find("write(2,", at + 1))
            ++into_stderr;
        for (std::size_t at = log.find("writev(2,"); at != std::string::npos; at = log.find("writev(2,", at + 1))
            ++into_stderr;
        std::size_t lines = 0;
        for (char c : run.err) lines += c == '\n';
        EXPECT_GE(lines, 40u) << "a whole game logs a line for each wait";
        EXPECT_NE(run.err.find("\tpause 2000\n"), std::string::npos) << run.err;
        EXPECT_LE(into_stderr, 2 * (run.err.size() / 65536 + 1)) << into_stderr << " writes for " << lines << " lines";
    }
}

// --help and --version into a pipe whose reader has gone end as the
// system's own tools do: killed by SIGPIPE, without a word; started with
// SIGPIPE ignored, with the write error ("Broken pipe") and the status of
// a full disk. The README's table of exit statuses says so.
TEST_F(CommandLine, HelpAndVersionIntoAPipeNobodyReads) {
    struct Case {
        const char* program;  // as its line names it
        std::vector<std::string> argv;
        int status;  // with SIGPIPE ignored
    };
    const Case cases[] = {
        {"zelmor", {ZELMOR_GAME, "--help"}, 1},
        {"zelmor", {ZELMOR_GAME, "--version"}, 1},
        {"zelpic", {ZELPIC, "--help"}, 1},
        {"zelmap", {ZELMAP, "--version"}, 1},
        {"zelmor-replay", {ZELMOR_REPLAY, "--help"}, 64},
        {"fontproof", {FONTPROOF, "--help"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.front() + " " + c.argv[1]);
        RunSettings settings;
        settings.cwd = ZELMOR_BINARY_DIR;
        settings.timeout_s = 20;
        settings.stdout_as = RunSettings::Stream::reader_gone;
        const RunResult killed = run_program_with(c.argv, settings);
        EXPECT_EQ(killed.status, 128 + SIGPIPE) << killed.err;
        EXPECT_EQ(killed.err, "");
        settings.sigpipe_ignored = true;
        const RunResult ignored = run_program_with(c.argv, settings);
        EXPECT_EQ(ignored.status, c.status) << ignored.err;
        EXPECT_EQ(ignored.err, std::string(c.program) + ": write error: Broken pipe\n");
    }
    const std::string all = read_file(std::string(ZELMOR_SOURCE_DIR) + "/README.md");
    const std::size_t from = all.find("\n## Exit statuses\n");
    ASSERT_NE(from, std::string::npos) << "README.md has no section Exit statuses";
    const std::string section = all.substr(from, all.find("\n## ", from + 1) - from);
    const std::size_t row = section.find("\n| 1 |");
    ASSERT_NE(row, std::string::npos) << "the table has no row for status 1";
    const std::string row_1 = section.substr(row, section.find('\n', row + 1) - row);
    EXPECT_EQ(row_1.find("closed pipe"), std::string::npos) << "status 1 said of a closed pipe:" << row_1;
    EXPECT_NE(section.find("SIGPIPE"), std::string::npos) << "the end by SIGPIPE is not named:" << section;
}

// A close of standard output that fails (a network file system reports a
// delayed write error there) is an error too, also when nothing was left
// to write at the close: the tool's line with the reason, and status 1
// (64 for zelmor-replay).
TEST_F(CommandLine, AFailingCloseOfStandardOutputIsAnError) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the close is made to fail by editing the registers under ptrace, which the tests do for "
                    "x86-64 only";
#endif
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
