// zelmor: the game in a window.
//   zelmor [--fullscreen] [--help] [--version]
// Without arguments the game starts in a window, as it always has. The
// arguments are all read before anything else happens, so a wrong one ends
// the program with the usage, before any window opens.
#include <cstdio>
#include <string_view>

#include "flow/sequence.hpp"
#include "platform/exit_status.hpp"
#include "platform/output/standard_output.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/terminal_safe.hpp"

using zelmor::end_standard_output;
using zelmor::exit_normal;
using zelmor::exit_usage;
using zelmor::exit_write_error;
using zelmor::start_sdl_in_full_screen;
using zelmor::terminal_safe;
using zelmor::use_sdl_backend;

namespace {

const char* const usage = "usage: zelmor [--fullscreen] [--help] [--version]\n";

const char* const help =
    "A map-reading quiz: 21 questions about the map of Zelmor Land.\n"
    "  --fullscreen  start in full screen (Alt+Enter or F11 switch back)\n"
    "  --help        print this help and end\n"
    "  --version     print the version and end\n"
    "Keys:\n"
    "  a b c d          answer the question shown\n"
    "  ESC              end the game (at a question, after its score so far)\n"
    "  any other key    go on from a \"Press any key\" prompt\n"
    "  y n              play again or not\n"
    "  Alt+Enter, F11   full screen and back\n"
    "The game reads its map picture, zelpic.bgi, from the current folder; the\n"
    "installed zelmor command starts it in the picture's folder.\n"
    "Exit status: 0 the game ended, 1 ended early (ESC, the window closed,\n"
    "a signal), 2 the picture is missing or damaged, 12 no memory for the\n"
    "picture, 64 wrong usage, 255 graphics cannot start or were lost.\n";

struct Options {
    bool fullscreen = false;
    bool help = false;
    bool version = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            std::fprintf(stderr, "zelmor: unknown argument '%s'\n%s", terminal_safe(arg).c_str(), usage);
            return exit_usage;
        }
    }
    // The help and the version end with an error when they cannot be
    // written, as the system's own tools do.
    if (options.help) {
        std::printf("%s%s", usage, help);
        return end_standard_output("zelmor", exit_normal, exit_write_error);
    }
    if (options.version) {
        std::printf("zelmor %s\n", ZELMOR_VERSION);
        return end_standard_output("zelmor", exit_normal, exit_write_error);
    }
    use_sdl_backend();
    if (options.fullscreen) start_sdl_in_full_screen();
    return run_game();
}
