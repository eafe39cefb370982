// Translation of SDL keyboard events into the game's key codes: printable
// ASCII from text input (so the keyboard layout decides the character),
// control keys from key presses, and keys without a character as 0
// followed by their PC scan code.
#pragma once

#include <SDL.h>

// What one event gives: its codes (a text input event may hold several), and whether it asks for the
// full-screen toggle (Alt+Enter, F11), which the game never sees.
struct KeyCodes {
    int count = 0;
    int codes[SDL_TEXTINPUTEVENT_TEXT_SIZE] = {};
    bool toggle_full_screen = false;
};

// Remembers, between events, that a key pressed with Alt must not also
// type its character through the text input that follows it.
struct KeyTranslator {
    bool swallow_text = false;
};

// The codes that event gives; events that are not keys give none.
KeyCodes translate_key_event(KeyTranslator& translator, const SDL_Event& event);
