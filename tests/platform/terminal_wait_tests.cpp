// The key awaited after the out-of-memory lines, on a real terminal: the
// game runs on a pseudo-terminal, started by a small job-control shell of
// this test, in the foreground or in the background, and the test types on
// the terminal, sends signals and looks at the terminal's settings.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/game_folder.hpp"
#include "support/run.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: a game that waits where it must not is caught, not timed.
constexpr auto patience = std::chrono::seconds(20);

// A new pseudo-terminal's settings, as the game must leave them: echo on,
// line by line.
constexpr tcflag_t cooked = ECHO | ICANON;

const std::string out_of_heap = "Showit> Out of heap space.\r\nShowit> Press any key to abort.";

// In the child of forkpty, as a job-control shell: starts the game
// (out of memory at its first block) in a process group of its own, in the
// terminal's foreground or not, says its pid, and ends with its status:
// 128 + the signal that killed it, or that stopped it for the terminal.
[[noreturn]] void run_as_shell(const std::string& folder, bool foreground) {
    const pid_t game = fork();
    if (game == 0) {
        setpgid(0, 0);
        if (foreground) {
            std::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(STDIN_FILENO, getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
        }
        if (chdir(folder.c_str()) != 0) _exit(126);
        if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(124);
        execl(ZELMOR_REPLAY, ZELMOR_REPLAY, "--fail-alloc", "1", "xx", static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(game, game);
    std::printf("game %d\n", static_cast<int>(game));
    std::fflush(stdout);
    for (;;) {
        int status = 0;
        if (waitpid(game, &status, WUNTRACED) < 0) _exit(125);
        if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
        // Stopped by the stop key: the test looks, then continues it.
        if (WIFSTOPPED(status) && WSTOPSIG(status) != SIGTSTP) {
            kill(game, SIGKILL);
            _exit(128 + WSTOPSIG(status));
        }
    }
}

class GameOnATerminal {
public:
    GameOnATerminal(const std::string& folder, bool foreground) {
        shell_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (shell_ < 0) throw std::runtime_error("forkpty failed");
        if (shell_ == 0) run_as_shell(folder, foreground);
        game_ = std::atoi(read_until("\n").substr(5).c_str());
    }
    ~GameOnATerminal() {
        if (shell_ > 0 && !ended_) {
            kill(game_, SIGKILL);
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        close(master_);
    }

    // Everything the terminal showed up to and with text (or all of it,
    // when the terminal ends first or the time runs out).
    std::string read_until(const std::string& text) {
        const auto deadline = Clock::now() + patience;
        while (shown_.find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            shown_.append(buffer, static_cast<std::size_t>(n));
        }
        const auto at = shown_.find(text);
        std::string upto = at == std::string::npos ? shown_ : shown_.substr(0, at + text.size());
        shown_.erase(0, upto.size());
        return upto;
    }

    // The game's status, or -1 when it did not end in time.
    int status() {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            int status = 0;
            if (waitpid(shell_, &status, WNOHANG) == shell_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // The game's state letter in /proc: S sleeping, T stopped ...
    char state() const {
        std::ifstream stat("/proc/" + std::to_string(game_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
    }
    bool waits_in(char wanted) const {
        const auto deadline = Clock::now() + patience;
        while (state() != wanted && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return state() == wanted;
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void signal(int sig) const { kill(game_, sig); }

    // The terminal's line discipline as the game left it: echo and lines.
    tcflag_t modes() const {
        termios now{};
        tcgetattr(master_, &now);
        return now.c_lflag & (ECHO | ICANON);
    }

private:
    pid_t shell_ = -1;
    pid_t game_ = -1;
    int master_ = -1;
    bool ended_ = false;
    std::string shown_;
};

class TerminalWait : public testing::Test {
protected:
    void SetUp() override {
        scratch = std::make_unique<ScratchFolder>(make_game_folder("terminal-wait"));
        folder = scratch->path();
    }
    void TearDown() override { scratch.reset(); }
    std::unique_ptr<ScratchFolder> scratch;
    std::string folder;
};

// How the wait is ended, and the status that follows.
struct Ending {
    const char* name;
    const char* typed;  // typed on the terminal, or nothing
    int signal;         // sent to the game, or 0
    int status;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class TerminalWaitEnds : public TerminalWait, public testing::WithParamInterface<Ending> {};

TEST_P(TerminalWaitEnds, WithTheTerminalPutBack) {
    GameOnATerminal game(folder, true);
    EXPECT_NE(game.read_until(out_of_heap).find(out_of_heap), std::string::npos);
    ASSERT_TRUE(game.waits_in('S'));
    EXPECT_EQ(game.modes(), 0u) << "the key is read raw, without echo";
    if (*GetParam().typed) game.type(GetParam().typed);
    if (GetParam().signal) game.signal(GetParam().signal);
    EXPECT_EQ(game.status(), GetParam().status);
    EXPECT_EQ(game.modes(), cooked) << "the terminal was left without echo or lines";
}

INSTANTIATE_TEST_SUITE_P(Loader, TerminalWaitEnds,
                         testing::Values(Ending{"AKey", "k", 0, 12}, Ending{"CtrlC", "\x03", 0, 1},
                                         Ending{"Sigterm", "", SIGTERM, 1}, Ending{"Sigint", "", SIGINT, 1},
                                         Ending{"Sighup", "", SIGHUP, 1}, Ending{"Sigquit", "", SIGQUIT, 1}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The stop key stops the game with the terminal put back; continued, it
// waits for its key again.
TEST_F(TerminalWait, StoppedAndContinuedWaitsAgain) {
    GameOnATerminal game(folder, true);
    game.read_until(out_of_heap);
    ASSERT_TRUE(game.waits_in('S'));
    game.type("\x1a");
    ASSERT_TRUE(game.waits_in('T'));
    EXPECT_EQ(game.modes(), cooked) << "stopped with the terminal without echo or lines";
    game.signal(SIGCONT);
    ASSERT_TRUE(game.waits_in('S'));
    EXPECT_EQ(game.modes(), 0u);
    game.type("k");
    EXPECT_EQ(game.status(), 12);
    EXPECT_EQ(game.modes(), cooked);
}

// Started in the background the game writes both lines and ends without
// waiting or touching the terminal (which would have stopped it).
TEST_F(TerminalWait, InTheBackgroundDoesNotWait) {
    GameOnATerminal game(folder, false);
    EXPECT_EQ(game.status(), 12);
    // Everything the game wrote, up to the end of the terminal.
    EXPECT_EQ(game.read_until(std::string(1, '\0')), out_of_heap);
    EXPECT_EQ(game.modes(), cooked);
}

}  // namespace
