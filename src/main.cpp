// zelmor: the game in a window.
#include "flow/sequence.hpp"
#include "platform/sdl_backend.hpp"

int main() {
    use_sdl_backend();
    return run_game();
}
