#include "image.hpp"

#include "quiz/score.hpp"
