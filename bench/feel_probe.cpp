// What a player feels of a window program, measured from outside it with
// Xlib and XTEST to a fraction of a millisecond (bench/window_feel.sh):
//
//   feel_probe TITLE [--key KEYSYM X Y]... [--idle SECONDS] -- PROGRAM [ARG...]
//
// starts PROGRAM and prints one line of figures:
//   drawn_ms   from the start until the window named TITLE is mapped and
//              painted (its corner pixels no longer show the root window's
//              white: run the server with -wr)
//   idle_cpu_ms, idle_wakeups
//              the CPU time and the times scheduled of all its threads over
//              SECONDS (default 10) of its first wait, half a second after
//              the window is drawn, from the scheduler's own counts in
//              /proc/PID/task/*/schedstat (nanoseconds, not clock ticks)
//   idle_s     how long that wait was watched, in seconds
//   key_ms     for each --key, after that wait: from the fake key press
//              until the window's pixel at X, Y changes colour
//   peak_kb    the program's peak resident memory (VmHWM)
//   threads    its threads at the end
//   libraries  the shared libraries mapped into it at the end
// Ends with 0, or 1 with a line on standard error when a step timed out.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void nap_us(long us) {
    const timespec t{0, us * 1000};
    nanosleep(&t, nullptr);
}

pid_t child = 0;

[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "feel_probe: %s\n", why.c_str());
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

// An X error (the window gone between two looks) is not the probe's end.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// The pixel's 0xRRGGBB, or no_pixel when the window is gone.
constexpr unsigned long no_pixel = ~0ul;
unsigned long pixel_at(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return no_pixel;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// The scheduler's counts of one thread: the time it ran, in nanoseconds,
// and how many times it was put on a processor.
struct Scheduled {
    unsigned long long run_ns = 0, times = 0;
};

// Every thread of the program, by its id, from /proc/PID/task/*/schedstat
// (its fields: time run, time waited to run, times run).
std::map<long, Scheduled> scheduled(pid_t pid) {
    std::map<long, Scheduled> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return threads;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        Scheduled counts;
        unsigned long long waited = 0;
        if (in >> counts.run_ns >> waited >> counts.times) threads[std::atol(entry->d_name)] = counts;
    }
    closedir(folder);
    return threads;
}

// What the threads did between two looks: a thread started since counts
// from zero (one that ended between them is not seen).
Scheduled between(const std::map<long, Scheduled>& before, const std::map<long, Scheduled>& after) {
    Scheduled sum;
    for (const auto& [tid, counts] : after) {
        const auto earlier = before.find(tid);
        const Scheduled from = earlier == before.end() ? Scheduled{} : earlier->second;
        sum.run_ns += counts.run_ns - from.run_ns;
        sum.times += counts.times - from.times;
    }
    return sum;
}

// The distinct shared libraries mapped into the program.
int libraries(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) names.insert(path);
    }
    return static_cast<int>(names.size());
}

long peak_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The window named title that was mapped last, kept up to date from the
// root window's events: a program may map a window and then replace it
// (SDL does so when its renderer needs another visual). None while there
// is none.
struct Watched {
    std::string title;
    Window window = None;
};

void follow(Display* display, Watched& watched) {
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == watched.window) watched.window = None;
        if (event.type != MapNotify) continue;
        char* name = nullptr;
        if (XFetchName(display, event.xmap.window, &name) && name) {
            if (watched.title == name) watched.window = event.xmap.window;
            XFree(name);
        }
    }
}

struct KeyStep {
    std::string keysym;
    int x, y;
};

}  // namespace

int main(int argc, char** argv) {
    std::string title;
    std::vector<KeyStep> keys;
    int idle_s = 10;
    int i = 1;
    if (i < argc) title = argv[i++];
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--key") == 0 && i + 3 < argc) {
            keys.push_back({argv[i + 1], std::atoi(argv[i + 2]), std::atoi(argv[i + 3])});
            i += 3;
        } else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
            idle_s = std::atoi(argv[++i]);
        } else {
            break;
        }
    }
    if (title.empty() || i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc) {
        std::fprintf(stderr, "usage: feel_probe TITLE [--key KEYSYM X Y]... [--idle SECONDS] -- PROGRAM [ARG...]\n");
        return 2;
    }
    char** program = argv + i + 1;

    Display* display = XOpenDisplay(nullptr);
    if (!display) give_up("cannot open the display");
    XSetErrorHandler(ignore_error);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = now_ms();
    child = fork();
    if (child < 0) give_up("cannot fork");
    if (child == 0) {
        execvp(program[0], program);
        std::_Exit(127);
    }
    // Drawn: the window named title is mapped and its two corners show
    // something other than the root's white.
    Watched watched{title};
    const double until = now_ms() + 10000;
    Window window = None;
    for (;;) {
        follow(display, watched);
        if (watched.window != None) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, watched.window, &attributes)) {
                const unsigned long a = pixel_at(display, watched.window, 2, 2);
                const unsigned long b = pixel_at(display, watched.window, attributes.width - 3, attributes.height - 3);
                if (a != no_pixel && b != no_pixel && a != 0xFFFFFF && b != 0xFFFFFF) {
                    window = watched.window;
                    break;
                }
            }
        }
        if (now_ms() > until) give_up("no window named \"" + title + "\" was painted within 10 seconds");
        nap_us(200);
    }
    const double drawn = now_ms() - start;

    // The first wait, once the start has settled.
    nap_us(500000);
    const auto idle_from = scheduled(child);
    const double idle_start = now_ms();
    sleep(static_cast<unsigned>(idle_s));
    const Scheduled idle = between(idle_from, scheduled(child));
    const double idle_ms = now_ms() - idle_start;

    std::vector<double> key_ms;
    for (const KeyStep& step : keys) {
        nap_us(700000);  // let the screen before the key settle
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XWarpPointer(display, None, window, 0, 0, 0, 0, 1, 1);
        XSync(display, False);
        const unsigned long before = pixel_at(display, window, step.x, step.y);
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(step.keysym.c_str()));
        if (!code) give_up("no key for " + step.keysym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        const double pressed = now_ms();
        XFlush(display);
        if (before == no_pixel) give_up("the window is gone before " + step.keysym);
        while (pixel_at(display, window, step.x, step.y) == before) {
            if (now_ms() - pressed > 5000)
                give_up("no change at " + std::to_string(step.x) + "," + std::to_string(step.y) + " after " +
                        step.keysym);
            nap_us(100);
        }
        key_ms.push_back(now_ms() - pressed);
    }

    nap_us(300000);
    const long peak = peak_kb(child);
    const int threads = static_cast<int>(scheduled(child).size());
    const int libs = libraries(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    std::printf("drawn_ms %.2f idle_cpu_ms %.3f idle_wakeups %llu idle_s %.2f", drawn,
                static_cast<double>(idle.run_ns) / 1e6, idle.times, idle_ms / 1000.0);
    for (double k : key_ms) std::printf(" key_ms %.2f", k);
    std::printf(" peak_kb %ld threads %d libraries %d\n", peak, threads, libs);
    XCloseDisplay(display);
    return 0;
}
