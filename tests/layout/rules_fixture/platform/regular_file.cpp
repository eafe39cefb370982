#include "regular_file.hpp"

#include <unistd.h>

#include "platform/platform.hpp"
