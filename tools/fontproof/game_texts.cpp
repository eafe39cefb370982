// The backend that catches the game's texts.
#include "game_texts.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.hpp"

namespace {

std::string keys;
std::size_t next_key = 0;
// Where the texts drawn go while a routine of the game runs; null otherwise,
// when the sheet draws its own.
std::vector<DrawnText>* caught = nullptr;

[[noreturn]] void keys_do_not_match(const char* what) {
    std::fprintf(stderr, "fontproof: the game's screens %s\n", what);
    std::exit(1);
}

bool open(std::string&) { return true; }
void close() {}

int read_key() {
    if (next_key >= keys.size()) keys_do_not_match("wait for more keys than the sheet gives them");
    return static_cast<unsigned char>(keys[next_key++]);
}

void pause(int) {}
void* take_memory(std::size_t size) { return std::malloc(size ? size : 1); }
void release_memory(void* piece) { std::free(piece); }

// Hears of every text the graphics layer draws.
void on_text(int x, int y, int colour, int font, int size, const char* text) {
    if (caught && colour != 0) caught->push_back({x, y, colour, font, size, text});
}

const Backend game_text_backend{open, close, read_key, pause, take_memory, release_memory, on_text,
                                nullptr, nullptr, nullptr};

}  // namespace

void use_game_text_backend() { set_backend(&game_text_backend); }

std::vector<DrawnText> texts_drawn_by(void (*routine)(), const std::string& routine_keys) {
    std::vector<DrawnText> texts;
    keys = routine_keys;
    next_key = 0;
    caught = &texts;
    routine();
    caught = nullptr;
    if (next_key != keys.size()) keys_do_not_match("leave keys unread that the sheet gives them");
    return texts;
}
