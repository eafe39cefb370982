// What a typical SDL2 program pays for a window (bench/window_feel.sh), not
// a floor: SDL left at its defaults, a 640 x 480 streaming texture drawn
// through SDL's default renderer (on X11 OpenGL, where the machine has it),
// and a wait for events. Each key press repaints the whole texture in the
// other of two colours and presents it; ESC ends it.
#include <SDL.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int width = 640, height = 480;

int give_up() {
    std::fprintf(stderr, "typical_sdl_window: %s\n", SDL_GetError());
    return 255;
}

void show(SDL_Renderer* renderer, SDL_Texture* texture) {
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return give_up();
    SDL_Window* window =
        SDL_CreateWindow("Typical SDL2 window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height)
                 : nullptr;
    if (!texture) return give_up();
    std::vector<Uint32> pixels(static_cast<std::size_t>(width) * height, 0);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
    show(renderer, texture);
    SDL_Event event;
    bool grey = false;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) break;
        if (event.type == SDL_KEYDOWN) {
            grey = !grey;
            pixels.assign(pixels.size(), grey ? 0x808080u : 0u);
            SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4);
            show(renderer, texture);
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) show(renderer, texture);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
