// The continue prompt.
#include "prompt.hpp"

#include "flow/write_line.hpp"
#include "platform/exit_status.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"

using zelmor::exit_quit;

std::int16_t last_key = 0;

namespace {
const char* const continue_text = "Press any key to continue or ESC to exit.";
}

void press_any_key() {
    setcolor(15);
    settextstyle(2, 0, 7);
    write_line_at(75, 450, "%s", continue_text);
    last_key = static_cast<std::int16_t>(read_key());
    if (last_key == key_esc) {
        clearviewport();
        closegraph();
        end_program(exit_quit);
    }
    setcolor(0);
    write_line_at(75, 450, "%s", continue_text);
    // The key that closed the prompt is not carried over to the next
    // question or reply: those always wait for a fresh key.
    last_key = 0;
}
