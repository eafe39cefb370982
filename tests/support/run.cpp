/*
 * Runs a program in a child process, gathers its output through two pipes and turns its end into a
 * RunResult. The public run functions all lead to run, which forks: the child arranges its
 * streams, limits and ids and then execs, while the parent polls the pipes until both end or time
 * is up. A setup step that fails shows as the child's exit status: 122 tracing, 123 ids, 124 a
 * stream, 125 a limit, 126 the folder, 127 the exec. The rest makes and removes scratch folders
 * and reads back logs and files.
 */
#include "support/run.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// Traces the program pid, stopped before its exec, until it closes its
// standard output: that close is not made, and the program is told it
// failed with error (as a file system that reports a write late at the
// close does); it runs on untraced. Returns its status as run gives it.
// The registers are edited as x86-64 names them; elsewhere the run ends
// with 122, and the tests that ask for it skip there, saying why.
int fail_close_of_standard_output(pid_t pid, int error) {
#if !defined(__x86_64__)
    (void)pid;
    (void)error;
    return 122;
#else
    int status = 0;
    // The first stop is the SIGSTOP that the traced child raises on itself in run; options can be
    // set only while it is stopped.
    if (waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) return 122;
    // TRACESYSGOOD adds 0x80 to the SIGTRAP of a system call stop, which tells it from other
    // traps. EXITKILL matters at a time-out: run kills only the tracer, and the program must go
    // with it.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    bool closing = false;  // between the entry and the exit of that close
    for (;;) {
        if (waitpid(pid, &status, 0) < 0) return 122;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        int pass = 0;  // the signal to hand on to it
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            user_regs_struct regs{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 ||
                ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) {
                return 122;
            } else if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_close && info.entry.args[0] == 1) {
                // The kernel skips a call numbered -1 but still reports its exit, where the result
                // is put in.
                regs.orig_rax = static_cast<unsigned long long>(-1);  // no system call is made
                if (ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0) return 122;
                closing = true;
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && closing) {
                // The kernel hands back errors as negative numbers: for an error of 5, rax holds
                // -5, and the C library's close returns -1 with errno 5.
                regs.rax = static_cast<unsigned long long>(-error);
                if (ptrace(PTRACE_SETREGS, pid, nullptr, &regs) != 0) return 122;
                // The rest runs untraced (LeakSanitizer's end does not run
                // under ptrace).
                ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                if (waitpid(pid, &status, 0) < 0) return 122;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        } else if (WSTOPSIG(status) != SIGTRAP) {
            // Other signals are the program's own and must reach it. A plain SIGTRAP, such as the
            // one that follows exec under tracing, is held back, as it would end the program.
            pass = WSTOPSIG(status);
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    }
#endif
}

RunResult run(const std::vector<std::string>& argv, const RunSettings& settings) {
    const std::string& cwd = settings.cwd;
    const int timeout_s = settings.timeout_s;
    const long limit_mb = settings.address_space_mb;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        // Standard output or error: the test's pipe, a file, none, or a
        // pipe nobody reads.
        const auto give = [](int fd, int test_pipe, const std::string& path, RunSettings::Stream as) {
            // A path wins over the Stream setting, which counts only when the path is empty.
            if (!path.empty()) {
                const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (file < 0 || dup2(file, fd) < 0) _exit(124);
                close(file);
            } else if (as == RunSettings::Stream::closed) {
                close(fd);
            } else if (as == RunSettings::Stream::reader_gone) {
                int unread[2];
                if (pipe(unread) != 0 || dup2(unread[1], fd) < 0) _exit(124);
                // With the last reading end closed, a write raises SIGPIPE, or fails with EPIPE
                // where that signal is ignored.
                close(unread[0]);
                close(unread[1]);
            } else {
                dup2(test_pipe, fd);
            }
            // Left open, this copy would pass through exec, and the parent would see no end of the
            // pipe even after the program closed its stream.
            close(test_pipe);
        };
        give(1, out_pipe[1], settings.stdout_path, settings.stdout_as);
        give(2, err_pipe[1], settings.stderr_path, settings.stderr_as);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // Exec keeps an ignored signal ignored, so the disposition is set both ways and does not
        // depend on how the tests were started.
        signal(SIGPIPE, settings.sigpipe_ignored ? SIG_IGN : SIG_DFL);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        if (limit_mb > 0) {
            // A shift by 20 turns megabytes into bytes: 256 becomes 268435456.
            const rlimit limit{static_cast<rlim_t>(limit_mb) << 20, static_cast<rlim_t>(limit_mb) << 20};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        if (settings.file_size_limit >= 0) {
            const rlimit limit{static_cast<rlim_t>(settings.file_size_limit),
                               static_cast<rlim_t>(settings.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        if (settings.run_as >= 0) {
            const auto id = static_cast<uid_t>(settings.run_as);
            // The user id goes last, since groups can no longer be changed once root's rights are
            // given up.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(123);
        }
        if (settings.stdout_close_error != 0) {
            // This process traces the program and ends as it ends.
            const pid_t traced = fork();
            if (traced < 0) _exit(122);
            // The tracer holds the streams open too, so the parent sees their end only after the
            // tracer has exited.
            if (traced > 0) _exit(fail_close_of_standard_output(traced, settings.stdout_close_error));
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(122);
            // Waits here, before the exec, until the tracer has set its options.
            raise(SIGSTOP);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent kept a writing end itself, its reads would never report the end of the
    // output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    // The steady clock keeps the time-out right when the system's time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int open_fds = 2;
    bool killed = false;
    while (open_fds > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // A time-out or an interrupted poll goes round again, where the time left is worked out
        // anew.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP may come without POLLIN; the read then returns 0 and the stream is counted
            // as ended.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll passes over an entry with a negative descriptor, so the other stream can be
                // awaited alone.
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // Only a run that timed out still has pipes open here.
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (killed) result.err += "\n[killed after timeout]\n";
    // A run killed at its time-out gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd, int timeout_s) {
    RunSettings settings;
    settings.cwd = cwd;
    settings.timeout_s = timeout_s;
    return run(argv, settings);
}

RunResult run_program_limited(const std::vector<std::string>& argv, long limit_mb, int timeout_s) {
    RunSettings settings;
    settings.timeout_s = timeout_s;
    settings.address_space_mb = limit_mb;
    return run(argv, settings);
}

RunResult run_program_with(const std::vector<std::string>& argv, const RunSettings& settings) {
    return run(argv, settings);
}

RunResult run_replay(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv{ZELMOR_REPLAY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, cwd);
}

std::string make_temp_dir(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelmor-" + name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the folder's real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

ScratchFolder::ScratchFolder(const std::string& name) : path_(make_temp_dir(name)) {}

// A moved-from string may hold anything, so it is cleared: an empty path is what tells the
// destructor to remove nothing.
ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    // remove_all reports an error as the largest uintmax_t; any other value is a count of what it
    // removed.
    if (std::filesystem::remove_all(path_, ignored) != static_cast<std::uintmax_t>(-1)) return;
    // A test may have taken the write or search right from a folder inside
    // (as an unreadable file's test does); give them back and try again.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> lines_with(const std::string& text, const std::string& prefix, bool skip_time) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string body = line;
        if (skip_time) {
            const auto tab = line.find('\t');
            // In this mode a line without a tab is no log line and is dropped.
            if (tab == std::string::npos) continue;
            body = line.substr(tab + 1);
        }
        // Searching back from position 0 tests the start alone: with skip_time, "12\tkey a"
        // matches the prefix "key" and is returned as "key a".
        if (body.rfind(prefix, 0) == 0) found.push_back(body);
    }
    return found;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // An empty file sets content's fail state, as nothing was inserted, but str still returns an
    // empty string.
    content << in.rdbuf();
    return content.str();
}
