// Xlib's handlers for the connection and its errors, over the window SDL made.
#include "x11_watch.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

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

}  // namespace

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

bool watched_window_destroyed(const SDL_Event& event) {
    return watched && event.type == SDL_SYSWMEVENT && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
           event.syswm.msg->msg.x11.event.type == DestroyNotify &&
           event.syswm.msg->msg.x11.event.xdestroywindow.window == watched;
}

void stop_watching_x_display() { watched = 0; }
