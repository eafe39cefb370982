#include "draw.hpp"

#include <cstring>
#include <unistd.h>

#include "platform/platform.hpp"
#include "sys/mman.h"
