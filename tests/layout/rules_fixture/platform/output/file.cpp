#include "file.hpp"

#include "platform/headless/run.hpp"
