// The interface a backend offers to the graphics layer and the platform
// calls. The game is linked with the graphics layer and calls it; the
// executable picks the backend at start (SDL window or headless).
#pragma once

#include <cstddef>
#include <string>

struct Backend {
    // Graphics mode on: true, or false with the reason in why.
    bool (*open)(std::string& why);
    // Graphics mode off.
    void (*close)();
    // Blocking key read: shows the screen first.
    int (*read_key)();
    // Pause of ms milliseconds: shows the screen first.
    void (*pause)(int ms);
    // Block memory; may refuse.
    void* (*take_memory)(std::size_t size);
    void (*release_memory)(void* piece);
    // Called for every text drawn, with the style in force; may be null.
    void (*on_text)(int x, int y, int colour, int font, int size, const char* text);
    // Last words before the program ends with status; may be null.
    void (*on_end)(int status);
    // True when the player asked the game to end (SIGINT, SIGTERM, the
    // window closed) and the request waits to be handled; may be null.
    bool (*quit_requested)();
    // What to tell a player whose picture file is missing, or null.
    const char* missing_picture_hint;
};

// Makes backend the active one; it must live as long as the program.
void set_backend(const Backend* backend);
const Backend* active_backend();
