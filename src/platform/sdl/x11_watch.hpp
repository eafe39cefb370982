// The X connection under the SDL window, watched for its loss: the server
// gone, the game's client killed, or its window destroyed by another
// client. Kept apart from the backend, whose screen would clash with
// Xlib's names.
#pragma once

#include <SDL.h>

// When window is on an X display: from now on a broken connection, or an
// X error about the window, calls lost, which must not return. Every other
// X error goes on to SDL's handler as before.
void watch_x_display(SDL_Window* window, void (*lost)());

// Whether event says that the watched window was destroyed.
bool watched_window_destroyed(const SDL_Event& event);

// The window is about to be closed by the game itself.
void stop_watching_x_display();
