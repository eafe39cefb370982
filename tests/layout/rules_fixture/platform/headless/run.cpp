#include "run.hpp"

#include "quiz/score.hpp"
