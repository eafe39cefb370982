// The facts of the map that the quiz's 21 questions ask about, checked on
// the map source's data: distances by its scale, directions, which city
// lies on which road, rivers' lengths, sources and mouths, shores and
// islands. Each check gives what is wrong; none means the map answers the
// question with its answer, and every other option of it is wrong.
#pragma once

#include <string>
#include <vector>

#include "map_source.hpp"

constexpr int question_total = 21;

// What is wrong with the map for question number (1 .. 21).
std::vector<std::string> check_question(int number, const zelmap::MapSource& map);

// The features the questions name, by kind and name, that a player must
// find written on the map.
struct AskedFeature {
    zelmap::Kind kind;
    const char* name;
};
extern const std::vector<AskedFeature> asked_features;
