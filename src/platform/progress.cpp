// A game's progress, handed to the active backend when it listens.
#include "progress.hpp"

#include "platform/backend.hpp"

void report_question(int number, const char* question, const char* choices) {
    const Backend* backend = active_backend();
    // The active backend is null until set_backend runs, and the SDL one leaves asked out, so both
    // are tested before the call.
    if (backend && backend->asked) backend->asked(number, question, choices);
}

void report_answer(int number, char key, char right) {
    const Backend* backend = active_backend();
    // Key and right are passed on uncompared; the verdict is not sent.
    if (backend && backend->answered) backend->answered(number, key, right);
}

void report_score(int correct, int tries) {
    const Backend* backend = active_backend();
    // Tries of 0 passes through unchanged, so a backend dividing by it must test first.
    if (backend && backend->scored) backend->scored(correct, tries);
}
