// A game's progress, handed to the listener when one is set.
#include "progress.hpp"

namespace zelmor {

namespace {

const ProgressListener* listener = nullptr;

}  // namespace

void set_progress_listener(const ProgressListener* chosen) { listener = chosen; }

void report_question(int number, const char* question, const char* choices, const QuestionOptions& options) {
    if (listener && listener->asked) listener->asked(number, question, choices, options);
}

void report_answer(int number, char key, char right) {
    if (listener && listener->answered) listener->answered(number, key, right);
}

void report_score(int correct, int tries, int percent) {
    if (listener && listener->scored) listener->scored(correct, tries, percent);
}

}  // namespace zelmor
