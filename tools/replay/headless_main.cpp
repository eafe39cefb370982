// zelmor-replay: the game on the headless backend, keys from the command
// line, pauses on a virtual clock. Tests and screenshots use it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flow/sequence.hpp"
#include "keys_text.hpp"
#include "platform/headless/headless.hpp"
#include "platform/output/standard_output.hpp"

using zelmor::end_standard_output;
using zelmor::ErrorText;
using zelmor::headless_exit_status;
using zelmor::headless_failed;
using zelmor::HeadlessOptions;
using zelmor::use_headless_backend;

namespace {

// The exit statuses of zelmor-replay: after a run, the game's own
// (platform/exit_status.hpp) or the headless backend's, headless_keys_ran_out
// (3) when the game waits and no key is left and headless_failed (64) when
// a shot or a line on standard error cannot be written; and these of its own.
constexpr int status_help = 0;                 // --help or --version printed
constexpr int status_usage = headless_failed;  // a bad command line, or --help or --version not written: 64 as well

const char* const usage =
    "usage: zelmor-replay [--shots DIR] [--trace] [--fail-alloc N] KEYS\n"
    "       zelmor-replay --help | --version\n"
    "Runs the game without a window, reading its keys from KEYS in order.\n"
    "  KEYS            characters, with \\e ESC, \\r Enter, \\n, \\t, \\b, \\0, \\\\, \\xNN\n"
    "  --shots DIR     write a PNG of the screen at every wait and at the end\n"
    "                  of graphics mode into DIR (made if missing)\n"
    "  --trace         log what is drawn and the game's progress, one line each:\n"
    "                  text X Y COLOUR FONT SIZE TEXT, bar LEFT TOP RIGHT BOTTOM\n"
    "                  COLOUR, clear, question N, answer N KEY RIGHT, score\n"
    "                  CORRECT TRIES (each after its ms)\n"
    "  --fail-alloc N  the Nth picture block allocation fails\n"
    "Writes one line per wait to standard error (\"<ms>\\t<what waited>\") and\n"
    "ends with the game's exit status; 3 when the keys run out, 64 on its own errors\n"
    "(a shot, or a line on standard error, that cannot be written among them).\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "zelmor-replay: %s\n", message.c_str());
    std::exit(status_usage);
}

// A standard stream closed when the program starts is held by /dev/null
// opened for reading: no file the program opens (the picture, a shot) can
// become its standard error and take the log's lines, and a line written to
// it fails as on a closed stream, which the end reports.
void hold_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open takes the lowest free descriptor: this one.
            const int held = open("/dev/null", O_RDONLY);
            if (held > fd) close(held);
        }
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    HeadlessOptions options;
    options.program = "zelmor-replay";
    const char* keys = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return end_standard_output("zelmor-replay", status_help, status_usage);
        } else if (arg == "--version") {
            std::printf("zelmor-replay %s\n", ZELMOR_VERSION);
            return end_standard_output("zelmor-replay", status_help, status_usage);
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--shots" || arg == "--fail-alloc") {
            if (i + 1 >= argc) fail(arg + " needs a value\n" + usage);
            const std::string value = argv[++i];
            if (arg == "--shots") {
                if (value.empty()) fail("--shots needs a folder name");
                options.shots_dir = value;
            } else {
                // Digits only: strtol alone would take a leading space or sign.
                const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
                char* end = nullptr;
                errno = 0;
                const long n = digits ? std::strtol(value.c_str(), &end, 10) : 0;
                if (!digits || errno || n < 1 || n > 1000000)
                    fail("--fail-alloc needs a whole number from 1 up, not '" + value + "'");
                options.fail_alloc = static_cast<int>(n);
            }
        } else if (arg == "--") {
            if (i + 1 < argc) keys = argv[++i];
            if (i + 1 < argc) fail("only one KEYS argument is taken\n" + std::string(usage));
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            fail("unknown option " + arg + "\n" + usage);
        } else if (keys) {
            fail("only one KEYS argument is taken\n" + std::string(usage));
        } else {
            keys = argv[i];
        }
    }
    if (!keys) fail("no KEYS given\n" + std::string(usage));
    if (const ErrorText error = decode_keys(keys, options.keys); !error.empty()) fail(error);
    if (!options.shots_dir.empty()) {
        if (mkdir(options.shots_dir.c_str(), 0777) != 0 && errno != EEXIST)
            fail("cannot make " + options.shots_dir + ": " + std::strerror(errno));
        struct stat info {};
        if (stat(options.shots_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            access(options.shots_dir.c_str(), W_OK) != 0)
            fail("cannot write into " + options.shots_dir);
    }
    use_headless_backend(options);
    return headless_exit_status(run_game());
}
