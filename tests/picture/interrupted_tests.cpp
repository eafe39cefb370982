// A signal that interrupts the loader's open or one of its reads. This test
// program puts its own open and pread in front of the C library's: armed,
// the next call raises the signal, as if it came while the call waited,
// and fails with EINTR, as a call that a signal's handler interrupted does.
// The backend asks to quit after SIGINT or SIGTERM, as the window's does.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "picture/loader.hpp"
#include "picture_bytes.hpp"
#include "platform/backend.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/picture_source.hpp"
#include "support/run.hpp"

using zelmor::Backend;
using zelmor::PictureFile;
using zelmor::screen;
using zelmor::screen_width;
using zelmor::set_backend;
using zelmor::set_picture_source;

namespace {

enum class Call { none, open, read };

Call armed = Call::none;
int armed_signal = 0;

// True, once, when call is the armed one: the signal is raised and the
// call fails as interrupted.
bool interrupt(Call call) {
    if (armed != call) return false;
    armed = Call::none;
    raise(armed_signal);
    errno = EINTR;
    return true;
}

volatile std::sig_atomic_t quit_signal = 0;
extern "C" void note_quit(int sig) { quit_signal = sig; }
extern "C" void ignore_signal(int) {}

bool open_ok(std::string&) { return true; }
void close_none() {}
void no_key() {}
void no_pause(int) {}
bool quit_asked() { return quit_signal != 0; }
const Backend asking_backend{.start_graphics = open_ok,
                             .stop_graphics = close_none,
                             .await_key = no_key,
                             .pause = no_pause,
                             .quit_requested = quit_asked};

// Handlers as the window's backend has them: SIGINT and SIGTERM ask to
// quit, SIGUSR1 asks nothing; none restarts the call it interrupts.
void catch_signals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = note_quit;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = ignore_signal;
    sigaction(SIGUSR1, &action, nullptr);
    quit_signal = 0;
}

struct Interruption {
    const char* name;
    Call call;
    int signal;
};

void PrintTo(const Interruption& c, std::ostream* out) { *out << c.name; }

class Interrupted : public testing::TestWithParam<Interruption> {
protected:
    void SetUp() override {
        folder = make_temp_dir("interrupted");
        write_bytes(folder + "/zelpic.bgi", build_picture(TestPicture{.right = 639, .bottom = 387}));
        name = folder + "/zelpic.bgi";
        pic_name = name.c_str();
        pic_y = 0;
        set_backend(&asking_backend);
        set_picture_source(&file);
        std::memset(screen.pixels, 0xFF, sizeof screen.pixels);
    }
    void TearDown() override {
        set_picture_source(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::string name;
    PictureFile file;
};

TEST_P(Interrupted, ByARequestToQuitEndsWithStatus1) {
    EXPECT_EXIT(
        {
            catch_signals();
            armed_signal = GetParam().signal;
            armed = GetParam().call;
            showit();
        },
        testing::ExitedWithCode(1), "^$");
}

INSTANTIATE_TEST_SUITE_P(Loader, Interrupted,
                         testing::Values(Interruption{"OpenBySigint", Call::open, SIGINT},
                                         Interruption{"OpenBySigterm", Call::open, SIGTERM},
                                         Interruption{"ReadBySigint", Call::read, SIGINT},
                                         Interruption{"ReadBySigterm", Call::read, SIGTERM}),
                         [](const testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// Another signal's handler asks nothing: the call is tried again and the
// picture is drawn whole.
TEST_F(Interrupted, ByAnotherSignalIsTriedAgain) {
    for (Call call : {Call::open, Call::read}) {
        catch_signals();
        armed_signal = SIGUSR1;
        armed = call;
        pic_y = 0;
        std::memset(screen.pixels, 0xFF, sizeof screen.pixels);
        showit();
        EXPECT_EQ(armed, Call::none) << "the call was not interrupted";
        int wrong = 0;
        for (int y = 0; y < 388; ++y)
            for (int x = 0; x < screen_width; ++x) wrong += screen.pixels[y][x] != pattern_pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace

// The C library's own calls, behind the interruptions above.
extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list more;
        va_start(more, flags);
        mode = static_cast<mode_t>(va_arg(more, int));
        va_end(more);
    }
    if (interrupt(Call::open)) return -1;
    static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

// The picture is read at an offset. The build asks for 64-bit file
// offsets, so the C library's headers name pread pread64: the one function
// defined here is the program's pread64, and it calls the C library's.
extern "C" ssize_t pread(int fd, void* to, size_t count, off_t offset) {
    static_assert(sizeof(off_t) == 8, "the build asks for 64-bit file offsets");
    if (interrupt(Call::read)) return -1;
    static const auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread64"));
    return real(fd, to, count, offset);
}
