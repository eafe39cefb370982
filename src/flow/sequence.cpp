// The program sequence: graphics on, title, instructions, the map and its
// 21 questions, the score, the one replay offer, graphics off.
#include "sequence.hpp"

#include <cstdio>

#include "flow/opening.hpp"
#include "picture/loader.hpp"
#include "platform/graphics.hpp"
#include "platform/platform.hpp"
#include "quiz/question.hpp"
#include "quiz/score.hpp"

namespace {

// Status when graphics mode cannot be entered.
constexpr int status_no_graphics = 255;

}  // namespace

int run_game() {
    std::int16_t driver = 0;  // detect
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) {
        std::fprintf(stderr, "zelmor: cannot start graphics: %s\n", graph_failure_reason());
        end_program(status_no_graphics);
    }
    title_screen();
    instructions_screen();
    clearviewport();
    pic_y = 0;
    pic_name = "zelpic.bgi";
    showit();
    for (qnum = 0; qnum <= 20; ++qnum) ask_question();
    score_screen();
    play_again();
    clearviewport();
    closegraph();
    return 0;
}
