// The browser backend: the screen goes to the page's canvas, keys come
// from the page's keyboard events and touch buttons, pauses await a timer.
// Built with Emscripten and Asyncify only.
#pragma once

namespace zelmor {

// The map picture's name: the one file the page gives the program.
constexpr const char* web_picture_name = "zelpic.bgi";

// Makes the browser backend the active one.
void use_web_backend();
// The program ends through end_program (platform.hpp), like every other:
// the backend then reports the status to the page and waits for ever, so
// that nothing runs after the end (the page starts a fresh program for
// another game).

}  // namespace zelmor
