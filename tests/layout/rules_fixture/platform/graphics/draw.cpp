#include "draw.hpp"

#include <unistd.h>
#include <cstring>

#include "platform/platform.hpp"
#include "sys/mman.h"
