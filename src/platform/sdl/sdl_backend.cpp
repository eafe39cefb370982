// The window backend. The screen is shown through the window's own surface
// (SDL's software framebuffer, no GPU renderer): the picture scaler turns
// colour indices into the surface's pixels through the palette, placed and
// sized by the picture's rule (the largest whole factor when it fills 85 %
// of the height, otherwise the sharp 4:3 fit), black around it. The screen is shown only when the game waits, and then
// only the rows that changed since it was last shown; a palette change, an expose, a resize and a full-screen toggle
// show everything.
#include "sdl_backend.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.hpp"
#include "platform/exit_status.hpp"
#include "platform/graphics/scaler.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"
#include "sdl_keys.hpp"

// How a player starts the installed game, named when the picture is
// missing; a build for a known place names its launcher's full path (the
// package's folder of games is not on every user's search path).
#ifndef ZELMOR_COMMAND
#define ZELMOR_COMMAND "the installed zelmor command"
#endif

namespace zelmor {

namespace {

// The X connection under the window, watched for its loss: the server gone,
// the game's client killed, or its window destroyed by another client.
// Xlib's handlers for the connection and its errors, over the window SDL made.

Window watched = 0;           // the game's window, 0 while not watched
void (*on_lost)() = nullptr;  // what ends the program
int (*sdl_error_handler)(Display*, XErrorEvent*) = nullptr;

// Xlib calls this when the connection breaks; it must not return.
int connection_lost(Display*) {
    on_lost();
    return 0;
}

int x_error(Display* display, XErrorEvent* error) {
    if (watched && error->resourceid == watched && (error->error_code == BadWindow || error->error_code == BadDrawable))
        on_lost();
    return sdl_error_handler ? sdl_error_handler(display, error) : 0;
}

// When window is on an X display: from now on a broken connection, or an
// X error about the window, calls lost, which must not return. Every other
// X error goes on to SDL's handler as before.
void watch_x_display(SDL_Window* window, void (*lost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    on_lost = lost;
    XSetIOErrorHandler(connection_lost);
    sdl_error_handler = XSetErrorHandler(x_error);
    // The window's DestroyNotify arrives as a window-manager event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// Whether event says that the watched window was destroyed.
bool watched_window_destroyed(const SDL_Event& event) {
    return watched && event.type == SDL_SYSWMEVENT && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
           event.syswm.msg->msg.x11.event.type == DestroyNotify &&
           event.syswm.msg->msg.x11.event.xdestroywindow.window == watched;
}

// The window is about to be closed by the game itself.
void stop_watching_x_display() { watched = 0; }

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;    // the window's framebuffer; stale after a resize
bool surface_stale = false;        // the window changed size: take the surface again
SDL_Surface* shadow = nullptr;     // 32-bit pixels converted into when the surface has another format
PictureScaler scaler;              // made for the surface's size
int scaled_w = -1, scaled_h = -1;  // the size scaler was made for
std::uint8_t shown_registers[16];  // the palette the surface shows
bool surface_filled = false;       // the surface holds the whole picture and its borders
bool upload_all = false;           // the display must get every pixel again (an expose)
bool full_screen = false;
bool start_in_full_screen = false;  // asked for before the window opened
KeyTranslator translator;

[[noreturn]] void graphics_failed(const std::string& why) {
    std::fprintf(stderr, "zelmor: graphics failed: %s\n", why.c_str());
    end_program(exit_no_graphics);
}

// SDL's error text, or a word that it gave none.
std::string sdl_error() {
    const char* error = SDL_GetError();
    return error && *error ? error : "no reason given";
}

// The display is gone: nothing can be sent to it, not even the window's
// close, so the window is forgotten, not closed, and the program ends.
[[noreturn]] void display_lost() {
    window = nullptr;
    surface = nullptr;
    shadow = nullptr;
    std::fflush(stdout);
    std::fputs("zelmor: graphics failed: the display was lost\n", stderr);
    end_program(exit_no_graphics);
}

// The window's surface, taken again after the window changed size.
void take_surface() {
    surface = SDL_GetWindowSurface(window);
    if (!surface) graphics_failed("the window's surface was lost (" + sdl_error() + ")");
    surface_stale = false;
    surface_filled = false;
}

// Whether the surface holds 32-bit pixels with 8-bit channels, which the
// scaler writes directly.
bool scaler_writes(const SDL_PixelFormat* format) {
    return format->BytesPerPixel == 4 && format->Rloss == 0 && format->Gloss == 0 && format->Bloss == 0;
}

// The scaler for the surface's size and pixel format, made again when they
// changed; a new one means every pixel is converted again.
void prepare_scaler() {
    if (surface->w == scaled_w && surface->h == scaled_h && (scaler_writes(surface->format) || shadow)) return;
    scaled_w = surface->w;
    scaled_h = surface->h;
    PixelLayout layout;
    if (scaler_writes(surface->format)) {
        if (shadow) SDL_FreeSurface(shadow);
        shadow = nullptr;
        layout = {surface->format->Rshift, surface->format->Gshift, surface->format->Bshift, surface->format->Amask};
    } else {
        // Other formats get the rows through a 32-bit surface and SDL's blit.
        if (shadow) SDL_FreeSurface(shadow);
        shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!shadow) graphics_failed("no memory for the window's pixels (" + sdl_error() + ")");
        layout = {16, 8, 0, 0};
    }
    scaler = PictureScaler(fit_picture(surface->w, surface->h), layout);
    surface_filled = false;
}

// Converts the rows that changed since the last present (all of them when
// the surface is new or the palette changed) into the surface; the output
// rows written, as a rectangle of the whole width, in rect (empty: none).
void convert_changed_rows(SDL_Rect& rect) {
    int first = 0, last = 0;
    take_changed_rows(first, last);
    if (std::memcmp(shown_registers, screen.registers, sizeof shown_registers) != 0) surface_filled = false;
    SDL_Surface* target = shadow ? shadow : surface;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    PictureScaler::Rows rows{0, 0};
    if (!surface_filled) {
        scaler.set_palette(screen.registers);
        std::memcpy(shown_registers, screen.registers, sizeof shown_registers);
        scaler.fill_borders(target->w, target->h, pixels, target->pitch);
        scaler.fill_rows(screen, 0, target->h, pixels, target->pitch);
        rows = {0, target->h};
        surface_filled = true;
    } else if (first < last) {
        rows = scaler.rows_showing(first, last);
        scaler.fill_rows(screen, rows.first, rows.last, pixels, target->pitch);
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    rect = {0, rows.first, target->w, rows.last - rows.first};
    if (shadow && rect.h > 0) {
        SDL_Rect to = rect;
        if (SDL_BlitSurface(shadow, &rect, surface, &to) != 0)
            graphics_failed("the picture could not be copied to the window (" + sdl_error() + ")");
    }
}

// Shows what changed of the screen in the window, or all of it when the
// display needs it. A surface that went stale under us (a resize in
// flight) is taken again once; lost a second time, graphics have failed.
void present() {
    for (int attempt = 0;; ++attempt) {
        if (!surface || surface_stale) take_surface();
        prepare_scaler();
        SDL_Rect rect{};
        convert_changed_rows(rect);
        if (upload_all) rect = {0, 0, surface->w, surface->h};
        if (rect.h <= 0) return;
        if (SDL_UpdateWindowSurfaceRects(window, &rect, 1) == 0) break;
        if (attempt == 1)
            graphics_failed("the window's surface was lost and could not be had again (" + sdl_error() + ")");
        surface_stale = true;  // the surface taken again is converted whole
    }
    upload_all = false;
}

void toggle_full_screen() {
    full_screen = !full_screen;
    if (SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        full_screen = !full_screen;
        return;
    }
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
    surface_stale = true;
}

// Handles one event: keys queue their codes, the window repaints itself,
// a request to quit ends the program as ESC does.
void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: end_program(exit_quit);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: surface_stale = true; break;
                case SDL_WINDOWEVENT_EXPOSED: upload_all = true; break;
                case SDL_WINDOWEVENT_CLOSE: end_program(exit_quit);
                default: break;
            }
            break;
        case SDL_SYSWMEVENT:
            if (watched_window_destroyed(event)) display_lost();
            break;
        default: {
            const KeyCodes codes = translate_key_event(translator, event);
            if (codes.toggle_full_screen) toggle_full_screen();
            for (int i = 0; i < codes.count; ++i) queue_key(codes.codes[i]);
            break;
        }
    }
}

// Handles every event already queued, then shows what changed.
void handle_pending_and_present(const SDL_Event& first) {
    handle(first);
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    present();
}

// Whatever the libraries write to standard error while graphics start, kept
// so that a failure can say it in its one line; after a start that works it
// is passed on unchanged.
class ErrorOutputCapture {
public:
    ErrorOutputCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) release();
    }
    ~ErrorOutputCapture() { release(); }
    // Stops capturing; what was written, as it was.
    std::string finish() {
        std::string text;
        if (saved_ < 0) return text;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        std::rewind(file_);
        char buffer[512];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0 && text.size() < 4096;)
            text.append(buffer, got);
        release();
        return text;
    }

private:
    void release() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// The libraries' lines folded into one: trimmed, joined with "; ", control
// characters as spaces, at most 300 characters.
std::string folded(const std::string& text) {
    std::string out, line;
    auto flush_line = [&] {
        const auto begin = line.find_first_not_of(' ');
        if (begin != std::string::npos) {
            if (!out.empty()) out += "; ";
            out += line.substr(begin, line.find_last_not_of(' ') - begin + 1);
        }
        line.clear();
    };
    for (const char c : text) {
        if (c == '\n')
            flush_line();
        else
            line += static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c;
    }
    flush_line();
    if (out.size() > 300) out = out.substr(0, 297) + "...";
    return out;
}

// libX11 reads the locale's whole Compose file when SDL opens its input
// method, a good part of the start; the game reads no composed characters
// (only ASCII keys), so the file is skipped unless the player chose one:
// XCOMPOSEFILE set, or a ~/.XCompose of their own.
void skip_compose_file() {
    if (std::getenv("XCOMPOSEFILE")) return;
    if (const char* home = std::getenv("HOME"); home && *home) {
        struct stat info {};
        if (::stat((std::string(home) + "/.XCompose").c_str(), &info) == 0) return;
    }
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

// The name a desktop knows the game's window by: its desktop entry is
// org.zelmormap.Zelmor.desktop, whose StartupWMClass says the same, so a
// dock or task switcher shows the running window with the entry's icon and
// name. SDL takes the X11 WM_CLASS (instance and class alike) and the
// Wayland app id from these variables when it starts its video. A class the
// player chose in SDL_VIDEO_X11_WMCLASS is kept for both, as SDL's Wayland
// falls back to it; one chosen for Wayland alone is kept too.
constexpr const char* window_class = "org.zelmormap.Zelmor";

void name_window_class() {
    const char* x11 = std::getenv("SDL_VIDEO_X11_WMCLASS");
    if (x11 && *x11) return;
    setenv("SDL_VIDEO_X11_WMCLASS", window_class, 1);
    const char* wayland = std::getenv("SDL_VIDEO_WAYLAND_WMCLASS");
    if (!wayland || !*wayland) setenv("SDL_VIDEO_WAYLAND_WMCLASS", window_class, 1);
}

// A D-Bus address list ("unix:path=/run/user/1000/bus;autolaunch:") without
// its autolaunch: entries, which libdbus answers by forking dbus-launch.
std::string without_autolaunch(const std::string& addresses) {
    std::string kept;
    for (std::size_t from = 0; from <= addresses.size();) {
        const std::size_t end = std::min(addresses.find(';', from), addresses.size());
        const std::string address = addresses.substr(from, end - from);
        if (!address.empty() && address.rfind("autolaunch:", 0) != 0) kept += (kept.empty() ? "" : ";") + address;
        from = end + 1;
    }
    return kept;
}

// SDL_Init opens a D-Bus session connection (the game asks nothing of it:
// it lets the screensaver be and takes no input method). With no session
// bus named in DBUS_SESSION_BUS_ADDRESS (unset, empty, or only autolaunch:,
// which names none) and no user bus at $XDG_RUNTIME_DIR/bus, libdbus would
// fork and wait for dbus-launch to start a bus, a process left behind; an
// address of a kind libdbus does not know makes that connection fail at
// once instead. A bus the session has is left to it, and an address list's
// autolaunch: entries are dropped, so that libdbus falls back on none of
// them. The game starts no process that could inherit this.
void no_bus_launch() {
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus && *bus) {
        const std::string named = without_autolaunch(bus);
        if (!named.empty()) {
            if (named != bus) setenv("DBUS_SESSION_BUS_ADDRESS", named.c_str(), 1);
            return;
        }
        // Only autolaunch: no bus named, as with the address unset, where
        // libdbus looks for the user bus itself.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info {};
        if (::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
            info.st_uid == getuid())
            return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool open_window(std::string& why) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the window surface, never a GPU renderer
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    // Without a Wayland display, trying Wayland only prints its complaint.
    if ((!asked || !*asked) && (!wayland || !*wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    skip_compose_file();
    name_window_class();
    no_bus_launch();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* display = SDL_getenv("DISPLAY");
        why = std::string("no display could be opened (") + SDL_GetError();
        if (asked && *asked)
            why += std::string("; SDL_VIDEODRIVER is ") + asked;
        else
            why += display && *display ? std::string("; DISPLAY is ") + display : std::string("; DISPLAY is not set");
        why += ")";
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; a player
    // would wait before a window nobody can see. Only a driver asked for by
    // name in SDL_VIDEODRIVER may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!asked || !*asked) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
         SDL_strcmp(driver, "evdev") == 0)) {
        why = "no display found (DISPLAY or WAYLAND_DISPLAY is not set, or no server answers there)";
        SDL_Quit();
        return false;
    }
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // Leave room for the window's title bar and frame.
        const int room_w = usable.w - 16;
        const int room_h = usable.h - 48;
        scale = std::max(1, std::min(room_w / screen_width, room_h / screen_height));
    }
    // The window is made hidden at its whole factor, the size it returns to
    // when it leaves full screen, and shown once its minimum size is set.
    // Full screen at the start takes the same way as Alt+Enter afterwards.
    window =
        SDL_CreateWindow("Zelmor Map", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                         screen_height * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window) {
        why = std::string("no window could be made (") + sdl_error() + ")";
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window, screen_width, screen_height);
    SDL_ShowWindow(window);
    full_screen = start_in_full_screen && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
    SDL_RaiseWindow(window);
    SDL_StartTextInput();
    surface = SDL_GetWindowSurface(window);
    if (!surface) {
        why = std::string("the window has no surface (") + sdl_error() + ")";
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    watch_x_display(window, display_lost);
    surface_stale = false;
    surface_filled = false;
    scaled_w = scaled_h = -1;
    return true;
}

bool sdl_start(std::string& why) {
    ErrorOutputCapture capture;
    const bool opened = open_window(why);
    const std::string said = capture.finish();
    if (opened) {
        std::fputs(said.c_str(), stderr);
        return true;
    }
    // What the libraries said goes into the one line, inside the reason's
    // closing parenthesis.
    if (const std::string words = folded(said); !words.empty()) {
        if (!why.empty() && why.back() == ')')
            why.insert(why.size() - 1, "; the libraries said: " + words);
        else
            why += " (the libraries said: " + words + ")";
    }
    return false;
}

void sdl_stop() {
    if (!window) return;
    if (shadow) SDL_FreeSurface(shadow);
    shadow = nullptr;
    stop_watching_x_display();
    SDL_DestroyWindow(window);
    window = nullptr;
    surface = nullptr;
    scaled_w = scaled_h = -1;
    SDL_Quit();
}

// Consecutive failed event waits after which they count as broken.
constexpr int wait_failures_allowed = 50;

[[noreturn]] void wait_failed() { graphics_failed("waiting for the window's events failed (" + sdl_error() + ")"); }

void sdl_await_key() {
    present();
    int failures = 0;
    while (!key_waiting()) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            if (++failures > wait_failures_allowed) wait_failed();
            continue;
        }
        failures = 0;
        handle_pending_and_present(event);
    }
}

void sdl_pause(int ms) {
    present();
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::max(ms, 0));
    // A wait that returns early with no event, again and again, is broken
    // (a timeout past the end is the normal way out).
    int early = 0;
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= end) return;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<Uint64>(end - now, 1u << 30)))) {
            early = 0;
            handle_pending_and_present(event);
        } else if (SDL_GetTicks64() < end && ++early > wait_failures_allowed) {
            wait_failed();
        }
    }
}

// SDL turns SIGINT and SIGTERM into a quit event when its events are next
// pumped; a closed last window gives one too.
bool sdl_quit_requested() {
    if (!window) return false;
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

const Backend sdl_backend{
    .start_graphics = sdl_start,
    .stop_graphics = sdl_stop,
    .await_key = sdl_await_key,
    .pause = sdl_pause,
    .quit_requested = sdl_quit_requested,
};

PictureFile picture_file("start the game in the picture's folder, or run " ZELMOR_COMMAND);

}  // namespace

void use_sdl_backend() {
    set_picture_source(&picture_file);
    set_backend(&sdl_backend);
}

void start_sdl_in_full_screen() { start_in_full_screen = true; }

}  // namespace zelmor
