// Every file a tool writes (zelpic's pictures and PNGs, zelmap's picture
// and preview, zelmor-icon's icon, zelmor-replay's shots) replaces the old
// one only once it is whole: a file size limit (EFBIG), a full disk (a
// small tmpfs: ENOSPC) and SIGINT, SIGTERM or SIGHUP in the middle of a write leave
// the old files as they were and no other file beside them; zelmap checks
// both its outputs before it replaces either; a link stays a link and the
// file it names is replaced; the replaced file's mode is kept, a new file
// has the umask's; a read-only file is refused; a device is written into,
// never replaced. Each kind of old file is replaced the way that keeps what
// it is (renamed over, or written into in place: its owner, group, other
// names and mount stay); a name of one of the tool's own descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through it where it
// stands; zelmap refuses one file for both outputs and puts both in place
// or neither; a new file left by SIGKILL is named for what it is; each
// output is on the disk (fsync) before it is put in place and its folder
// after its rename, and a refused rename or a failing sync of the folder
// fails the tool and leaves the old file.
// The signals are sent while the tool's first write into the folder is
// held at its start under ptrace, and a rename is refused under ptrace for
// zelmap's both-or-neither. The full disk is a 64 KiB tmpfs mounted in a
// mount namespace of the test's own. The kinds of old file include another
// owner, a group the user is not in, hard links, an extended attribute, a
// writable file in a folder the user may not write, a sticky folder, a bind
// mount, names of 255 bytes and a folder deeper than 4096 bytes. As root the
// tools run as nobody, from copies in a folder of their own (a build tree
// in root's home is closed to nobody); the cases that need root are left
// out otherwise, each with its reason.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/png/png_image.hpp"
#include "support/run.hpp"

using zelmor::IndexedImage;
using zelmor::write_indexed_png;

namespace {

namespace fs = std::filesystem;

// The tools run in the build folder, where zelmor-replay finds the picture.
const std::string tool_folder = ZELMOR_BINARY_DIR;
std::string scratch;     // the suite's own folder
std::string input_png;   // a 640 x 480 indexed PNG of EGA colours, for zelpic frompng
std::string map_source;  // the map source, for zelmap

// A tool that writes files into a folder, as a test runs it.
struct Writer {
    std::string name;                  // as the tests name it
    std::string program;               // as its messages name it
    std::vector<std::string> outputs;  // the files it writes into the folder, in the order written
    std::function<std::vector<std::string>(const std::string& folder)> argv;
    int done;    // its status when all went well
    int failed;  // its status when an output cannot be written
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"zelpic frompng",
         "zelpic",
         {"out.bgi"},
         [](const std::string& f) {
             return std::vector<std::string>{ZELPIC, "frompng", input_png, f + "/out.bgi"};
         },
         0,
         1},
        {"zelpic topng",
         "zelpic",
         {"out.png"},
         [](const std::string& f) {
             return std::vector<std::string>{ZELPIC, "topng", ZELMOR_BINARY_DIR "/zelpic.bgi", f + "/out.png"};
         },
         0,
         1},
        {"zelmap",
         "zelmap",
         {"map.bgi", "map.png"},
         [](const std::string& f) {
             return std::vector<std::string>{ZELMAP, map_source, f + "/map.bgi", f + "/map.png"};
         },
         0,
         1},
        {"zelmor-icon",
         "zelmor-icon",
         {"icon.png"},
         [](const std::string& f) {
             return std::vector<std::string>{ZELMOR_ICON, "512", f + "/icon.png"};
         },
         0,
         1},
        // ESC at the title: a shot at its key wait and one as graphics end.
        {"zelmor-replay --shots",
         "zelmor-replay",
         {"0001-key.png", "0002-end.png"},
         [](const std::string& f) {
             return std::vector<std::string>{ZELMOR_REPLAY, "--shots", f, "\\e"};
         },
         1,
         64},
    };
    return all;
}

std::string text_of(const std::vector<std::string>& argv) {
    std::string shown;
    for (const std::string& a : argv) shown += (shown.empty() ? "" : " ") + a;
    return shown;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// The names in folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The files a writer made when nothing stood in its way, by name: what a
// replaced file must hold afterwards.
std::map<std::string, std::map<std::string, std::string>> good_outputs;

class Outputs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = make_temp_dir("output-tests");
        // Open to the user that runs the tools in the read-only test.
        chmod(scratch.c_str(), 0755);
        map_source = ZELMOR_SOURCE_DIR "/assets/zelmor_land.map";
        // Every pixel one of the 16 default EGA colours, in a pattern that
        // compresses little: five strips of about 38 KB as a picture.
        IndexedImage image;
        image.width = 640;
        image.height = 480;
        image.palette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                         0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 11) % 16));
        input_png = scratch + "/input.png";
        ASSERT_EQ(write_indexed_png(input_png, image), "");
        for (const Writer& w : writers()) {
            const std::string folder = scratch + "/good-" + std::to_string(good_outputs.size());
            fs::create_directory(folder);
            const RunResult run = run_program(w.argv(folder), tool_folder);
            ASSERT_EQ(run.status, w.done) << w.name << ": " << run.err;
            ASSERT_EQ(names_in(folder), w.outputs) << w.name;
            for (const std::string& name : w.outputs) {
                good_outputs[w.name][name] = read_file(folder + "/" + name);
                ASSERT_GT(good_outputs[w.name][name].size(), 100u) << w.name << " " << name;
            }
        }
    }
    static void TearDownTestSuite() { fs::remove_all(scratch); }

    // A new empty folder of the suite's own.
    static std::string new_folder(const std::string& name) {
        static int count = 0;
        const std::string folder = scratch + "/" + name + "-" + std::to_string(++count);
        fs::create_directory(folder);
        return folder;
    }
};

// An old file of each output, or none: what must be there afterwards, as
// it was, and nothing else.
struct Before {
    std::vector<std::string> names;
    std::map<std::string, std::string> contents;
};

// The old files a case starts with: none, one of each output, or one of
// each with a second name (a hard link, "NAME.second"), which is written in
// place.
enum class Old { none, files, linked };

std::string text_of(Old old) {
    return old == Old::none ? ", new files" : old == Old::files ? ", over old files" : ", over hard-linked old files";
}

Before put_old_files(const Writer& w, const std::string& folder, Old old) {
    for (const std::string& name : w.outputs) {
        if (old != Old::none) write_text(folder + "/" + name, "the old " + name + "\n");
        if (old == Old::linked) {
            EXPECT_EQ(link((folder + "/" + name).c_str(), (folder + "/" + name + ".second").c_str()), 0);
        }
    }
    Before before;
    before.names = names_in(folder);
    for (const std::string& name : before.names) before.contents[name] = read_file(folder + "/" + name);
    return before;
}

// Whether the file at path holds content; told by their lengths, not
// their bytes, when it does not.
void expect_holds(const std::string& path, const std::string& content) {
    const std::string held = read_file(path);
    EXPECT_TRUE(held == content) << path << " holds " << held.size() << " bytes, not the " << content.size()
                                 << " expected";
}

void expect_as_before(const std::string& folder, const Before& before) {
    EXPECT_EQ(names_in(folder), before.names);
    for (const auto& [name, content] : before.contents) expect_holds(folder + "/" + name, content);
}

// The one line a writer says when its first output cannot be written.
std::string cannot_write(const Writer& w, const std::string& folder, int error) {
    return w.program + ": cannot write " + folder + "/" + w.outputs.front() + ": " + std::strerror(error) + "\n";
}

TEST_F(Outputs, AFileSizeLimitLeavesTheOldFilesAndNoOther) {
    for (const Writer& w : writers()) {
        // Less than the first output needs, so that its write fails midway.
        RunSettings limited;
        limited.cwd = tool_folder;
        limited.file_size_limit = static_cast<long long>(good_outputs[w.name][w.outputs.front()].size() / 2);
        for (const Old old : {Old::files, Old::linked, Old::none}) {
            const std::string folder = new_folder("limit");
            SCOPED_TRACE(w.name + text_of(old));
            const Before before = put_old_files(w, folder, old);
            const RunResult run = run_program_with(w.argv(folder), limited);
            EXPECT_EQ(run.status, w.failed) << run.err;
            EXPECT_EQ(run.err, cannot_write(w, folder, EFBIG));
            expect_as_before(folder, before);
        }
    }
}

// A tmpfs of 64 KiB, mounted in a mount namespace of this program's own
// (the mount is seen by it and its children only). Needs root.
class SmallDisk {
public:
    // Mounts it on folder. Returns why it cannot, or an empty text.
    std::string mount_on(const std::string& folder) {
        if (geteuid() != 0) return "a tmpfs of its own needs root (unshare -m and mount)";
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS) is refused: ") + std::strerror(errno);
        // Nothing mounted here reaches the system's own mounts.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        folder_ = folder;
        return {};
    }
    ~SmallDisk() {
        if (!folder_.empty()) umount2(folder_.c_str(), MNT_DETACH);
    }

private:
    std::string folder_;
};

// Fills the disk of folder to the last byte with one more file.
void fill(const std::string& folder) {
    const int file = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0) << std::strerror(errno);
    const std::vector<char> block(4096, 'x');
    for (;;) {
        const ssize_t n = write(file, block.data(), block.size());
        if (n > 0) continue;
        ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
        if (write(file, block.data(), 1) < 0) break;  // the last part of a page
    }
    close(file);
}

// A file written in place needs room only for what goes past the blocks it
// has: outputs that all fit into their old files' blocks are written there
// whole, though the disk is full.
TEST_F(Outputs, AFullDiskLeavesTheOldFilesAndNoOther) {
    for (const Writer& w : writers()) {
        for (const Old old : {Old::files, Old::linked, Old::none}) {
            const std::string folder = new_folder("full");
            SmallDisk disk;
            if (const std::string why = disk.mount_on(folder); !why.empty()) GTEST_SKIP() << why;
            SCOPED_TRACE(w.name + text_of(old));
            put_old_files(w, folder, old);
            bool fits = old == Old::linked;
            for (const std::string& name : w.outputs) {
                struct stat info {};
                fits = fits && stat((folder + "/" + name).c_str(), &info) == 0 &&
                       good_outputs[w.name][name].size() <= static_cast<std::size_t>(info.st_blocks) * 512;
            }
            fill(folder);
            const Before before = put_old_files(w, folder, Old::none);
            const RunResult run = run_program(w.argv(folder), tool_folder);
            if (fits) {
                EXPECT_EQ(run.status, w.done) << run.err;
                EXPECT_EQ(names_in(folder), before.names);
                for (const std::string& name : w.outputs)
                    for (const std::string& as : {name, name + ".second"})
                        expect_holds(folder + "/" + as, good_outputs[w.name][name]);
                continue;
            }
            EXPECT_EQ(run.status, w.failed) << run.err;
            EXPECT_EQ(run.err, cannot_write(w, folder, ENOSPC));
            expect_as_before(folder, before);
        }
    }
}

// Whether system call number nr writes to the file its first argument names.
bool is_write(std::uint64_t nr) {
    return nr == SYS_write || nr == SYS_writev || nr == SYS_pwrite64 || nr == SYS_pwritev || nr == SYS_pwritev2;
}

// Runs argv under ptrace and, when it makes its first write into a file of
// folder, sends it sig while that write is held at its start, then lets it
// go on untraced. Its standard output and error go into log files beside
// folder. Returns how it ended; held tells whether such a write came.
// Starts argv stopped before its exec, traced, in the tools' folder, with its
// standard output and error going into out_log and err_log.
pid_t start_traced(const std::vector<std::string>& argv, const std::string& out_log, const std::string& err_log) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        const int out = open(out_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null_in < 0 || out < 0 || err < 0) _exit(126);
        dup2(null_in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (chdir(tool_folder.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        raise(SIGSTOP);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// How a traced program ended, with what it said; its logs removed.
RunResult ended(int status, const std::string& out_log, const std::string& err_log) {
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_log);
    result.err = read_file(err_log);
    fs::remove(out_log);
    fs::remove(err_log);
    return result;
}

RunResult run_signalled_at_write(const std::vector<std::string>& argv, const std::string& folder, int sig, bool& held) {
    held = false;
    const std::string out_log = folder + ".out", err_log = folder + ".err";
    const pid_t pid = start_traced(argv, out_log, err_log);
    int status = 0;
    waitpid(pid, &status, 0);  // stopped before its exec, unless ptrace is refused
    if (WIFSTOPPED(status)) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    }
    const std::string inside = folder + "/";
    while (WIFSTOPPED(status)) {
        if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        int pass = 0;  // the signal to hand on to it
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 && info.op == PTRACE_SYSCALL_INFO_ENTRY &&
                is_write(info.entry.nr)) {
                char target[4096] = {};
                const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(info.entry.args[0]);
                if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
                    std::string(target).rfind(inside, 0) == 0) {
                    // The signal is pending while the write waits; it is
                    // taken as the write ends, untraced.
                    kill(pid, sig);
                    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                    held = true;
                    break;
                }
            }
        } else if (WSTOPSIG(status) != SIGTRAP) {
            pass = WSTOPSIG(status);
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    }
    if (held) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return ended(status, out_log, err_log);
}

TEST_F(Outputs, SigintSigtermOrSighupDuringAWriteLeaveTheOldFilesAndNoOther) {
    for (const Writer& w : writers()) {
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            for (const bool old_files : {true, false}) {
                const std::string folder = new_folder("signal");
                SCOPED_TRACE(w.name + ", " + sigabbrev_np(sig) + (old_files ? ", over old files" : ", new files"));
                const Before before = put_old_files(w, folder, old_files ? Old::files : Old::none);
                bool held = false;
                const RunResult run = run_signalled_at_write(w.argv(folder), folder, sig, held);
                if (!held && run.status == 125) GTEST_SKIP() << "this system refuses ptrace, which holds the write";
                ASSERT_TRUE(held) << "no write into " << folder << " was seen: " << run.err;
                // It ends as the signal ends a program, with nothing said.
                EXPECT_EQ(run.status, 128 + sig) << run.err;
                EXPECT_EQ(run.err, "");
                expect_as_before(folder, before);
            }
        }
    }
}

// The program called name in the search path, or an empty text.
std::string in_search_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return {};
}

// argv run under strace with its options, quiet. LeakSanitizer cannot run
// under ptrace, so a sanitized tool looks for no leak there (the other
// tests look for them).
std::vector<std::string> under_strace(const std::vector<std::string>& options, const std::vector<std::string>& argv) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> all{in_search_path("strace"), "-qq", "-E",
                                 std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0"};
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

// One system call of those that put a file's bytes in place, as strace -y
// shows it: the file its descriptor names, and for a rename the names from
// and to.
struct FileCall {
    std::string call;
    std::string file;
    std::string from, to;
    bool ok;  // it did not fail
};

std::vector<FileCall> file_calls(const std::string& log) {
    static const std::regex line(R"re(^(?:\d+ +)?(\w+)\((.*)\) += (-?\d+).*$)re");
    static const std::regex first_file(R"re(^\d+<([^>]*)>)re");
    static const std::regex renamed(R"re(^\d+<([^>]*)>, "([^"]*)", \d+<([^>]*)>, "([^"]*)")re");
    std::vector<FileCall> calls;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        FileCall call{m[1], "", "", "", m[3].str()[0] != '-'};
        const std::string args = m[2];
        if (std::smatch r;
            (call.call == "renameat" || call.call == "renameat2") && std::regex_search(args, r, renamed)) {
            call.from = r[1].str() + "/" + r[2].str();
            call.to = r[3].str() + "/" + r[4].str();
        } else if (std::smatch f; std::regex_search(args, f, first_file)) {
            call.file = f[1];
        }
        calls.push_back(call);
    }
    return calls;
}

// Each output's bytes reach the disk before the output is in place: the
// file that holds them (the new file beside the old one, or the old file
// written in place) is put on the disk (fsync) after its last write and
// before its rename (or, in place, before the tool ends), so that a crash
// between the two leaves the old file or the whole new one, not an empty
// one; and a renamed output's folder is put on the disk after the rename,
// so that a crash then does not bring the old file back. Seen through
// strace, which names each call's file.
TEST_F(Outputs, EachOutputIsOnTheDiskBeforeItIsPutInPlace) {
    ASSERT_FALSE(in_search_path("strace").empty()) << "strace, which shows the calls, is not in the search path";
    for (const Writer& w : writers()) {
        for (const Old old : {Old::none, Old::files, Old::linked}) {
            SCOPED_TRACE(w.name + text_of(old));
            const std::string folder = new_folder("synced"), log = folder + ".calls";
            put_old_files(w, folder, old);
            const RunResult run = run_program(
                under_strace({"-y", "-o", log, "-e",
                              "trace=write,pwrite64,writev,pwritev,ftruncate,fsync,fdatasync,renameat,renameat2"},
                             w.argv(folder)),
                tool_folder);
            const std::vector<FileCall> calls = file_calls(read_file(log));
            fs::remove(log);
            ASSERT_EQ(run.status, w.done) << run.err;
            for (const std::string& name : w.outputs) {
                const std::string path = fs::canonical(folder).string() + "/" + name;
                expect_holds(path, good_outputs[w.name][name]);
                // Where the bytes went, and the call that put them in place.
                std::size_t placed = calls.size();
                std::string holder = path;
                for (std::size_t i = 0; i < calls.size(); ++i)
                    if (calls[i].ok && calls[i].to == path) {
                        placed = i;
                        holder = calls[i].from;
                    }
                std::size_t last_write = calls.size();
                for (std::size_t i = 0; i < placed; ++i)
                    if (calls[i].file == holder && calls[i].call != "fsync" && calls[i].call != "fdatasync")
                        last_write = i;
                ASSERT_LT(last_write, placed) << "no write into " << holder << " was seen";
                bool synced = false;
                for (std::size_t i = last_write + 1; i < placed; ++i)
                    synced = synced || (calls[i].ok && calls[i].file == holder &&
                                        (calls[i].call == "fsync" || calls[i].call == "fdatasync"));
                EXPECT_TRUE(synced) << holder << " is not put on the disk after its last write and before "
                                    << (placed < calls.size() ? "its rename to " + name : std::string("the end"));
                // The rename itself on the disk: its folder synced after it.
                if (placed == calls.size()) continue;
                bool folder_synced = false;
                for (std::size_t i = placed + 1; i < calls.size(); ++i)
                    folder_synced = folder_synced || (calls[i].ok && calls[i].file == fs::canonical(folder).string() &&
                                                      (calls[i].call == "fsync" || calls[i].call == "fdatasync"));
                EXPECT_TRUE(folder_synced) << "the folder is not put on the disk after the rename to " << name;
            }
        }
    }
}

// The folder's sync after a rename failing (a disk that fails as its
// folder is written) fails the tool with the reason, and the rename is
// taken back: the old file as it was and no new file beside it. The sync
// made to fail is the first one of the folder, found in a first run.
TEST_F(Outputs, AFailingSyncOfTheFolderFailsAndLeavesTheOldFilesAndNoOther) {
    ASSERT_FALSE(in_search_path("strace").empty()) << "strace, which fails the sync, is not in the search path";
    for (const Writer& w : writers()) {
        for (const Old old : {Old::files, Old::none}) {
            SCOPED_TRACE(w.name + text_of(old));
            const std::string folder = new_folder("unsynced"), log = folder + ".calls";
            const Before before = put_old_files(w, folder, old);
            const std::vector<std::string> options{"-y", "-o", log, "-e", "trace=fsync"};
            const RunResult first = run_program(under_strace(options, w.argv(folder)), tool_folder);
            const std::vector<FileCall> calls = file_calls(read_file(log));
            fs::remove(log);
            ASSERT_EQ(first.status, w.done) << first.err;
            std::size_t nth = 0;
            while (nth < calls.size() && calls[nth].file != fs::canonical(folder).string()) ++nth;
            ASSERT_LT(nth, calls.size()) << "the folder is never synced";
            // Back to the old files, and again with that sync failing.
            fs::remove_all(folder);
            fs::create_directory(folder);
            ASSERT_EQ(put_old_files(w, folder, old).contents, before.contents);
            const RunResult run = run_program(under_strace({"-o", "/dev/null", "-e", "trace=fsync", "-e",
                                                            "inject=fsync:error=EIO:when=" + std::to_string(nth + 1)},
                                                           w.argv(folder)),
                                              tool_folder);
            EXPECT_EQ(run.status, w.failed) << run.err;
            EXPECT_EQ(run.err, cannot_write(w, folder, EIO));
            expect_as_before(folder, before);
        }
    }
}

// A rename that puts an output in place and is refused (a folder whose
// rules refuse it, as a security module's may) fails the tool with the
// reason, and leaves the old file as it was and no new file beside it; so
// does the plain rename taken on a file system that exchanges no names.
// The renames are made to fail by strace.
TEST_F(Outputs, ARefusedRenameFailsAndLeavesTheOldFilesAndNoOther) {
    ASSERT_FALSE(in_search_path("strace").empty()) << "strace, which refuses the renames, is not in the search path";
    const struct {
        const char* what;
        std::vector<std::string> injected;
    } refusals[] = {
        {"the rename refused", {"-e", "inject=renameat2:error=EPERM"}},
        {"no names exchanged, then the rename refused",
         {"-e", "inject=renameat2:error=EINVAL", "-e", "inject=renameat:error=EPERM"}},
    };
    for (const Writer& w : writers()) {
        for (const auto& refused : refusals) {
            for (const Old old : {Old::files, Old::none}) {
                SCOPED_TRACE(w.name + ", " + refused.what + text_of(old));
                const std::string folder = new_folder("refused");
                const Before before = put_old_files(w, folder, old);
                std::vector<std::string> options{"-o", "/dev/null", "-e", "trace=renameat,renameat2"};
                options.insert(options.end(), refused.injected.begin(), refused.injected.end());
                const RunResult run = run_program(under_strace(options, w.argv(folder)), tool_folder);
                EXPECT_EQ(run.status, w.failed) << run.err;
                EXPECT_EQ(run.err, cannot_write(w, folder, EPERM));
                expect_as_before(folder, before);
            }
        }
    }
}

// zelmap finds that it cannot write one of its outputs before it replaces
// the other: the old picture stays when the preview cannot be written.
TEST_F(Outputs, ZelmapChecksBothOutputsBeforeReplacingEither) {
    struct Case {
        std::string picture, preview;  // under the folder
        std::string named;             // the output the message names
        int error;
    };
    const Case cases[] = {
        {"map.bgi", "missing/map.png", "missing/map.png", ENOENT},
        {"map.bgi", "folder", "folder", EISDIR},
        {"map.bgi", "map.bgi.txt/map.png", "map.bgi.txt/map.png", ENOTDIR},
        {"missing/map.bgi", "map.png", "missing/map.bgi", ENOENT},
        {"folder", "map.png", "folder", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture + " and " + c.preview);
        const std::string folder = new_folder("zelmap");
        for (const char* name : {"map.bgi", "map.png", "map.bgi.txt"}) write_text(folder + "/" + name, "old\n");
        fs::create_directory(folder + "/folder");
        const Before before = put_old_files(writers()[2], folder, Old::none);
        const RunResult run = run_program({ZELMAP, map_source, folder + "/" + c.picture, folder + "/" + c.preview});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "zelmap: cannot write " + folder + "/" + c.named + ": " + std::strerror(c.error) + "\n");
        expect_as_before(folder, before);
        EXPECT_TRUE(fs::is_empty(folder + "/folder"));
    }
}

// Each output a link: to a file in another folder, to a link to one, to a
// file not there yet. The links stay as they were; the file at their end
// is written, and nothing is left beside it.
TEST_F(Outputs, ALinkStaysAndTheFileItNamesIsReplaced) {
    struct Case {
        const char* what;
        bool target_there;
        bool through_a_second_link;
    };
    const Case cases[] = {{"a link to a file", true, false},
                          {"a link to a link to a file", true, true},
                          {"a link to no file yet", false, false}};
    for (const Writer& w : writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(w.name + ", " + c.what);
            const std::string folder = new_folder("links"), real = new_folder("real");
            for (const std::string& name : w.outputs) {
                if (c.target_there) write_text(real + "/" + name, "the old " + name + "\n");
                std::string to = "../" + fs::path(real).filename().string() + "/" + name;
                if (c.through_a_second_link) {
                    fs::create_symlink(to, folder + "/" + name + ".second");
                    to = name + ".second";
                }
                fs::create_symlink(to, folder + "/" + name);
            }
            const auto links = names_in(folder);
            const RunResult run = run_program(w.argv(folder), tool_folder);
            EXPECT_EQ(run.status, w.done) << run.err;
            EXPECT_EQ(names_in(folder), links);
            EXPECT_EQ(names_in(real), w.outputs);
            for (const std::string& name : w.outputs) {
                EXPECT_TRUE(fs::is_symlink(folder + "/" + name)) << name;
                expect_holds(real + "/" + name, good_outputs[w.name][name]);
            }
        }
    }
}

// A replaced file keeps its mode; a new one has what the umask leaves of
// 0666, as a file made by a plain open would.
TEST_F(Outputs, TheReplacedFilesModeIsKeptAndANewFileTakesTheUmask) {
    const mode_t old_mask = umask(027);
    for (const Writer& w : writers()) {
        for (const mode_t old_mode : {mode_t{0604}, mode_t{0751}, mode_t{0}}) {
            SCOPED_TRACE(w.name + (old_mode ? ", over a file of mode 0" + std::to_string(old_mode) : ", new files"));
            const std::string folder = new_folder("modes");
            for (const std::string& name : w.outputs) {
                if (!old_mode) continue;
                write_text(folder + "/" + name, "old\n");
                chmod((folder + "/" + name).c_str(), old_mode);
            }
            const RunResult run = run_program(w.argv(folder), tool_folder);
            EXPECT_EQ(run.status, w.done) << run.err;
            EXPECT_EQ(names_in(folder), w.outputs);
            for (const std::string& name : w.outputs) {
                struct stat info {};
                ASSERT_EQ(stat((folder + "/" + name).c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, old_mode ? old_mode : 0640) << name;
                expect_holds(folder + "/" + name, good_outputs[w.name][name]);
            }
        }
    }
    umask(old_mask);
}

// What the tools are when root's tests run them as another user (nobody):
// copies of them and of the files they read, in a folder of the suite's
// own, since that user may not reach the build tree (a clone in root's home
// is closed to others).
struct ToolCopies {
    std::string folder;                         // the copies; zelmor-replay finds its picture here
    std::map<std::string, std::string> copies;  // a path the tools are given, and its copy
    std::string unreachable;                    // why the user cannot run them even there; empty when it can

    // argv with the copies in the place of the originals.
    std::vector<std::string> in(std::vector<std::string> argv) const {
        for (std::string& a : argv)
            if (copies.count(a)) a = copies.at(a);
        return argv;
    }
};

// Copies the tools into folder, a new folder of the suite's, and checks
// that user can run them there; a copy that cannot be made fails the test.
void copy_tools_for(long user, const std::string& folder, ToolCopies& tools) {
    tools.folder = folder;
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    for (const std::string& path :
         {std::string(ZELPIC), std::string(ZELMAP), std::string(ZELMOR_ICON), std::string(ZELMOR_REPLAY),
          std::string(ZELMOR_BINARY_DIR "/zelpic.bgi"), map_source}) {
        const std::string copy = folder + "/" + fs::path(path).filename().string();
        std::error_code error;
        fs::copy_file(path, copy, error);
        ASSERT_FALSE(error) << "cannot copy " << path << ": " << error.message();
        ASSERT_EQ(chmod(copy.c_str(), fs::path(path).extension().empty() ? 0755 : 0644), 0) << copy;
        tools.copies[path] = copy;
    }
    RunSettings settings;
    settings.cwd = folder;
    settings.run_as = user;
    const RunResult probe = run_program_with({tools.copies.at(ZELPIC), "--version"}, settings);
    if (probe.status == 127) {
        tools.unreachable = "user " + std::to_string(user) + " cannot run a program in " + folder +
                            ": a folder above it is closed to others";
        return;
    }
    ASSERT_EQ(probe.status, 0) << "zelpic --version as user " << user << ": " << probe.err;
}

// A file its owner made read-only is refused, as a plain open refuses it,
// and stays as it was, though the folder would let it be replaced. Root
// may write any file, so as root the tools run as nobody, in nobody's
// folder, from copies of their own; where nobody cannot reach even those,
// the test says so and skips.
TEST_F(Outputs, AReadOnlyFileIsRefusedAndStays) {
    constexpr long nobody = 65534;
    RunSettings settings;
    settings.cwd = tool_folder;
    ToolCopies tools;
    if (geteuid() == 0) {
        settings.run_as = nobody;
        copy_tools_for(nobody, new_folder("nobodys-tools"), tools);
        if (HasFatalFailure()) return;
        if (!tools.unreachable.empty()) GTEST_SKIP() << tools.unreachable;
        settings.cwd = tools.folder;
    }
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        const std::string folder = new_folder("read-only");
        for (const std::string& name : w.outputs) write_text(folder + "/" + name, "the old " + name + "\n");
        for (const std::string& name : names_in(folder)) {
            chmod((folder + "/" + name).c_str(), 0444);
            if (settings.run_as >= 0) { ASSERT_EQ(chown((folder + "/" + name).c_str(), nobody, nobody), 0); }
        }
        if (settings.run_as >= 0) { ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0); }
        const Before before = put_old_files(w, folder, Old::none);
        const RunResult run = run_program_with(tools.in(w.argv(folder)), settings);
        EXPECT_EQ(run.status, w.failed) << run.err;
        EXPECT_EQ(run.err, cannot_write(w, folder, EACCES));
        expect_as_before(folder, before);
    }
}

// An output that is a device is written into as it is: /dev/null stays
// the device it was, and /dev/full says it is full.
TEST_F(Outputs, ADeviceIsWrittenStraightIntoNeverReplaced) {
    struct stat before {};
    ASSERT_EQ(stat("/dev/null", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    for (const std::vector<std::string>& argv : {
             std::vector<std::string>{ZELPIC, "topng", ZELMOR_BINARY_DIR "/zelpic.bgi", "/dev/null"},
             std::vector<std::string>{ZELPIC, "frompng", input_png, "/dev/null"},
             std::vector<std::string>{ZELMAP, map_source, "/dev/null"},
         }) {
        SCOPED_TRACE(text_of(argv));
        const RunResult run = run_program(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        struct stat after {};
        ASSERT_EQ(stat("/dev/null", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    const RunResult full = run_program({ZELPIC, "frompng", input_png, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, std::string("zelpic: cannot write /dev/full: ") + std::strerror(ENOSPC) + "\n");
}

// SIGKILL cannot be caught: the new file it leaves beside the old one says
// what it is, ".NAME.zelmor-XXXXXX", so that it may be told and removed.
TEST_F(Outputs, ANewFileLeftBySigkillIsNamedForWhatItIs) {
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        const std::string folder = new_folder("killed");
        const Before before = put_old_files(w, folder, Old::files);
        bool held = false;
        const RunResult run = run_signalled_at_write(w.argv(folder), folder, SIGKILL, held);
        if (!held && run.status == 125) GTEST_SKIP() << "this system refuses ptrace, which holds the write";
        ASSERT_TRUE(held) << "no write into " << folder << " was seen: " << run.err;
        EXPECT_EQ(run.status, 128 + SIGKILL);
        std::vector<std::string> left;
        for (const std::string& name : names_in(folder))
            if (!before.contents.count(name)) left.push_back(name);
        ASSERT_FALSE(left.empty()) << "the new file was not there when the write was held";
        for (const std::string& name : left) {
            bool named = false;
            for (const std::string& output : w.outputs) {
                const std::string start = "." + output + ".zelmor-";
                named = named || (name.size() == start.size() + 6 && name.rfind(start, 0) == 0 &&
                                  std::all_of(name.begin() + static_cast<long>(start.size()), name.end(),
                                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
            }
            EXPECT_TRUE(named) << name;
        }
        for (const auto& [name, content] : before.contents) expect_holds(folder + "/" + name, content);
    }
}

// Removes the folder name in parent and all it holds, however deep.
void remove_tree(int parent, const std::string& name) {
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        DIR* list = fdopendir(dup(folder));
        std::vector<std::pair<std::string, bool>> entries;
        while (list)
            if (const dirent* entry = readdir(list)) {
                const std::string n = entry->d_name;
                if (n != "." && n != "..") entries.push_back({n, entry->d_type == DT_DIR});
            } else {
                break;
            }
        if (list) closedir(list);
        for (const auto& [n, is_folder] : entries)
            if (is_folder)
                remove_tree(folder, n);
            else
                unlinkat(folder, n.c_str(), 0);
        close(folder);
    }
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Runs the test's body in folder, given as ".", and comes back however it
// ends, removing the folders it went down into.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        ok_ = back_ >= 0 && chdir(folder.c_str()) == 0;
        start_ = ok_ ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    }
    // Goes down into a new folder of a name of 200 bytes, times times: a
    // folder deeper than a path may name (PATH_MAX, 4096 bytes).
    bool go_deep(int times) {
        for (int i = 0; i < times && ok_; ++i) {
            const std::string name(200, static_cast<char>('a' + i % 26));
            ok_ = mkdir(name.c_str(), 0755) == 0 && chdir(name.c_str()) == 0;
            deep_ = true;
        }
        return ok_;
    }
    bool ok() const { return ok_; }
    ~InFolder() {
        if (back_ >= 0 && fchdir(back_) != 0) std::abort();
        if (back_ >= 0) close(back_);
        if (deep_) remove_tree(start_, std::string(200, 'a'));
        if (start_ >= 0) close(start_);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    int back_, start_;
    bool ok_ = false, deep_ = false;
};

// What a file is, beyond its bytes.
struct FileIs {
    dev_t device;
    ino_t inode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
};

FileIs what_is(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
    return {info.st_dev,  info.st_ino, info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777),
            info.st_nlink};
}

// The extended attributes of the file at path, by name; none where it is
// not there.
std::map<std::string, std::string> attributes_of(const std::string& path) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    const ssize_t length = listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t n = getxattr(path.c_str(), names + at, value, sizeof value);
        attributes[names + at] = n < 0 ? "(unreadable)" : std::string(value, static_cast<std::size_t>(n));
    }
    return attributes;
}

constexpr uid_t nobody = 65534;

// Each kind of old file, written by zelpic topng as root or as nobody: the
// old file keeps its owner, group, mode and links, every name it has holds
// the new picture, the other files are as they were, and no file is left
// beside it. Where a rename would not keep what the file is, it is written
// in place (the same inode); otherwise a new file is renamed over it.
TEST_F(Outputs, EachKindOfOldFileIsReplacedTheWayThatKeepsWhatItIs) {
    const std::string long_name(255, 'n');
    // Who runs zelpic: the user that runs the test, root (the case needs
    // root to be made), or nobody, as root makes it.
    enum class By { user, root, nobody };
    struct Case {
        const char* what;
        std::string name;            // the output's name in the case's folder
        bool old_file;               // an old file is there
        std::function<void()> make;  // makes the case in the folder, the current one
        By by;
        int depth;            // folders of 200-byte names it runs under
        bool in_place;        // the old file is written in place
        bool mounts = false;  // it mounts a file, in a mount namespace of the test's own
    };
    // clang-format off
    const Case cases[] = {
        {"the user's own file, its group another", "out.png", true,
         [] { ASSERT_EQ(chown("out.png", 0, nobody), 0); chmod("out.png", 0640); }, By::root, 0, false},
        {"the user's own file of a group the user is not in", "out.png", true,
         [] { ASSERT_EQ(chown("out.png", nobody, 0), 0); ASSERT_EQ(chown(".", nobody, nobody), 0); }, By::nobody, 0, true},
        {"another owner's file, written by root", "out.png", true,
         [] { ASSERT_EQ(chown("out.png", nobody, nobody), 0); chmod("out.png", 0644); }, By::root, 0, true},
        {"a file with an extended attribute", "out.png", true,
         [] { ASSERT_EQ(setxattr("out.png", "user.origin", "drawn by hand", 13, 0), 0) << std::strerror(errno); },
         By::user, 0, true},
        {"a file with a second name", "out.png", true,
         [] { ASSERT_EQ(link("out.png", "second.png"), 0); }, By::user, 0, true},
        {"a writable file in a folder the user may not write", "out.png", true,
         [] { ASSERT_EQ(chown("out.png", nobody, nobody), 0); chmod(".", 0755); }, By::nobody, 0, true},
        {"another user's 0666 file in a sticky folder", "out.png", true,
         [] { chmod("out.png", 0666); chmod(".", 01777); }, By::nobody, 0, true},
        {"a file bind-mounted over the name", "out.png", true,
         [] {
             write_text("mounted.png", "the file mounted\n");
             ASSERT_EQ(mount("mounted.png", "out.png", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
         }, By::root, 0, true, true},
        {"root's own file of mode 0", "out.png", true, [] { chmod("out.png", 0); }, By::root, 0, false},
        {"a file of a 255-byte name", long_name, true, [] {}, By::user, 0, false},
        {"a new file of a 255-byte name", long_name, false, [] {}, By::user, 0, false},
        {"a file in a folder deeper than a path may name", "out.png", true, [] {}, By::user, 22, false},
        {"a new file in a folder deeper than a path may name", "out.png", false, [] {}, By::user, 22, false},
    };
    // clang-format on
    // The mounts made here are seen by this program and its children only.
    std::string not_tried;
    if (geteuid() != 0)
        not_tried = "the files of other users, their folders and a bind mount need root";
    else if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        not_tried = std::string("a mount namespace of its own is refused: ") + std::strerror(errno);
    // Nobody runs copies of zelpic and its picture, in a folder it can reach.
    ToolCopies tools;
    if (geteuid() == 0) {
        copy_tools_for(nobody, new_folder("nobodys-tools"), tools);
        if (HasFatalFailure()) return;
    }
    const std::string& picture = good_outputs["zelpic topng"]["out.png"];
    const mode_t old_mask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((geteuid() != 0 && c.by != By::user) || (c.mounts && !not_tried.empty())) continue;
        if (c.by == By::nobody && !tools.unreachable.empty()) {
            if (not_tried.empty()) not_tried = tools.unreachable;
            continue;
        }
        const std::string folder = new_folder("ways");
        {
            InFolder here(folder);
            ASSERT_TRUE(here.ok()) << folder;
            ASSERT_TRUE(here.go_deep(c.depth)) << std::strerror(errno);
            if (c.old_file) write_text(c.name, "the old picture\n");
            write_text("other.png", "another file\n");
            c.make();
            std::map<std::string, FileIs> before;
            std::map<std::string, std::string> contents;
            for (const std::string& name : names_in(".")) {
                before[name] = what_is(name);
                contents[name] = read_file(name);
            }
            const auto attributes = attributes_of(c.name);
            RunSettings settings;
            if (c.by == By::nobody) settings.run_as = nobody;
            const std::vector<std::string> argv = {ZELPIC, "topng", ZELMOR_BINARY_DIR "/zelpic.bgi", c.name};
            const RunResult run = run_program_with(c.by == By::nobody ? tools.in(argv) : argv, settings);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            std::vector<std::string> names;
            for (const auto& entry : before) names.push_back(entry.first);
            if (!c.old_file) names.insert(std::lower_bound(names.begin(), names.end(), c.name), c.name);
            EXPECT_EQ(names_in("."), names);
            expect_holds(c.name, picture);
            const FileIs now = what_is(c.name);
            if (c.old_file) {
                const FileIs was = before[c.name];
                EXPECT_EQ(now.owner, was.owner);
                EXPECT_EQ(now.group, was.group);
                EXPECT_EQ(now.mode, was.mode);
                EXPECT_EQ(now.links, was.links);
                EXPECT_EQ(now.inode == was.inode, c.in_place) << "the inode tells the way taken";
                EXPECT_EQ(attributes_of(c.name), attributes);
                // Every other name of the old file holds the new picture.
                for (const auto& [name, is] : before)
                    if (name != c.name) {
                        if (is.inode == was.inode && is.device == was.device)
                            expect_holds(name, picture);
                        else
                            expect_holds(name, contents[name]);
                    }
            } else {
                EXPECT_EQ(now.owner, geteuid());
                EXPECT_EQ(now.mode, 0644u);
            }
            if (c.mounts) umount2("out.png", MNT_DETACH);
        }
    }
    umask(old_mask);
    if (!not_tried.empty()) GTEST_SKIP() << "some cases were not tried: " << not_tried;
}

// Runs argv with out as its standard output and nothing as its input; says
// how it ended and what it wrote on standard error.
RunResult run_with_output(const std::vector<std::string>& argv, int out) {
    const std::string err_log = scratch + "/stderr.log";
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int null_in = open("/dev/null", O_RDONLY);
        const int err = open(err_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null_in < 0 || err < 0 || dup2(null_in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = read_file(err_log);
    fs::remove(err_log);
    return result;
}

// All that can be read from file until its other end is closed.
std::string read_to_end(int file) {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

// A name that leads to the tool's standard output is written through it
// where it stands, whatever it is: after what the shell wrote into the
// same file, at the end of a file opened to append, into a pipe or a
// socket. The file stays the file the shell opened, nothing is made
// beside it; a descriptor open only to read is refused.
TEST_F(Outputs, ANameOfTheToolsOwnDescriptorIsWrittenThroughItWhereItStands) {
    const std::string& picture = good_outputs["zelpic topng"]["out.png"];
    enum class Kind { file, appended, pipe, socket };
    const struct {
        const char* what;
        Kind kind;
    } outputs[] = {{"a file the shell wrote a line into", Kind::file},
                   {"a file opened to append to", Kind::appended},
                   {"a pipe", Kind::pipe},
                   {"a socket", Kind::socket}};
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        for (const auto& o : outputs) {
            SCOPED_TRACE(std::string(name) + " as " + o.what);
            const std::string folder = new_folder("stream"), file = folder + "/s.out";
            int ends[2] = {-1, -1};  // what the tool writes into, what the test reads from
            std::string before;
            if (o.kind == Kind::file || o.kind == Kind::appended) {
                before = o.kind == Kind::file ? "HEADER\n" : "the log's first line\nits second\n";
                write_text(file, before);
                ends[0] = open(file.c_str(), O_WRONLY | (o.kind == Kind::appended ? O_APPEND : 0) | O_CLOEXEC);
                // The shell's own line went in through this same descriptor.
                if (o.kind == Kind::file) { ASSERT_EQ(lseek(ends[0], 0, SEEK_END), 7); }
            } else if (o.kind == Kind::pipe) {
                ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
                std::swap(ends[0], ends[1]);
            } else {
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            }
            ASSERT_GE(ends[0], 0) << std::strerror(errno);
            const ino_t inode = o.kind == Kind::file || o.kind == Kind::appended ? what_is(file).inode : 0;
            const RunResult run = run_with_output({ZELPIC, "topng", ZELMOR_BINARY_DIR "/zelpic.bgi", name}, ends[0]);
            close(ends[0]);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            if (o.kind == Kind::file || o.kind == Kind::appended) {
                expect_holds(file, before + picture);
                EXPECT_EQ(what_is(file).inode, inode);
                EXPECT_EQ(names_in(folder), std::vector<std::string>{"s.out"});
            } else {
                EXPECT_TRUE(read_to_end(ends[1]) == picture) << "the picture did not come through whole";
                close(ends[1]);
            }
        }
    }
    // zelpic frompng's note of a picture grown to five strips goes to
    // standard error then, not into the picture: 281 rows of 640 pixels
    // are too many bytes for one block.
    const std::string folder = new_folder("stream-note"), file = folder + "/s.bgi", png = folder + "/in.png";
    IndexedImage low;
    low.width = 640;
    low.height = 281;
    low.palette = {0x000000, 0xFFFFFF};
    low.pixels.assign(640 * 281, 1);
    ASSERT_EQ(write_indexed_png(png, low), "");
    const RunResult alone = run_program({ZELPIC, "frompng", png, folder + "/alone.bgi"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    ASSERT_NE(alone.out.find("written as five strips"), std::string::npos) << alone.out;
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(into, 0) << std::strerror(errno);
    const RunResult noted = run_with_output({ZELPIC, "frompng", png, "/dev/stdout"}, into);
    close(into);
    EXPECT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(noted.err, alone.out.substr(alone.out.find(':')).insert(0, "/dev/stdout"));
    expect_holds(file, read_file(folder + "/alone.bgi"));
    const int read_only = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const RunResult refused =
        run_with_output({ZELPIC, "topng", ZELMOR_BINARY_DIR "/zelpic.bgi", "/dev/stdin"}, read_only);
    close(read_only);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, std::string("zelpic: cannot write /dev/stdin: ") + std::strerror(EBADF) + "\n");
}

// zelmap's two outputs named as one file, by one name or through links,
// there or not yet: refused as wrong usage before anything is written.
TEST_F(Outputs, ZelmapRefusesOneFileForBothOutputs) {
    struct Case {
        const char* what;
        std::vector<std::string> old_files;                      // made before, "old\n" each
        std::vector<std::pair<std::string, std::string>> links;  // name, what it names
        std::string picture, preview;
    };
    const Case cases[] = {
        {"one name, no file yet", {}, {}, "m.bgi", "m.bgi"},
        {"one name, a file there", {"m.bgi"}, {}, "m.bgi", "m.bgi"},
        {"two links to one file not there yet", {}, {{"a", "t.bgi"}, {"b", "t.bgi"}}, "a", "b"},
        {"a link and the name it leads to, no file yet", {}, {{"a", "t.bgi"}}, "a", "t.bgi"},
        {"a link through a link to no file yet", {}, {{"a", "b"}, {"b", "t.bgi"}}, "t.bgi", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = new_folder("one-file");
        for (const std::string& name : c.old_files) write_text(folder + "/" + name, "old\n");
        for (const auto& [name, to] : c.links) fs::create_symlink(to, folder + "/" + name);
        const Before before = put_old_files(writers()[2], folder, Old::none);
        const RunResult run = run_program({ZELMAP, map_source, folder + "/" + c.picture, folder + "/" + c.preview});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "zelmap: " + folder + "/" + c.preview + " is OUT.bgi itself: name another file for PREVIEW.png");
        expect_as_before(folder, before);
    }
}

// The text at address in the traced program pid, up to its end or 4096 bytes.
std::string text_at(pid_t pid, std::uint64_t address) {
    std::string text;
    while (text.size() < 4096) {
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address + text.size()), nullptr);
        if (errno != 0) break;
        const auto* bytes = reinterpret_cast<const char*>(&word);
        for (std::size_t i = 0; i < sizeof word; ++i) {
            if (bytes[i] == '\0') return text;
            text += bytes[i];
        }
    }
    return text;
}

// Runs argv under ptrace, and makes its first rename onto a file called
// refused fail with error, as a folder that refuses the rename would; the
// rest runs as it comes. refused_one tells whether such a rename came.
RunResult run_with_rename_refused(const std::vector<std::string>& argv, const std::string& logs,
                                  const std::string& refused, int error, bool& refused_one) {
    refused_one = false;
#if !defined(__x86_64__)
    // The registers are edited as x86-64 names them; the test that asks
    // for this skips elsewhere, saying why.
    (void)argv, (void)logs, (void)refused, (void)error;
    RunResult not_run;
    not_run.status = 125;
    return not_run;
#else
    const std::string out_log = logs + ".out", err_log = logs + ".err";
    const pid_t pid = start_traced(argv, out_log, err_log);
    int status = 0;
    waitpid(pid, &status, 0);  // stopped before its exec, unless ptrace is refused
    if (WIFSTOPPED(status)) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    }
    bool refusing = false;  // between the entry and the exit of the rename refused
    while (WIFSTOPPED(status)) {
        if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        int pass = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            user_regs_struct regs{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            } else if (info.op == PTRACE_SYSCALL_INFO_ENTRY && !refused_one &&
                       (info.entry.nr == SYS_rename || info.entry.nr == SYS_renameat ||
                        info.entry.nr == SYS_renameat2)) {
                const std::string to = text_at(pid, info.entry.args[info.entry.nr == SYS_rename ? 1 : 3]);
                if (fs::path(to).filename() == refused && ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0) {
                    regs.orig_rax = static_cast<unsigned long long>(-1);  // no system call is made
                    refusing = refused_one = ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
                }
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && refusing &&
                       ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0) {
                regs.rax = static_cast<unsigned long long>(-error);
                ptrace(PTRACE_SETREGS, pid, nullptr, &regs);
                // The rest runs untraced (LeakSanitizer's end does not run
                // under ptrace).
                ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                waitpid(pid, &status, 0);
                break;
            }
        } else if (WSTOPSIG(status) != SIGTRAP) {
            pass = WSTOPSIG(status);
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, pass);
    }
    return ended(status, out_log, err_log);
#endif
}

// zelmap puts its picture and preview in place together: when the preview
// cannot be put in place (its rename refused, or a device that is full),
// the picture is not replaced either, and no file is left beside them; the
// same when the picture is the one that cannot.
TEST_F(Outputs, ZelmapReplacesBothOutputsOrNeither) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the rename is refused by editing the registers under ptrace, which the tests do for x86-64 only";
#endif
    const Writer& zelmap = writers()[2];
    for (const bool old_files : {true, false}) {
        SCOPED_TRACE(old_files ? "over old files" : "new files");
        const std::string folder = new_folder("both");
        const Before before = put_old_files(zelmap, folder, old_files ? Old::files : Old::none);
        bool refused = false;
        const RunResult run = run_with_rename_refused(zelmap.argv(folder), folder, "map.png", EPERM, refused);
        if (!refused && run.status == 125) GTEST_SKIP() << "this system refuses ptrace, which refuses the rename";
        ASSERT_TRUE(refused) << "no rename onto map.png was seen: " << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "zelmap: cannot write " + folder + "/map.png: " + std::strerror(EPERM) + "\n");
        expect_as_before(folder, before);
    }
    for (const bool full_preview : {true, false}) {
        SCOPED_TRACE(full_preview ? "the preview into /dev/full" : "the picture into /dev/full");
        const std::string folder = new_folder("both-full"), file = folder + (full_preview ? "/map.bgi" : "/map.png");
        write_text(file, "the old file\n");
        const Before before = put_old_files(zelmap, folder, Old::none);
        const RunResult run =
            run_program(full_preview ? std::vector<std::string>{ZELMAP, map_source, file, "/dev/full"}
                                     : std::vector<std::string>{ZELMAP, map_source, "/dev/full", file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("zelmap: cannot write /dev/full: ") + std::strerror(ENOSPC) + "\n");
        expect_as_before(folder, before);
    }
    // A preview written through standard output cannot be taken back, so it
    // goes out only once the picture is in place: none when its rename is
    // refused.
    for (const bool old_files : {true, false}) {
        SCOPED_TRACE(old_files ? "the picture's rename refused over an old file, the preview to standard output"
                               : "the picture's rename refused, the preview to standard output");
        const std::string folder = new_folder("both-stream");
        if (old_files) write_text(folder + "/map.bgi", "the old picture\n");
        const Before before = put_old_files(zelmap, folder, Old::none);
        bool refused = false;
        const RunResult run = run_with_rename_refused({ZELMAP, map_source, folder + "/map.bgi", "/dev/stdout"}, folder,
                                                      "map.bgi", EPERM, refused);
        if (!refused && run.status == 125) GTEST_SKIP() << "this system refuses ptrace, which refuses the rename";
        ASSERT_TRUE(refused) << "no rename onto map.bgi was seen: " << run.err;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "zelmap: cannot write " + folder + "/map.bgi: " + std::strerror(EPERM) + "\n");
        EXPECT_EQ(run.out.size(), 0u) << "the preview went out though the picture was not put in place";
        expect_as_before(folder, before);
    }
}

}  // namespace
