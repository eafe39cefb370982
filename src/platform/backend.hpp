// The table of functions a backend offers the platform calls: the window
// (sdl/), the browser page (web/) or the headless runner (headless/). The
// executable picks one at start with set_backend; the game never knows
// which it runs on. What all three would do alike (block memory, the key
// queue, "no window left: ESC") is the platform's own (platform.hpp).
#pragma once

#include <cstddef>
#include <string>

// The picture file's calls of a backend that holds the picture itself
// (the browser page's, in the program's memory) rather than in the
// system's files. open gives a handle and the file's length, or -1 with
// errno telling why; read gives the count read (fewer only at the end) or
// -1 with errno; seek gives false with errno; all as the system's calls do.
struct PictureFileCalls {
    int (*open)(const char* name, long long& length);
    long long (*read)(int file, void* to, std::size_t count);
    bool (*seek)(int file, long long offset);
    void (*close)(int file);
};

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
    // Asked before each piece of block memory is taken: true refuses it.
    // May be null: never refused.
    bool (*refuse_memory)(std::size_t size) = nullptr;
    // Last words before the program ends with status; may be null.
    void (*on_end)(int status) = nullptr;
    // True when the player asked the game to end (SIGINT, SIGTERM, the
    // window closed) and the request waits to be handled; may be null.
    bool (*quit_requested)() = nullptr;
    // A game's progress (progress.hpp): a question asked, an answer
    // judged, a score shown. Each may be null: not listened to.
    void (*asked)(int number, const char* question, const char* choices) = nullptr;
    void (*answered)(int number, char key, char right) = nullptr;
    void (*scored)(int correct, int tries) = nullptr;
    // What to tell a player whose picture file is missing, or null.
    const char* missing_picture_hint = nullptr;
    // The picture file's calls where the backend holds the picture, or
    // null: the system's files.
    const PictureFileCalls* picture_file = nullptr;
    // True where the program's current folder is none the player knows (the
    // browser page's program): a picture that cannot be opened is then named
    // without it, and the backend tells where the picture was to come from.
    bool hide_current_folder = false;
};

// Makes backend the active one; it must live as long as the program.
void set_backend(const Backend* backend);
// The active backend, or nullptr before set_backend.
const Backend* active_backend();
