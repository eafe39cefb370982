// The continue prompt and the key last read by any prompt.
#pragma once

#include <cstdint>

// Code of the key most recently read by a prompt, 46 ('.') after an
// answered question, 0 when a continue prompt has closed.
extern std::int16_t last_key;

// Key codes the prompts test for.
constexpr std::int16_t key_esc = 27;

// Shows "Press any key to continue or ESC to exit." at (75, 450), waits for
// a key, ends the program with status 1 on ESC, otherwise erases the line
// and returns with last_key cleared, so the next prompt reads a fresh key.
void press_any_key();
