// Loaded before SDL (LD_PRELOAD) into the real game by window_class_test.sh:
// when the game starts SDL, writes the window-class variables SDL reads
// then, one "NAME=VALUE" line each ("NAME unset" for one not set), to the
// file ZELMOR_SDL_ENV_LOG names, and starts SDL as asked. It shows the
// Wayland app id the game gives SDL where the test has no compositor.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

extern "C" int SDL_Init(Uint32 flags) {
    if (const char* log = std::getenv("ZELMOR_SDL_ENV_LOG")) {
        if (std::FILE* out = std::fopen(log, "w")) {
            for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
                if (const char* value = std::getenv(name))
                    std::fprintf(out, "%s=%s\n", name, value);
                else
                    std::fprintf(out, "%s unset\n", name);
            }
            std::fclose(out);
        }
    }
    return reinterpret_cast<int (*)(Uint32)>(dlsym(RTLD_NEXT, "SDL_Init"))(flags);
}
