// The empty program of the page's start-up figures: the same page and
// backend, a black screen shown at the first wait, and no game. What the
// game's page takes beyond this is the game's own.
#include "platform/graphics/graphics.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"
#include "platform/web/web_backend.hpp"

using zelmor::use_web_backend;

int main() {
    use_web_backend();
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    read_key();
    closegraph();
    end_program(0);
}
