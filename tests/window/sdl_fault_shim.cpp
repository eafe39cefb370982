// Loaded before SDL (LD_PRELOAD) into the real game by window_faults_test.sh
// to make one of SDL's calls fail for good, as a broken display would:
//   ZELMOR_SDL_FAULT=present  every update of the window's surface fails
//   ZELMOR_SDL_FAULT=wait     every wait for events fails at once
// Anything else, or nothing, passes every call on to SDL.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

bool fault_is(const char* which) {
    const char* fault = std::getenv("ZELMOR_SDL_FAULT");
    return fault && std::strcmp(fault, which) == 0;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window) {
    if (fault_is("present")) return SDL_SetError("the test made the present fail");
    return real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface")(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    if (fault_is("present")) return SDL_SetError("the test made the present fail");
    return real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects")(window, rects, count);
}

int SDL_WaitEvent(SDL_Event* event) {
    if (fault_is("wait")) return SDL_SetError("the test made the wait fail"), 0;
    return real<int (*)(SDL_Event*)>("SDL_WaitEvent")(event);
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    if (fault_is("wait")) return SDL_SetError("the test made the wait fail"), 0;
    return real<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout")(event, timeout);
}

}  // extern "C"
