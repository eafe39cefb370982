// The backend that catches the game's texts.
#include "game_texts.hpp"

#include <cstdio>

#include "platform/backend.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/platform.hpp"

using zelmor::Backend;
using zelmor::DrawingObserver;
using zelmor::queue_key;
using zelmor::set_backend;
using zelmor::set_drawing_observer;

namespace {

// Runs one game routine on scripted keys and collects what it draws. texts_drawn_by fills these
// file-wide variables and sets the observer; the routine's waits then reach texts_await_key, and
// its texts catch_text. Calls must not nest, since a second would overwrite the first's keys and
// list.
std::string keys;
std::size_t next_key = 0;
// Where the texts drawn go while a routine of the game runs.
std::vector<DrawnText>* caught = nullptr;

[[noreturn]] void keys_do_not_match(const char* what) {
    std::fprintf(stderr, "fontproof: the game's screens %s\n", what);
    end_program(1);
}

bool texts_start(std::string&) { return true; }
void texts_stop() {}

void texts_await_key() {
    if (next_key >= keys.size()) keys_do_not_match("wait for more keys than the sheet gives them");
    // The cast keeps codes above 127 from turning negative.
    queue_key(static_cast<unsigned char>(keys[next_key++]));
}

void texts_pause(int) {}

// Hears of every text the drawing layer draws while a routine runs.
void catch_text(int x, int y, int colour, int font, int size, const char* text) {
    if (colour != 0) caught->push_back({x, y, colour, font, size, text});
}

const Backend game_text_backend{
    .start_graphics = texts_start,
    .stop_graphics = texts_stop,
    .await_key = texts_await_key,
    .pause = texts_pause,
};

}  // namespace

void use_game_text_backend() { set_backend(&game_text_backend); }

std::vector<DrawnText> texts_drawn_by(void (*routine)(), const std::string& routine_keys) {
    std::vector<DrawnText> texts;
    keys = routine_keys;
    next_key = 0;
    // Set before the observer, because catch_text uses the pointer unchecked.
    caught = &texts;
    const DrawingObserver catcher{.text = catch_text};
    set_drawing_observer(&catcher);
    routine();
    // Taken off before return, as catcher and texts are locals.
    set_drawing_observer(nullptr);
    caught = nullptr;
    // With keys "ab" and one read, next_key is 1, not 2, and the program ends.
    if (next_key != keys.size()) keys_do_not_match("leave keys unread that the sheet gives them");
    return texts;
}
