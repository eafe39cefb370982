// The wait for a key on the terminal, after graphics mode has ended: raw,
// unechoed, and only in the foreground, with the terminal always put back.
#include "terminal_wait.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "exit_status.hpp"
#include "platform.hpp"

namespace zelmor {

namespace {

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

}  // namespace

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
    struct sigaction catcher {};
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

}  // namespace zelmor
