// The floor of the game window's present (bench/present_bench.cpp): the
// least any present of a window's rows must do, on an xcb connection of its
// own to the same X server. Apart from the benchmark because the X headers
// it needs name a Screen of their own.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

struct xcb_connection_t;

class XcbPresentFloor {
public:
    XcbPresentFloor() = default;
    XcbPresentFloor(const XcbPresentFloor&) = delete;
    XcbPresentFloor& operator=(const XcbPresentFloor&) = delete;
    ~XcbPresentFloor();

    // Connects, finds the X window of window, WIDTH x HEIGHT pixels, and
    // attaches a shared memory segment of its size to the server. Empty
    // when ready; else what is missing.
    std::string open(SDL_Window* window, int width, int height);

    // Rows [first, last) of the window: their pixels written into the
    // segment (a memset), put into the window from it (MIT-SHM) and the
    // round trip to the server, after which they are on the screen. What is
    // put there is drawn over by the game's next present of the same rows.
    void present(int first, int last);

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0, gc_ = 0, segment_ = 0;
    bool attached_ = false;
    std::uint8_t* pixels_ = nullptr;
    std::uint8_t value_ = 0;
    std::uint8_t depth_ = 24;
    int width_ = 0, height_ = 0;
};
