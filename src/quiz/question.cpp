// Asking, judging and counting one question.
#include "question.hpp"

#include "flow/prompt.hpp"
#include "flow/write_line.hpp"
#include "platform/exit_status.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/platform.hpp"
#include "platform/progress.hpp"
#include "quiz/bank.hpp"
#include "quiz/score.hpp"

using zelmor::exit_quit;
using zelmor::report_answer;
using zelmor::report_question;

std::int16_t qnum = 0;

namespace {

// How long the feedback of an answer stays on the screen.
constexpr int feedback_ms = 2000;
// Put in last_key after a judged answer, so the next question reads a fresh key.
constexpr std::int16_t key_answered = '.';

// The keys a question waits for: the four answers and ESC, which leaves.
bool is_answer_or_esc(std::int16_t key) {
    return key == 'a' || key == 'b' || key == 'c' || key == 'd' || key == key_esc;
}

}  // namespace

void clear_question_band() {
    setfillstyle(SOLID_FILL, 0);
    setcolor(0);
    bar(0, 388, 639, 449);
}

void show_correct() {
    ++num_correct;
    ++num_tries;
    settextstyle(2, 0, 8);
    setcolor(11);
    write_line_at(250, 440, "CORRECT");
    pause_ms(feedback_ms);
    setcolor(0);
    write_line_at(250, 440, "CORRECT");
}

void show_wrong() {
    ++num_tries;
    const char letter = answer_key[qnum];
    settextstyle(2, 0, 8);
    setcolor(11);
    write_line_at(100, 440, "WRONG");
    settextstyle(2, 0, 6);
    write_line_at(190, 445, "Answer is %c", letter);
    pause_ms(feedback_ms);
    settextstyle(2, 0, 8);
    setcolor(0);
    write_line_at(100, 440, "WRONG");
    settextstyle(2, 0, 6);
    write_line_at(190, 445, "Answer is %c", letter);
}

void ask_question() {
    clear_question_band();
    settextstyle(2, 0, 6);
    setcolor(15);
    write_line_at(0, 390, "%s", questions[qnum]);
    write_line_at(0, 410, "%s", choices[qnum]);
    report_question(qnum + 1, questions[qnum], choices[qnum], options_of(qnum));
    // The key already in last_key is looked at before any is read; every
    // key but a, b, c, d and ESC is dropped without a sign.
    while (!is_answer_or_esc(last_key)) last_key = static_cast<std::int16_t>(read_key());
    if (last_key == key_esc) {
        clearviewport();
        score_screen();
        clearviewport();
        closegraph();
        end_program(exit_quit);
    }
    report_answer(qnum + 1, static_cast<char>(last_key), answer_key[qnum]);
    if (last_key == answer_key[qnum])
        show_correct();
    else
        show_wrong();
    last_key = key_answered;
}
