// The platform calls, passed on to the active backend.
#include "platform.hpp"

#include <cstdio>
#include <cstdlib>

#include "backend.hpp"
#include "graphics.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <termios.h>
#include <unistd.h>
#endif

namespace {
const Backend* current = nullptr;
}

void set_backend(const Backend* backend) { current = backend; }
const Backend* active_backend() { return current; }

int read_key() { return current->read_key(); }

void pause_ms(int ms) { current->pause(ms); }

void* take_block_memory(std::size_t size) { return current->take_memory(size); }

void release_block_memory(void* piece) { current->release_memory(piece); }

void wait_terminal_key() {
    std::fflush(stdout);
#if defined(__unix__) || defined(__APPLE__)
    if (!isatty(STDIN_FILENO)) return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char key = 0;
    [[maybe_unused]] const ssize_t got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
#endif
}

void end_program(int status) {
    std::fflush(stdout);
    closegraph();
    if (current && current->on_end) current->on_end(status);
    std::exit(status);
}
