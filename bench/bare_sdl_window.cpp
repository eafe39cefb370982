// The library's floor for the game window (bench/window_feel.sh): a bare
// SDL2 window that shows its 640 x 480 pixels through the window's own
// surface, as the game does, started as the game starts SDL (the window
// surface without framebuffer acceleration, the X11 driver first, the
// locale's Compose file skipped, no bus launched for D-Bus), and waits for
// events. Each key press repaints the whole window in the other of two
// colours; ESC ends it.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int give_up() {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 255;
}

void fill(SDL_Surface* surface, Uint8 level) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, level, level, level));
}

}  // namespace

int main() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // As the game: with no session bus to be had, none is launched.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat info {};
        if (!runtime || ::stat((std::string(runtime) + "/bus").c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
            info.st_uid != getuid())
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return give_up();
    SDL_Window* window =
        SDL_CreateWindow("Bare SDL2 window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return give_up();
    fill(surface, 0);
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    bool grey = false;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) break;
        if (event.type == SDL_KEYDOWN) {
            grey = !grey;
            fill(surface, grey ? 0x80 : 0);
            SDL_UpdateWindowSurface(window);
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
            SDL_UpdateWindowSurface(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
