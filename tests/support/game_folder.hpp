// A folder to run the game in, holding a small picture of the tests' own
// as "zelpic.bgi", so that an edit of the real map touches no test.
#pragma once

#include <string>

#include "support/run.hpp"

// Width and height of the test picture: the map's own size, five strips.
constexpr int test_picture_width = 640;
constexpr int test_picture_height = 388;

// Colour index of the test picture at (x, y): bands of colours 1..10 with
// a white frame, so that text of colours 0, 11, 14 and 15 stays apart.
int test_picture_pixel(int x, int y);

// A new scratch folder with the test picture in it as zelpic.bgi.
ScratchFolder make_game_folder(const std::string& name);
