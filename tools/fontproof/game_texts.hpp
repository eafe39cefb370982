// The texts the game's own screens draw, caught as the game draws them, so
// that the proof sheet shows the game's texts where the game puts them.
// The game's routines run over a backend of the sheet's own: it gives them
// their keys from a string, pauses for nothing and writes no log.
#pragma once

#include <string>
#include <vector>

// One text as the game drew it: its top-left corner, colour, font, size
// and characters.
struct DrawnText {
    int x, y, colour, font, size;
    std::string text;
};

// Makes that backend the active one; graphics mode is entered as usual.
void use_game_text_backend();

// Runs routine, one of the game's, with keys as the keys it reads, in order,
// and returns the texts it drew to be seen: not those drawn in colour 0,
// the background, which is how the game erases a text. Ends the program
// with status 1 and a message when the routine waits for a key past the
// last or leaves keys unread.
std::vector<DrawnText> texts_drawn_by(void (*routine)(), const std::string& keys);
