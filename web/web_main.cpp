// zelmor.wasm: the game in a web page, on the browser backend.
#include <emscripten.h>

#include "flow/sequence.hpp"
#include "platform/platform.hpp"
#include "platform/web/web_backend.hpp"
#include "quiz/bank.hpp"

int main() {
    use_web_backend();
    end_program(run_game());
}

// The questions of a whole game, which the page's results name when a game
// was left before its last.
extern "C" EMSCRIPTEN_KEEPALIVE int web_question_count() { return question_count; }
