// The headless backend.
#include "headless.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.hpp"
#include "png_image.hpp"

namespace {

// Stands in for a display and keyboard: keys come from options.keys, and time is a counter that
// only pauses advance. Each wait first saves the screen, then logs to standard error with the
// virtual time. The state below is shared by these callbacks and set afresh by
// use_headless_backend.
HeadlessOptions options;
std::size_t next_key = 0;
std::uint64_t clock_ms = 0;
int shot_count = 0;
int allocations = 0;

// Writes a shot of the screen named after its order and what waited.
void shot(const char* what) {
    if (options.shots_dir.empty()) return;
    char name[64];
    // Counting up before use makes the first key wait /0001-key.png; the slash joins the name to
    // shots_dir.
    std::snprintf(name, sizeof name, "/%04d-%s.png", ++shot_count, what);
    if (const std::string error = write_indexed_png(options.shots_dir + name, screen_image()); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", options.program.c_str(), error.c_str());
        std::exit(headless_failed);
    }
}

bool open(std::string&) { return true; }

void close() { shot("end"); }

int read_key() {
    shot("key");
    if (next_key >= options.keys.size()) {
        std::fprintf(stderr, "%llu\tkey: none left\n", static_cast<unsigned long long>(clock_ms));
        std::fprintf(stderr, "%s: the keys ran out while the game waits for a key\n", options.program.c_str());
        std::fflush(stdout);
        std::exit(headless_keys_ran_out);
    }
    // Going through unsigned char keeps codes above 127 positive: byte 0xE9 is read as 233, not
    // -23.
    const int code = static_cast<unsigned char>(options.keys[next_key++]);
    std::fprintf(stderr, "%llu\tkey %d\n", static_cast<unsigned long long>(clock_ms), code);
    return code;
}

void pause(int ms) {
    shot("pause");
    // Logged before the clock moves, so a pause of 500 at time 0 shows 0 and the next line shows
    // 500.
    std::fprintf(stderr, "%llu\tpause %d\n", static_cast<unsigned long long>(clock_ms), ms);
    if (ms > 0) clock_ms += static_cast<std::uint64_t>(ms);
}

void* take_memory(std::size_t size) {
    // The count includes the failing request, so fail_alloc 3 refuses the third and later ones go
    // to malloc again.
    if (++allocations == options.fail_alloc) return nullptr;
    // malloc(0) may return null, which would look like a refusal.
    return std::malloc(size ? size : 1);
}

void release_memory(void* piece) { std::free(piece); }

void on_text(int x, int y, int colour, int font, int size, const char* text) {
    if (!options.trace) return;
    std::fprintf(stderr, "%llu\ttext %d %d %d %d %d %s\n", static_cast<unsigned long long>(clock_ms), x, y, colour,
                 font, size, text);
}

void on_end(int) { std::fflush(stderr); }

const Backend headless_backend{open, close, read_key, pause, take_memory, release_memory, on_text, on_end,
                                nullptr, "start zelmor-replay in the picture's folder"};

}  // namespace

void use_headless_backend(const HeadlessOptions& chosen) {
    options = chosen;
    next_key = 0;
    clock_ms = 0;
    shot_count = 0;
    allocations = 0;
    set_backend(&headless_backend);
}
