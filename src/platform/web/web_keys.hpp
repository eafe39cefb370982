// Translation of the browser's keyboard events into the game's key codes:
// a key that types one printable ASCII character gives that character (the
// keyboard layout decides it), the control keys give their own code, and
// keys without a character give 0 followed by their PC scan code, found
// from the physical key. The auto-repeat of a held key gives nothing (a held
// key counts once); a press after a release is a key again. Pure, so it is
// tested without a browser.
#pragma once

#include <string_view>

namespace zelmor {

// One keydown event as the browser reports it.
struct WebKeyEvent {
    std::string_view key;   // KeyboardEvent.key: "a", "A", "Enter", "F1", "Dead" ...
    std::string_view code;  // KeyboardEvent.code, the physical key: "KeyA", "Numpad7" ...
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool repeat = false;  // KeyboardEvent.repeat: the system's auto-repeat of a held key
};

// What one event gives the game and the page.
struct WebKeyCodes {
    int count = 0;
    int codes[2] = {};
    // The page keeps the browser from acting on the key (scrolling,
    // moving the focus, finding text ...).
    bool take = false;
    // Alt+Enter: full screen and back; the game never sees it.
    bool toggle_full_screen = false;
};

WebKeyCodes translate_web_key(const WebKeyEvent& event);

}  // namespace zelmor
