// The words the screen holds, kept from the drawing layer's calls, for the
// page to give screen readers and magnifiers as text: the browser backend
// hands them to the page at every wait.
//
// A text is on the screen from when it is drawn until one of these takes
// it away: a bar that holds its place (its top-left corner: the game's
// bars clear whole bands of lines), the same text drawn again at the same
// place in the background colour, or a clearing of the whole screen. A
// text drawn in the background colour shows nothing and is never added.
#pragma once

#include <string>
#include <vector>

namespace zelmor {

class ScreenWords {
public:
    void text(int x, int y, int colour, const char* text);
    void bar(int left, int top, int right, int bottom);
    void clear();
    // The texts on the screen, one a line, in the order drawn; a text drawn
    // again at another place (the title's shadowed letters) is read once,
    // where it was first drawn.
    std::string lines() const;

private:
    struct Placed {
        int x, y;
        std::string text;
    };
    std::vector<Placed> shown_;
};

}  // namespace zelmor
