// The platform calls, passed on to the active backend, and the ones that
// work on the machine itself: the terminal wait and the picture file.
#include "platform.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "backend.hpp"
#include "exit_status.hpp"
#include "graphics.hpp"

namespace {

const Backend* current = nullptr;

// The last signal caught while the terminal wait runs; 0: none.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void note_signal(int sig) { caught_signal = sig; }

// The signals the terminal wait catches: those that end it, and the stop
// key, after which the terminal is put back until the game goes on.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// The terminal's settings from saved, but each key read at once, unechoed.
bool set_raw(const termios& saved) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

// Stops the game as the stop key would have, with the terminal as it was
// found; returns when the game is continued.
void stop_here(const termios& saved, const struct sigaction& catcher) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);  // held back by the mask until the line below
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    sigaction(SIGTSTP, &catcher, nullptr);
}

// Ends the program as a request to quit does when one waits; otherwise the
// call that a signal interrupted is tried again.
void after_interruption() {
    if (current && current->quit_requested && current->quit_requested()) end_program(exit_quit);
}

// A folder's name for a one-line message: control characters, C1 controls
// in UTF-8 and the backslash are written as \xNN and \\.
std::string escaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || c1) {
            char code[16];
            if (c1) {
                std::snprintf(code, sizeof code, "\\xC2\\x%02X", static_cast<unsigned char>(text[++i]));
            } else {
                std::snprintf(code, sizeof code, "\\x%02X", c);
            }
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The current folder, escaped, as a message names it.
std::string current_folder() {
    std::string name(256, '\0');
    while (!getcwd(name.data(), name.size())) {
        if (errno != ERANGE) return "the current folder";
        name.resize(name.size() * 2);
    }
    name.resize(std::strlen(name.c_str()));
    return escaped(name);
}

}  // namespace

void set_backend(const Backend* backend) { current = backend; }
const Backend* active_backend() { return current; }

int read_key() { return current->read_key(); }

void pause_ms(int ms) { current->pause(ms); }

void* take_block_memory(std::size_t size) { return current->take_memory(size); }

void release_block_memory(void* piece) { current->release_memory(piece); }

void wait_terminal_key() {
    std::fflush(stdout);
    // In the background, setting the terminal would stop the game (SIGTTOU)
    // and so would reading from it (SIGTTIN): the game does not wait there.
    if (!isatty(STDIN_FILENO) || !in_foreground()) return;

    // The caught signals are held back except while ppoll waits, so one that
    // comes at any moment is seen, and none stops a read half-way.
    sigset_t held, old_mask;
    sigemptyset(&held);
    for (int sig : caught_signals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &old_mask);
    struct sigaction catcher{};
    catcher.sa_handler = note_signal;
    sigemptyset(&catcher.sa_mask);
    struct sigaction old_actions[std::size(caught_signals)];
    for (std::size_t i = 0; i < std::size(caught_signals); ++i) sigaction(caught_signals[i], &catcher, &old_actions[i]);
    caught_signal = 0;
    sigset_t waiting = old_mask;
    for (int sig : caught_signals) sigdelset(&waiting, sig);

    termios saved{};
    const bool raw_set = tcgetattr(STDIN_FILENO, &saved) == 0 && set_raw(saved);
    bool ended = false;
    while (raw_set) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&in, 1, nullptr, &waiting) < 0) {
            if (errno != EINTR) break;
            const int sig = caught_signal;
            caught_signal = 0;
            if (sig == SIGTSTP) {
                stop_here(saved, catcher);
                // Continued in the background: it waits no more.
                if (!in_foreground() || !set_raw(saved)) break;
            } else if (sig != 0) {
                ended = true;
                break;
            }
            continue;
        }
        unsigned char key = 0;
        [[maybe_unused]] const ssize_t got = read(STDIN_FILENO, &key, 1);
        break;
    }
    if (raw_set) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    for (int sig : ending_signals) ended = ended || caught_signal == sig;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    for (int sig : ending_signals) ended = ended || caught_signal == sig;
    for (std::size_t i = 0; i < std::size(caught_signals); ++i) sigaction(caught_signals[i], &old_actions[i], nullptr);
    if (ended) end_program(exit_quit);
}

int open_regular_file(const char* path, long long& length, bool& not_regular) {
    not_regular = false;
    const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return -1;
    struct stat info{};
    if (fstat(file, &info) != 0) {
        const int error = errno;
        ::close(file);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(file);
        not_regular = true;
        return -1;
    }
    const int flags = fcntl(file, F_GETFL);
    if (flags >= 0) fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    length = static_cast<long long>(info.st_size);
    return file;
}

int open_picture_file(const char* name, long long& length, std::string& why) {
    int file;
    bool not_regular = false;
    while ((file = open_regular_file(name, length, not_regular)) < 0 && !not_regular && errno == EINTR)
        after_interruption();
    if (file >= 0) return file;
    const int error = errno;
    struct stat info{};
    if (not_regular || (error != ENOENT && stat(name, &info) == 0 && !S_ISREG(info.st_mode))) {
        why = "is not a regular file";
    } else {
        why = "cannot be opened in " + current_folder() + ": " + std::strerror(error);
        if (error == ENOENT && current && current->missing_picture_hint)
            why += std::string(" (") + current->missing_picture_hint + ")";
    }
    return -1;
}

long long read_picture_file(int file, void* to, std::size_t count, std::string& why) {
    auto* at = static_cast<unsigned char*>(to);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(file, at + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            after_interruption();
        } else {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return -1;
        }
    }
    return static_cast<long long>(got);
}

bool seek_picture_file(int file, long long offset, std::string& why) {
    if (lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
    why = std::strerror(errno);
    return false;
}

void close_picture_file(int file) { ::close(file); }

void end_program(int status) {
    std::fflush(stdout);
    closegraph();
    if (current && current->on_end) current->on_end(status);
    std::exit(status);
}
