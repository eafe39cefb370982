// Translation of SDL keyboard events into the game's key codes: printable
// ASCII from text input (so the keyboard layout decides the character),
// control keys from key presses, and keys without a character as 0
// followed by their PC scan code. The auto-repeat of a held key gives
// nothing; a press after a release is a key again.
#pragma once

#include <SDL.h>

namespace zelmor {

// What one event gives: its codes (a text input event may hold several), and whether it asks for the
// full-screen toggle (Alt+Enter, F11), which the game never sees.
struct KeyCodes {
    int count = 0;
    int codes[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
    bool toggle_full_screen = false;
};

// Remembers, between events, that the text input following a key-down is
// not typed: the key was pressed with Alt, or the key-down was the system's
// auto-repeat of a held key (a held key counts once). The text input SDL
// gives for a key-down comes right after it, so a key-up or a fresh key-down
// ends that.
struct KeyTranslator {
    bool swallow_text = false;
};

// The codes that event gives; events that are not keys give none.
KeyCodes translate_key_event(KeyTranslator& translator, const SDL_Event& event);

}  // namespace zelmor
