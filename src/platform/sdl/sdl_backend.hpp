// The SDL2 window backend: the screen in a real window, keys from its
// keyboard, pauses on the system clock.
#pragma once

namespace zelmor {

// Makes the window backend the active one. The window opens at initgraph.
void use_sdl_backend();
// Makes the window open in desktop full screen, the pointer hidden; call
// before the game starts. Alt+Enter or F11 then give a window at the
// largest whole factor that fits the desktop.
void start_sdl_in_full_screen();

}  // namespace zelmor
