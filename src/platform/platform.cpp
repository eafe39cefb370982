// The platform calls: the key read over the key queue, the pause, block
// memory and the end of the program, passed on to the active backend where
// it is the backend's to do. The end calls nothing of graphics mode: what
// must be undone at the end was registered (program_end.hpp).
#include "platform.hpp"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "backend.hpp"
#include "graphics_mode.hpp"
#include "program_end.hpp"

using zelmor::Backend;
using zelmor::graphics_on;
using zelmor::key_waiting;
using zelmor::run_program_end_steps;

namespace {

const Backend* active = nullptr;
std::deque<int> typed;  // key codes heard and not yet read, in order
int pieces_held = 0;

}  // namespace

void zelmor::set_backend(const Backend* backend) { active = backend; }
const Backend* zelmor::active_backend() { return active; }

void zelmor::queue_key(int code) { typed.push_back(code); }
bool zelmor::key_waiting() { return !typed.empty(); }

int read_key() {
    if (!graphics_on()) return 27;  // no window left to type into: leave as ESC would
    // A backend returns with a key queued; asked again should it not have.
    do active->await_key();
    while (!key_waiting());
    const int code = typed.front();
    typed.pop_front();
    return code;
}

void pause_ms(int ms) {
    if (!graphics_on()) return;
    active->pause(ms);
}

void* take_block_memory(std::size_t size) {
    if (active && active->refuse_memory && active->refuse_memory(size)) return nullptr;
    void* piece = std::malloc(size ? size : 1);
    if (piece) ++pieces_held;
    return piece;
}

void release_block_memory(void* piece) {
    if (!piece) return;
    --pieces_held;
    std::free(piece);
}

int zelmor::block_pieces_held() { return pieces_held; }

void end_program(int status) {
    std::fflush(stdout);
    run_program_end_steps();
    if (active && active->on_end) active->on_end(status);
    std::exit(status);
}
