// zelmor.wasm: the game in a web page, on the browser backend.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "flow/sequence.hpp"
#include "picture/loader.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/platform.hpp"
#include "platform/web/web_backend.hpp"
#include "quiz/bank.hpp"

using zelmor::screen_height;
using zelmor::screen_to_rgb;
using zelmor::screen_width;
using zelmor::use_web_backend;

int main() {
    use_web_backend();
    end_program(run_game());
}

// The questions of a whole game, which the page's results name when a game
// was left before its last.
extern "C" EMSCRIPTEN_KEEPALIVE int web_question_count() { return question_count; }

// The question bank for the page's worksheet, its one source of the
// questions, their options and their right answers: question i (from 0, in
// the order the game asks them) and its right letter; "" and 0 past the
// bank.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_question(int i) {
    return i >= 0 && i < question_count ? questions[i] : "";
}
extern "C" EMSCRIPTEN_KEEPALIVE int web_right_answer(int i) { return i >= 0 && i < question_count ? answer_key[i] : 0; }
// Option letter (0 for a to 3 for d) of question i as the bank splits its
// line of options, so that the worksheet never parses the line itself; ""
// past the bank. The text stays until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_option(int i, int letter) {
    static std::string text;
    text.clear();
    if (i >= 0 && i < question_count && letter >= 0 && letter < 4) text = std::string(options_of(i)[letter]);
    return text.c_str();
}

// The map picture the page handed over, drawn by the game's own loader as a
// game draws it, for the worksheet: the screen's pixels as 0xRRGGBB,
// 640 x 480, row by row. A fault in the picture ends the program as it ends
// a game, with the loader's words, and the page hears of it by its end.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint32_t* web_map_pixels() {
    static std::uint32_t pixels[screen_width * screen_height];
    use_web_backend();
    showit();
    screen_to_rgb(pixels);
    return pixels;
}
