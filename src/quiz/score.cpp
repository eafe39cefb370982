// The score screen and the replay offer.
#include "score.hpp"

#include "flow/prompt.hpp"
#include "flow/write_line.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/platform.hpp"
#include "platform/progress.hpp"

using zelmor::report_score;

std::int16_t num_correct = 0;
std::int16_t num_tries = 0;

namespace {
bool is_reply_key(std::int16_t key) { return key == 'y' || key == 'n' || key == 'Y' || key == 'N'; }
}  // namespace

void score_screen() {
    clearviewport();
    setcolor(15);
    settextstyle(0, 0, 2);
    write_line_at(80, 200, "No correct = %d Tries = %d ", num_correct, num_tries);
    int shown_percent = -1;
    if (num_tries != 0) {
        // Truncated, never rounded: 13 of 21 shows 61.
        const std::int16_t percent = static_cast<std::int16_t>(100 * num_correct / num_tries);
        write_line_at(170, 240, "Percent = %d", percent);
        shown_percent = percent;
    }
    report_score(num_correct, num_tries, shown_percent);
    press_any_key();
}

bool replay_offer_taken() {
    clearviewport();
    settextstyle(0, 0, 2);
    setcolor(15);
    write_line_at(30, 200, "Do you want to play again? (Y or N)");
    // Every key but y, n, Y and N is dropped, ESC's included.
    while (!is_reply_key(last_key)) last_key = static_cast<std::int16_t>(read_key());
    return last_key == 'y' || last_key == 'Y';
}
