#include "image.hpp"

#include "platform/output/file.hpp"
#include "quiz/score.hpp"
