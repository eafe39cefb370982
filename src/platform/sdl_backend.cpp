// The window backend. The screen is shown through the window's own surface
// (SDL's software framebuffer, no GPU renderer): one pass turns colour
// indices into the surface's pixels through the palette, scaled by the
// largest whole factor that fits and centred with black borders. The
// screen is shown only when the game waits, and only when it changed
// since it was last shown, or when the window asks to be painted again.
#include "sdl_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "backend.hpp"
#include "exit_status.hpp"
#include "platform.hpp"
#include "screen.hpp"
#include "sdl_keys.hpp"

namespace {

SDL_Window* window = nullptr;
SDL_Surface* surface = nullptr;   // the window's framebuffer; lost on resize
std::uint32_t shown_generation = 0;
bool have_shown = false;
bool full_screen = false;
bool start_in_full_screen = false;  // asked for before the window opened
std::deque<int> typed;            // key codes typed and not yet read, in order
KeyTranslator translator;

[[noreturn]] void graphics_failed() {
    std::fprintf(stderr, "zelmor: graphics failed: %s\n", SDL_GetError());
    std::exit(exit_no_graphics);
}

// The window's surface, taken again after the window changed size.
void take_surface() {
    surface = SDL_GetWindowSurface(window);
    if (!surface) graphics_failed();
    have_shown = false;
}

// Draws the screen into the window's surface and shows it.
void show_screen() {
    if (!surface) take_surface();
    const int scale = std::max(1, std::min(surface->w / screen_width, surface->h / screen_height));
    const int out_w = screen_width * scale;
    const int out_h = screen_height * scale;
    const int left = std::max(0, (surface->w - out_w) / 2);
    const int top = std::max(0, (surface->h - out_h) / 2);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (!have_shown) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    Uint32 colours[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = ega_rgb(screen.registers[i]);
        colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                static_cast<Uint8>(rgb));
    }
    const int bytes = surface->format->BytesPerPixel;
    const int width = std::min(out_w, surface->w - left);
    const int height = std::min(out_h, surface->h - top);
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < height; y += scale) {
        const std::uint8_t* in = screen.pixels[y / scale];
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(top + y) * surface->pitch + left * bytes;
        if (bytes == 4) {
            auto* out = reinterpret_cast<Uint32*>(row);
            for (int x = 0; x < width; ++x) out[x] = colours[in[x / scale]];
        } else {
            for (int x = 0; x < width; ++x) {
                const Uint32 c = colours[in[x / scale]];
                std::memcpy(row + x * bytes, &c, static_cast<std::size_t>(bytes));  // little-endian pixel formats
            }
        }
        for (int r = 1; r < scale && y + r < height; ++r)
            std::memcpy(row + static_cast<std::ptrdiff_t>(r) * surface->pitch, row, static_cast<std::size_t>(width * bytes));
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (SDL_UpdateWindowSurface(window) != 0) {
        // The surface went stale under us (a resize in flight): take it again once.
        take_surface();
        return show_screen();
    }
    shown_generation = screen.generation;
    have_shown = true;
}

void show_if_changed() {
    if (!have_shown || shown_generation != screen.generation) show_screen();
}

void toggle_full_screen() {
    full_screen = !full_screen;
    if (SDL_SetWindowFullscreen(window, full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        full_screen = !full_screen;
        return;
    }
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
}

// Handles one event: keys queue their codes, the window repaints itself,
// a request to quit ends the program as ESC does.
void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: end_program(exit_quit);
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    take_surface();
                    show_screen();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    have_shown = false;
                    show_screen();
                    break;
                case SDL_WINDOWEVENT_CLOSE: end_program(exit_quit);
                default: break;
            }
            break;
        default: {
            const KeyCodes codes = translate_key_event(translator, event);
            if (codes.toggle_full_screen) toggle_full_screen();
            for (int i = 0; i < codes.count; ++i) typed.push_back(codes.codes[i]);
            break;
        }
    }
}

bool open(std::string& why) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the window surface, never a GPU renderer
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    // Without a Wayland display, trying Wayland only prints its complaint.
    if ((!asked || !*asked) && (!wayland || !*wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* display = SDL_getenv("DISPLAY");
        why = std::string("no display could be opened (") + SDL_GetError() +
              (display && *display ? std::string("; DISPLAY is ") + display : std::string("; DISPLAY is not set")) + ")";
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
    // The size given here is the window's size when it leaves full screen.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (start_in_full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window = SDL_CreateWindow("Zelmor Map", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                              screen_height * scale, flags);
    if (!window) {
        why = SDL_GetError();
        SDL_Quit();
        return false;
    }
    SDL_SetWindowMinimumSize(window, screen_width, screen_height);
    full_screen = start_in_full_screen;
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
    SDL_RaiseWindow(window);
    SDL_StartTextInput();
    surface = SDL_GetWindowSurface(window);
    if (!surface) {
        why = SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
        return false;
    }
    have_shown = false;
    return true;
}

void close() {
    if (!window) return;
    SDL_DestroyWindow(window);
    window = nullptr;
    surface = nullptr;
    SDL_Quit();
}

int read_key() {
    if (!window) return 27;  // no window left to type into: leave as ESC would
    show_if_changed();
    while (typed.empty()) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) continue;
        handle(event);
        show_if_changed();
    }
    const int code = typed.front();
    typed.pop_front();
    return code;
}

void pause(int ms) {
    if (!window) return;
    show_if_changed();
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(std::max(ms, 0));
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= end) return;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<Uint64>(end - now, 1u << 30)))) {
            handle(event);
            show_if_changed();
        }
    }
}

void* take_memory(std::size_t size) { return std::malloc(size ? size : 1); }
void release_memory(void* piece) { std::free(piece); }

// SDL turns SIGINT and SIGTERM into a quit event when its events are next
// pumped; a closed last window gives one too.
bool quit_requested() {
    if (!window) return false;
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

const Backend sdl_backend{open,    close,   read_key,      pause, take_memory, release_memory,
                          nullptr, nullptr, quit_requested,
                          "start the game in the picture's folder, or run the installed zelmor command"};

}  // namespace

void use_sdl_backend() { set_backend(&sdl_backend); }

void start_sdl_in_full_screen() { start_in_full_screen = true; }
