// The program sequence: graphics on, title, instructions, the map and its
// 21 questions, the score, the one replay offer, graphics off.
#include "sequence.hpp"

#include <cstdio>

#include "flow/opening.hpp"
#include "picture/loader.hpp"
#include "platform/exit_status.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"
#include "quiz/bank.hpp"
#include "quiz/question.hpp"
#include "quiz/score.hpp"

using zelmor::exit_no_graphics;
using zelmor::exit_normal;
using zelmor::graph_failure_reason;

int run_game() {
    std::int16_t driver = 0;  // detect
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) {
        std::fprintf(stderr, "zelmor: cannot start graphics: %s\n", graph_failure_reason());
        end_program(exit_no_graphics);
    }
    title_screen();
    instructions_screen();
    // The first game counts from the zeros the program starts with.
    play_game();
    play_again();
    clearviewport();
    closegraph();
    return exit_normal;
}

void play_game() {
    clearviewport();
    pic_y = 0;
    pic_name = map_picture_name;
    showit();
    for (qnum = 0; qnum < question_count; ++qnum) ask_question();
    score_screen();
}

void play_again() {
    if (!replay_offer_taken()) return;
    num_correct = 0;
    num_tries = 0;
    play_game();
}
