// The table of functions a backend offers the platform calls: the window
// (sdl/), the browser page (web/) or the headless runner (headless/). The
// executable picks one at start with set_backend; the game never knows
// which it runs on. What all three would do alike (block memory, the key
// queue, "no window left: ESC", the end of the program) is the platform's
// own (platform.hpp). What else a backend listens to it registers where
// that is told: the drawing (set_drawing_observer), a game's progress
// (set_progress_listener), and the picture's source (set_picture_source).
#pragma once

#include <cstddef>
#include <string>

namespace zelmor {

// Every entry not given is null; those that may be null say so.
struct Backend {
    // Graphics mode on: true, or false with the reason in why.
    bool (*start_graphics)(std::string& why) = nullptr;
    // Graphics mode off.
    void (*stop_graphics)() = nullptr;
    // Shows the screen, then returns once a key waits in the key queue
    // (queue_key). Called only in graphics mode.
    void (*await_key)() = nullptr;
    // Shows the screen, then waits ms milliseconds; keys that come meanwhile
    // go to the key queue. Called only in graphics mode.
    void (*pause)(int ms) = nullptr;
    // True when the player asked the game to end (SIGINT, SIGTERM, the
    // window closed) and the request waits to be handled; may be null.
    bool (*quit_requested)() = nullptr;
    // Asked before each piece of block memory is taken: true refuses it.
    // May be null: never refused.
    bool (*refuse_memory)(std::size_t size) = nullptr;
    // Last words before the program ends with status, once the steps
    // registered for the end have run (platform.hpp); may be null.
    void (*on_end)(int status) = nullptr;
};

// Makes backend the active one; it must live as long as the program.
void set_backend(const Backend* backend);
// The active backend, or nullptr before set_backend.
const Backend* active_backend();

}  // namespace zelmor
