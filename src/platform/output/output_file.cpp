// Output files replaced whole: beside and renamed, in place, or as a stream.
#include "output_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/terminal_safe.hpp"

namespace zelmor {

namespace {

// The signals that ask a program to end. While an output is open, each
// removes every new file and then ends the program as it would have; one
// that the program already catches or ignores is left to it.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The outputs open, for the signal handler: the folder and name of each
// one's new file, or null. Changed only while the ending signals are held.
constexpr int most_open = 16;
struct NewFile {
    int folder;
    const char* name;
};
volatile NewFile open_files[most_open] = {};
bool slot_taken[most_open] = {};
int open_count = 0;

// The actions replaced while an output is open, put back after the last.
struct sigaction saved_actions[std::size(ending_signals)];
bool replaced_action[std::size(ending_signals)] = {};
struct sigaction saved_size_action, saved_pipe_action;

extern "C" void remove_new_files_and_end(int sig) {
    for (const volatile NewFile& file : open_files)
        if (file.name) unlinkat(file.folder, file.name, 0);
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

// Holds the ending signals for as long as it lives, so that a new file
// and its place in open_files come and go together, and the renames of
// outputs put in place together are done together.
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

// Takes a place for an output; -1 when all are taken. The first one sets
// the signals' actions; SIGXFSZ and SIGPIPE are ignored while any is open,
// so that a write past the file size limit or into a closed pipe fails
// with EFBIG or EPIPE (and is reported) instead of ending the program with
// new files left behind.
int take_place() {
    const SignalsHeld held;
    int slot = 0;
    while (slot < most_open && slot_taken[slot]) ++slot;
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
        sigaction(SIGPIPE, &ignore, &saved_pipe_action);
    }
    slot_taken[slot] = true;
    return slot;
}

// Names the new file the signals remove for slot (null: none). The caller
// holds the signals.
void name_new_file(int slot, int folder, const char* name) {
    open_files[slot].folder = folder;
    open_files[slot].name = name;
}

void give_up_place(int slot) {
    const SignalsHeld held;
    name_new_file(slot, -1, nullptr);
    slot_taken[slot] = false;
    if (--open_count > 0) return;
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        if (replaced_action[i]) sigaction(ending_signals[i], &saved_actions[i], nullptr);
    sigaction(SIGXFSZ, &saved_size_action, nullptr);
    sigaction(SIGPIPE, &saved_pipe_action, nullptr);
}

// Where a path leads once its links are followed: the folder of its last
// name (held open, so that a folder too deep to be named by one path still
// serves) and that name, or one of the program's own descriptors.
struct Place {
    int folder = -1;
    std::string name;
    int descriptor = -1;  // the descriptor the path names through /proc/self/fd, or -1
    bool there = false;   // something has that name
    struct stat info {};  // what it is, when there (a link not followed)
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        if (folder >= 0) close(folder);
    }
    int take_folder() {
        const int f = folder;
        folder = -1;
        return f;
    }
};

// Whether folder is this program's own descriptor folder in /proc, where
// each name is one of its open descriptors.
bool is_own_descriptor_folder(int folder) {
    struct statfs fs {};
    constexpr long proc_magic = 0x9fa0;
    if (fstatfs(folder, &fs) != 0 || fs.f_type != proc_magic) return false;
    char link[64], target[128];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    char own[64], own_thread[96];
    std::snprintf(own, sizeof own, "/proc/%d/fd", static_cast<int>(getpid()));
    std::snprintf(own_thread, sizeof own_thread, "/proc/%d/task/%d/fd", static_cast<int>(getpid()),
                  static_cast<int>(gettid()));
    return std::strcmp(target, own) == 0 || std::strcmp(target, own_thread) == 0;
}

// The descriptor that name is in the program's descriptor folder, or -1
// (the folder names each by its number, with no leading zero).
int descriptor_of(const std::string& name) {
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0') ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(name);
}

// Finds where path leads. Returns 0, or the errno of what stands in the way.
int find_place(const std::string& path, Place& place) {
    std::string at = path;
    int base = AT_FDCWD;  // the folder a relative path starts in
    for (int links = 0; links <= 40; ++links) {
        if (at.empty()) return ENOENT;
        if (at.back() == '/') return EISDIR;
        const std::size_t slash = at.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : at.substr(0, slash);
        const int opened = openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0) return errno;
        if (place.folder >= 0) close(place.folder);
        place.folder = base = opened;
        place.name = slash == std::string::npos ? at : at.substr(slash + 1);
        if (const int d = descriptor_of(place.name); d >= 0 && is_own_descriptor_folder(place.folder)) {
            // One the program opened itself (they are all closed on exec)
            // is none the user could have meant.
            const int flags = fcntl(d, F_GETFD);
            if (flags < 0 || (flags & FD_CLOEXEC)) return EBADF;
            place.descriptor = d;
            return 0;
        }
        if (fstatat(place.folder, place.name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errno;
            place.there = false;
            return 0;
        }
        place.there = true;
        if (!S_ISLNK(place.info.st_mode)) return 0;
        std::string to(static_cast<std::size_t>(place.info.st_size > 0 ? place.info.st_size : 255) + 1, '\0');
        const ssize_t n = readlinkat(place.folder, place.name.c_str(), to.data(), to.size());
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= to.size()) return ENAMETOOLONG;
        to.resize(static_cast<std::size_t>(n));
        at = to;
    }
    return ELOOP;
}

// Whether the file open as file is the root of a mount (a file bind-mounted
// over another), which a rename cannot replace.
bool is_mount_point(int file, int folder) {
    struct statx about {};
    if (statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &about) == 0 &&
        (about.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (about.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat f {
    }, d{};
    return fstat(file, &f) == 0 && fstat(folder, &d) == 0 && f.st_dev != d.st_dev;
}

// A name for the new file beside name: ".NAME.zelmor-XXXXXX", the name cut
// short where the whole would be longer than the folder takes.
std::string new_file_name(const std::string& name, int folder) {
    const long longest = fpathconf(folder, _PC_NAME_MAX);
    const std::string mark = ".zelmor-";
    constexpr std::size_t random_length = 6;
    const std::size_t room = static_cast<std::size_t>(longest > 0 ? longest : 255) - 1 - mark.size() - random_length;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[random_length] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // A kernel without random bytes: the process and a count, the name
        // tried anew should it be taken.
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter * 40503u;
        for (std::size_t i = 0; i < random_length; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string made(1, '.');
    made.append(name, 0, room).append(mark);
    for (const unsigned char r : random) made += letters[r % (sizeof letters - 1)];
    return made;
}

// Writes count bytes at the descriptor's place (or at offset, when it is
// not negative). Returns 0, or the errno of the failure.
int write_all(int file, const std::uint8_t* bytes, std::size_t count, off_t offset = -1) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = offset < 0 ? ::write(file, bytes + done, count - done)
                                     : pwrite(file, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A stream the shell left non-blocking: wait until it takes more.
            pollfd ready{file, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
            continue;
        }
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::step_failed(int error) {
    if (error_.empty()) error_ = "cannot write " + terminal_safe(path_) + ": " + std::strerror(error);
    abandon();
    return false;
}

ErrorText OutputFile::fail(int error) {
    step_failed(error);
    return error_;
}

// Makes the new file beside the old one, of its mode and group (with no
// old file, as a plain open makes a file). Returns 0, or the errno of what
// stands in the way; nothing is left made then.
int OutputFile::make_new_file_beside(const struct stat* old) {
    const SignalsHeld held;
    int file = -1;
    std::string name;
    for (int tries = 0; file < 0 && tries < 100; ++tries) {
        name = new_file_name(name_, folder_);
        file = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
        if (file < 0 && errno != EEXIST) return errno;
    }
    if (file < 0) return EEXIST;
    // The owner's group, where the folder would give a new file another.
    struct stat made {};
    int error = 0;
    if (fstat(file, &made) != 0)
        error = errno;
    else if (old && made.st_gid != old->st_gid && fchown(file, static_cast<uid_t>(-1), old->st_gid) != 0)
        error = errno;
    else if (old && fchmod(file, old->st_mode & 07777) != 0)
        error = errno;
    if (error) {
        unlinkat(folder_, name.c_str(), 0);
        close(file);
        return error;
    }
    temporary_ = std::move(name);
    file_ = file;
    name_new_file(slot_, folder_, temporary_.c_str());
    return 0;
}

ErrorText OutputFile::open(const std::string& path) {
    abandon();
    path_ = path;
    error_.clear();
    finished_ = false;
    slot_ = take_place();
    if (slot_ < 0) return fail(EMFILE);
    Place place;
    if (const int error = find_place(path, place); error != 0) return fail(error);
    folder_ = place.take_folder();
    name_ = place.name;
    if (place.descriptor >= 0) {
        // One of the program's own descriptors: written where it stands.
        const int flags = fcntl(place.descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return fail(EBADF);
        file_ = fcntl(place.descriptor, F_DUPFD_CLOEXEC, 0);
        if (file_ < 0) return fail(errno);
        way_ = Way::stream;
        return {};
    }
    if (!place.there) {
        way_ = Way::beside;
        if (const int error = make_new_file_beside(nullptr); error != 0) return fail(error);
        return {};
    }
    if (S_ISDIR(place.info.st_mode)) return fail(EISDIR);
    // Open as a plain write would open it, so that what it refuses (a
    // read-only file, an append-only one, a read-only disk) is refused.
    const int old_file = openat(folder_, name_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (old_file < 0) return fail(errno);
    struct stat old {};
    if (fstat(old_file, &old) != 0) {
        const int error = errno;
        close(old_file);
        return fail(error);
    }
    if (!S_ISREG(old.st_mode)) {
        // A device or a FIFO: nothing to keep, written into as it is.
        file_ = old_file;
        way_ = Way::stream;
        return {};
    }
    // A rename would not keep what the file is: another owner (a new file
    // would be this user's), several names, extended attributes (an access
    // list, a security label), a mount point.
    const bool in_place = old.st_uid != geteuid() || old.st_nlink > 1 || flistxattr(old_file, nullptr, 0) > 0 ||
                          is_mount_point(old_file, folder_);
    if (!in_place && make_new_file_beside(&old) == 0) {
        close(old_file);
        way_ = Way::beside;
        old_there_ = true;
        return {};
    }
    // Also where the folder takes no new file, or the file's group cannot
    // be given to one.
    file_ = old_file;
    way_ = Way::in_place;
    return {};
}

ErrorText OutputFile::write(const void* data, std::size_t count) {
    if (!error_.empty()) return error_;
    if (way_ == Way::none || finished_) return fail(EBADF);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    try {
        content_.insert(content_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) { return fail(ENOMEM); }
    return {};
}

ErrorText OutputFile::finish() {
    if (!error_.empty() || finished_) return error_;
    if (way_ == Way::none) return fail(EBADF);
    if (way_ == Way::beside) {
        if (const int error = write_all(file_, content_.data(), content_.size()); error != 0) return fail(error);
        if (fsync(file_) != 0) return fail(errno);
        const int closed = close(file_);
        file_ = -1;
        if (closed != 0 && errno != EINTR) return fail(errno);
    } else if (way_ == Way::in_place && !content_.empty()) {
        // The old file is changed only once the disk has room for the new
        // content and the file size limit lets it be written.
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && content_.size() > limit.rlim_cur)
            return fail(EFBIG);
        if (fallocate(file_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content_.size())) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS)
            return fail(errno);
    }
    finished_ = true;
    return {};
}

// Puts the folder on the disk, so that a rename in it outlasts a crash.
// Returns 0, or the errno of the failure. The held descriptor of the
// folder names it only, so the folder is opened for reading to be synced;
// a folder its user may write but not read cannot be, and is left to the
// file system.
int OutputFile::sync_folder() {
    const int folder = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno == EACCES ? 0 : errno;
    const int error = fsync(folder) == 0 ? 0 : errno;
    close(folder);
    return error;
}

// Puts the finished content in place. Returns false after a failure.
bool OutputFile::put_in_place() {
    switch (way_) {
        case Way::beside: {
            if (old_there_) {
                // Exchanged, so that the old file stays under the new file's
                // name until all outputs are in place, and can be put back.
                if (renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_EXCHANGE) == 0) {
                    old_kept_ = undoable_ = true;
                } else if (errno != EINVAL && errno != ENOSYS) {
                    return step_failed(errno);
                } else if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
                    // A file system that exchanges no names: a rename, for good.
                    return step_failed(errno);
                }
            } else {
                if (renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0) {
                    undoable_ = true;
                } else if (errno != EINVAL && errno != ENOSYS) {
                    return step_failed(errno);
                } else if (renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
                    return step_failed(errno);
                }
            }
            if (!old_kept_) {
                name_new_file(slot_, -1, nullptr);
                temporary_.clear();
            }
            // The rename on the disk too; when it cannot be, it is taken
            // back where it can be, and the output fails.
            if (const int error = sync_folder(); error != 0) {
                undo();
                return step_failed(error);
            }
            return true;
        }
        case Way::in_place: {
            if (const int error = write_all(file_, content_.data(), content_.size(), 0); error != 0)
                return step_failed(error);
            if (ftruncate(file_, static_cast<off_t>(content_.size())) != 0 || fsync(file_) != 0)
                return step_failed(errno);
            break;
        }
        case Way::stream:
            if (const int error = write_all(file_, content_.data(), content_.size()); error != 0)
                return step_failed(error);
            break;
        case Way::none: return step_failed(EBADF);
    }
    const int closed = close(file_);
    file_ = -1;
    if (closed != 0 && errno != EINTR) return step_failed(errno);
    return true;
}

// Takes back a rename that put this output in place, while the signals
// are held.
void OutputFile::undo() {
    if (way_ != Way::beside || !undoable_) return;
    if (old_kept_) {
        if (renameat2(folder_, temporary_.c_str(), folder_, name_.c_str(), RENAME_EXCHANGE) == 0) old_kept_ = false;
    } else {
        unlinkat(folder_, name_.c_str(), 0);
    }
    undoable_ = false;
}

// Once all outputs are in place: the old file kept under the new file's
// name is removed.
void OutputFile::forget_old_file() {
    if (old_kept_) unlinkat(folder_, temporary_.c_str(), 0);
    old_kept_ = undoable_ = false;
    name_new_file(slot_, -1, nullptr);
    temporary_.clear();
}

ErrorText OutputFile::replace() { return replace_together({this}); }

void OutputFile::abandon() {
    {
        const SignalsHeld held;
        if (file_ >= 0) close(file_);
        file_ = -1;
        if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
        if (slot_ >= 0) name_new_file(slot_, -1, nullptr);
    }
    if (slot_ >= 0) give_up_place(slot_);
    slot_ = -1;
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    std::vector<std::uint8_t>().swap(content_);
    way_ = Way::none;
    old_there_ = old_kept_ = undoable_ = false;
}

ErrorText replace_together(std::initializer_list<OutputFile*> outputs) {
    using Way = OutputFile::Way;
    for (OutputFile* out : outputs)
        if (const std::string error = out->finish(); !error.empty()) {
            for (OutputFile* other : outputs) other->abandon();
            return error;
        }
    // The renames first, which can be undone; then the files written in
    // place; the streams last, which cannot.
    std::vector<OutputFile*> order;
    for (const Way way : {Way::beside, Way::in_place, Way::stream})
        for (OutputFile* out : outputs)
            if (out->way_ == way) order.push_back(out);
    std::string error;
    {
        const SignalsHeld held;
        std::size_t placed = 0;
        for (; placed < order.size() && order[placed]->way_ != Way::stream; ++placed)
            if (!order[placed]->put_in_place()) break;
        if (placed < order.size() && order[placed]->way_ != Way::stream) {
            error = order[placed]->error();
            while (placed-- > 0) order[placed]->undo();
        }
    }
    if (error.empty())
        for (OutputFile* out : order)
            if (out->way_ == Way::stream && !out->put_in_place()) {
                error = out->error();
                const SignalsHeld held;
                for (OutputFile* placed : order)
                    if (placed->way_ == Way::beside) placed->undo();
                break;
            }
    {
        const SignalsHeld held;
        for (OutputFile* out : outputs) {
            if (error.empty()) out->forget_old_file();
            out->abandon();
        }
    }
    return error;
}

ErrorText write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    OutputFile out;
    if (std::string error = out.open(path); !error.empty()) return error;
    if (std::string error = out.write(bytes.data(), bytes.size()); !error.empty()) return error;
    return out.replace();
}

namespace {

// What an output is, to tell whether two paths name the same one.
struct Identity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // for a file not there yet: its name in the folder identified
};

Identity identity_of(const std::string& path) {
    Identity id;
    Place place;
    if (find_place(path, place) != 0) return id;
    struct stat info {};
    if (place.descriptor >= 0) {
        if (fstat(place.descriptor, &info) != 0) return id;
    } else if (place.there) {
        if (fstatat(place.folder, place.name.c_str(), &info, 0) != 0) return id;
    } else {
        if (fstat(place.folder, &info) != 0) return id;
        id.name = place.name;
    }
    id.known = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    return id;
}

}  // namespace

bool same_output(const std::string& a, const std::string& b) {
    const Identity first = identity_of(a), second = identity_of(b);
    return first.known && second.known && first.device == second.device && first.inode == second.inode &&
           first.name == second.name;
}

}  // namespace zelmor
