// Graphics mode on and off: the active backend's display opened and
// closed, and the drawing layer reset at the start.
#pragma once

#include <cstdint>

// Enters graphics mode through the active backend; sets *driver and *mode
// (9 = VGA, 2 = 640 x 480 x 16) and resets the drawing layer, or, if no
// display can be had, sets *driver and the result code to grNotDetected.
// path is ignored: nothing is loaded from files.
void initgraph(std::int16_t* driver, std::int16_t* mode, const char* path);
// Leaves graphics mode; the backend's display is closed. Drawing goes on
// into the in-memory screen, which nothing shows any more.
void closegraph();

// The calls above stand where the game names them; these are the
// platform's own.
namespace zelmor {

// The reason the backend gave when graphics mode could not be entered.
const char* graph_failure_reason();
// True between a successful initgraph and closegraph.
bool graphics_on();

}  // namespace zelmor
