// The SDL2 window backend: the screen in a real window, keys from its
// keyboard, pauses on the system clock.
#pragma once

// Makes the window backend the active one. The window opens at initgraph.
void use_sdl_backend();
