// The steps run at the end of the program.
#include "program_end.hpp"

#include <vector>

namespace zelmor {

namespace {

// In the order registered; a handful at most.
std::vector<void (*)()> steps;

}  // namespace

void at_program_end(void (*step)()) {
    for (void (*known)() : steps)
        if (known == step) return;
    steps.push_back(step);
}

void run_program_end_steps() {
    while (!steps.empty()) {
        void (*step)() = steps.back();
        steps.pop_back();
        step();
    }
}

}  // namespace zelmor
