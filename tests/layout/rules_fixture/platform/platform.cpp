#include "platform.hpp"

#include "platform/headless/run.hpp"
