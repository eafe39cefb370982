// Every file a tool writes (zelpic's pictures and PNGs, zelmap's picture
// and preview, zelmor-icon's icon, zelmor-replay's shots) replaces the old
// one only once it is whole: a file size limit (EFBIG), a full disk (a
// small tmpfs: ENOSPC) and SIGINT, SIGTERM or SIGHUP in the middle of a write leave
// the old files as they were and no other file beside them; zelmap checks
// both its outputs before it replaces either; a link stays a link and the
// file it names is replaced; the replaced file's mode is kept, a new file
// has the umask's; a read-only file is refused; a device is written into,
// never replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/png/png_image.hpp"
#include "support/run.hpp"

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

Before put_old_files(const Writer& w, const std::string& folder, bool old_files) {
    if (old_files)
        for (const std::string& name : w.outputs) write_text(folder + "/" + name, "the old " + name + "\n");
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
        for (const bool old_files : {true, false}) {
            const std::string folder = new_folder("limit");
            SCOPED_TRACE(w.name + (old_files ? ", over old files" : ", new files"));
            const Before before = put_old_files(w, folder, old_files);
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

TEST_F(Outputs, AFullDiskLeavesTheOldFilesAndNoOther) {
    for (const Writer& w : writers()) {
        for (const bool old_files : {true, false}) {
            const std::string folder = new_folder("full");
            SmallDisk disk;
            if (const std::string why = disk.mount_on(folder); !why.empty()) GTEST_SKIP() << why;
            SCOPED_TRACE(w.name + (old_files ? ", over old files" : ", new files"));
            put_old_files(w, folder, old_files);
            fill(folder);
            const Before before = put_old_files(w, folder, false);
            const RunResult run = run_program(w.argv(folder), tool_folder);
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
RunResult run_signalled_at_write(const std::vector<std::string>& argv, const std::string& folder, int sig, bool& held) {
    held = false;
    const std::string out_log = folder + ".out", err_log = folder + ".err";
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
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_log);
    result.err = read_file(err_log);
    fs::remove(out_log);
    fs::remove(err_log);
    return result;
}

TEST_F(Outputs, SigintSigtermOrSighupDuringAWriteLeaveTheOldFilesAndNoOther) {
    for (const Writer& w : writers()) {
        for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
            for (const bool old_files : {true, false}) {
                const std::string folder = new_folder("signal");
                SCOPED_TRACE(w.name + ", " + sigabbrev_np(sig) + (old_files ? ", over old files" : ", new files"));
                const Before before = put_old_files(w, folder, old_files);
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
        const Before before = put_old_files(writers()[2], folder, false);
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
        const Before before = put_old_files(w, folder, false);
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

}  // namespace
