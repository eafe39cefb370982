#include "window.hpp"

#include "platform/headless/run.hpp"
