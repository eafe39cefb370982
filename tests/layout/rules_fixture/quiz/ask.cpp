#include "ask.hpp"

#include <platform/sdl/window.hpp>
