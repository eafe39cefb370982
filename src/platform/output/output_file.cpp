// Output files replaced whole: a new file beside the old one, flushed to
// the disk, then renamed over it.
#include "output_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/shown_text.hpp"

namespace {

// The signals that ask a program to end. While a new file is open, each
// removes every new file and then ends the program as it would have; one
// that the program already catches or ignores is left to it.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The new files being written, for the signal handler: their names, or
// null. Changed only while the ending signals are blocked.
constexpr int most_open = 16;
const char* volatile open_names[most_open] = {};
int open_count = 0;

// The actions replaced while a new file is open, put back after the last.
struct sigaction saved_actions[std::size(ending_signals)];
bool replaced_action[std::size(ending_signals)] = {};
struct sigaction saved_size_action;

extern "C" void remove_new_files_and_end(int sig) {
    for (const char* name : open_names)
        if (name) unlink(name);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

// Blocks the ending signals for as long as it lives, so that a new file
// and its place in open_names come and go together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int sig : ending_signals) sigaddset(&ending, sig);
        sigprocmask(SIG_BLOCK, &ending, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// Takes a place for the new file called name; -1 when all are taken. The
// first one sets the signals' actions; and SIGXFSZ is ignored while any is
// open, so that a write past the file size limit fails with EFBIG (and is
// reported) instead of ending the program with a file half written.
int take_place(const char* name) {
    int slot = 0;
    while (slot < most_open && open_names[slot]) ++slot;
    if (slot == most_open) return -1;
    if (open_count++ == 0) {
        struct sigaction handler {};
        handler.sa_handler = remove_new_files_and_end;
        sigemptyset(&handler.sa_mask);
        for (const int sig : ending_signals) sigaddset(&handler.sa_mask, sig);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
            sigaction(ending_signals[i], nullptr, &saved_actions[i]);
            replaced_action[i] = !(saved_actions[i].sa_flags & SA_SIGINFO) && saved_actions[i].sa_handler == SIG_DFL;
            if (replaced_action[i]) sigaction(ending_signals[i], &handler, nullptr);
        }
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved_size_action);
    }
    open_names[slot] = name;
    return slot;
}

void give_up_place(int slot) {
    open_names[slot] = nullptr;
    if (--open_count > 0) return;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        if (replaced_action[i]) sigaction(ending_signals[i], &saved_actions[i], nullptr);
    sigaction(SIGXFSZ, &saved_size_action, nullptr);
}

// Where a path that names nothing yet would make its file: the path
// itself, or, for a link to a file not there yet, the end of its chain of
// links. errno is set when the chain cannot be followed.
bool where_made(const std::string& path, std::string& at) {
    at = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0) return errno == ENOENT;
        if (!S_ISLNK(info.st_mode)) return true;
        if (links == 40) {
            errno = ELOOP;
            return false;
        }
        std::string to(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(at.c_str(), to.data(), to.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) >= to.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        to.resize(static_cast<std::size_t>(n));
        if (to.empty() || to[0] != '/') {
            const std::size_t slash = at.rfind('/');
            to = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + to;
        }
        at = to;
    }
}

constexpr std::size_t buffer_size = 64 * 1024;

}  // namespace

OutputFile::~OutputFile() { abandon(); }

std::string OutputFile::fail(int error) {
    if (error_.empty()) error_ = "cannot write " + shown_text(path_) + ": " + std::strerror(error);
    abandon();
    return error_;
}

std::string OutputFile::open(const std::string& path) {
    path_ = path;
    struct stat info {};
    mode_t mode = 0;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            // Nothing to keep: written into as it is, never replaced.
            file_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (file_ < 0) return fail(errno);
            straight_ = true;
            return {};
        }
        char* real = realpath(path.c_str(), nullptr);
        if (!real) return fail(errno);
        target_ = real;
        std::free(real);
        // A file its owner made read-only stays so, as a plain open keeps it.
        if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
        mode = info.st_mode & 07777;
    } else {
        if (errno != ENOENT || !where_made(path, target_)) return fail(errno);
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    {
        const SignalsHeld held;
        std::string name = target_ + ".XXXXXX";
        file_ = mkostemp(name.data(), O_CLOEXEC);
        if (file_ < 0) return fail(errno);
        temporary_ = std::move(name);
        slot_ = take_place(temporary_.c_str());
        if (slot_ < 0) return fail(EMFILE);
    }
    // mkostemp makes the file for its owner only.
    if (fchmod(file_, mode) != 0) return fail(errno);
    buffer_.reserve(buffer_size);
    return {};
}

bool OutputFile::write_out() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(file_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

std::string OutputFile::write(const void* data, std::size_t count) {
    if (!error_.empty()) return error_;
    if (file_ < 0 || finished_) return fail(EBADF);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const std::size_t part = std::min(count, buffer_size - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + part);
        bytes += part;
        count -= part;
        if (buffer_.size() == buffer_size && !write_out()) return error_;
    }
    return {};
}

std::string OutputFile::finish() {
    if (!error_.empty() || finished_) return error_;
    if (file_ < 0) return fail(EBADF);
    if (!write_out()) return error_;
    if (!straight_ && fsync(file_) != 0) return fail(errno);
    const int closed = close(file_);
    file_ = -1;
    if (closed != 0 && errno != EINTR) return fail(errno);
    finished_ = true;
    return {};
}

std::string OutputFile::replace() {
    if (const std::string error = finish(); !error.empty()) return error;
    if (straight_) return {};
    if (temporary_.empty()) return fail(EBADF);
    const SignalsHeld held;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    give_up_place(slot_);
    slot_ = -1;
    temporary_.clear();
    return {};
}

void OutputFile::abandon() {
    if (file_ >= 0) close(file_);
    file_ = -1;
    buffer_.clear();
    if (temporary_.empty()) return;
    const SignalsHeld held;
    unlink(temporary_.c_str());
    if (slot_ >= 0) give_up_place(slot_);
    slot_ = -1;
    temporary_.clear();
}

std::string write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OutputFile out;
    if (std::string error = out.open(path); !error.empty()) return error;
    if (std::string error = out.write(bytes.data(), bytes.size()); !error.empty()) return error;
    return out.replace();
}
