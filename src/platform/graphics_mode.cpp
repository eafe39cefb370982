// Graphics mode on and off through the active backend.
#include "graphics_mode.hpp"

#include <string>

#include "backend.hpp"
#include "graphics/graphics.hpp"
#include "program_end.hpp"

using zelmor::active_backend;
using zelmor::at_program_end;
using zelmor::Backend;
using zelmor::reset_graphics;
using zelmor::set_graph_result;

namespace {

bool mode_on = false;
std::string failure_reason;

}  // namespace

// Both pointers are outputs only and may be null; the values passed in are never read, nor is the
// third argument.
void initgraph(std::int16_t* driver, std::int16_t* mode, const char*) {
    const Backend* backend = active_backend();
    std::string why;
    if (!backend || !backend->start_graphics(why)) {
        // A failed start leaves mode_on and *mode as they were; the reason stays until a later
        // initgraph clears or replaces it.
        failure_reason = backend ? why : "no backend";
        set_graph_result(grNotDetected);
        if (driver) *driver = grNotDetected;
        return;
    }
    mode_on = true;
    // However the program ends, graphics mode is left first.
    at_program_end(closegraph);
    failure_reason.clear();
    reset_graphics();
    if (driver) *driver = 9;  // VGA
    if (mode) *mode = 2;      // 640 x 480, 16 colours
}

// The pointer is good only until initgraph next changes failure_reason.
const char* zelmor::graph_failure_reason() { return failure_reason.c_str(); }

void closegraph() {
    if (!mode_on) return;
    // Cleared first, so the call at program end returns at once after an explicit closegraph.
    mode_on = false;
    if (const Backend* backend = active_backend()) backend->stop_graphics();
}

bool zelmor::graphics_on() { return mode_on; }
