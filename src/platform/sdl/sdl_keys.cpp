// The one table and function that turn SDL key events into key codes.
#include "sdl_keys.hpp"

namespace zelmor {

namespace {

// Keys without a character: 0, then this PC scan code.
struct ScanKey {
    SDL_Keycode key;
    int scan;
};
// clang-format off
constexpr ScanKey scan_keys[] = {
    // Function keys; F11 toggles full screen instead.
    {SDLK_F1, 59}, {SDLK_F2, 60}, {SDLK_F3, 61}, {SDLK_F4, 62}, {SDLK_F5, 63},
    {SDLK_F6, 64}, {SDLK_F7, 65}, {SDLK_F8, 66}, {SDLK_F9, 67}, {SDLK_F10, 68},
    {SDLK_F12, 134},
    // Cursor block.
    {SDLK_HOME, 71}, {SDLK_UP, 72}, {SDLK_PAGEUP, 73}, {SDLK_LEFT, 75}, {SDLK_RIGHT, 77},
    {SDLK_END, 79}, {SDLK_DOWN, 80}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    // The keypad with NumLock off stands for the cursor block.
    {SDLK_KP_7, 71}, {SDLK_KP_8, 72}, {SDLK_KP_9, 73}, {SDLK_KP_4, 75}, {SDLK_KP_6, 77},
    {SDLK_KP_1, 79}, {SDLK_KP_2, 80}, {SDLK_KP_3, 81}, {SDLK_KP_0, 82}, {SDLK_KP_PERIOD, 83},
};
// clang-format on

// Control keys that give one code of their own.
struct ControlKey {
    SDL_Keycode key;
    int code;
};
// clang-format off
constexpr ControlKey control_keys[] = {
    {SDLK_ESCAPE, 27}, {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},
};
// clang-format on

bool is_keypad_digit_key(SDL_Keycode key) { return (key >= SDLK_KP_1 && key <= SDLK_KP_0) || key == SDLK_KP_PERIOD; }

KeyCodes one(int code) {
    KeyCodes out;
    out.count = 1;
    out.codes[0] = code;
    return out;
}

KeyCodes key_down(KeyTranslator& translator, const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0;
    KeyCodes out;
    // A held key's repeats are no keys typed, nor toggles of full screen;
    // their characters come as text input too, which is swallowed.
    if (key.repeat) {
        translator.swallow_text = true;
        return out;
    }
    translator.swallow_text = alt;
    if (sym == SDLK_F11 || (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))) {
        out.toggle_full_screen = true;
        return out;
    }
    if (alt) return out;
    for (const ControlKey& c : control_keys)
        if (c.key == sym) return one(c.code);
    if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) return one(static_cast<int>(sym - SDLK_a) + 1);
    // With NumLock on the keypad types digits through text input instead.
    if (is_keypad_digit_key(sym) && (mod & KMOD_NUM)) return out;
    for (const ScanKey& s : scan_keys) {
        if (s.key == sym) {
            out.count = 2;
            out.codes[0] = 0;
            out.codes[1] = s.scan;
            return out;
        }
    }
    return out;
}

KeyCodes text_input(KeyTranslator& translator, const SDL_TextInputEvent& text) {
    KeyCodes out;
    if (translator.swallow_text) {
        translator.swallow_text = false;
        return out;
    }
    // Each printable ASCII character gives its code; every other character
    // (a byte of a UTF-8 sequence) gives nothing.
    for (const char* p = text.text; *p && out.count < SDL_TEXTINPUTEVENT_TEXT_SIZE; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c <= 126) out.codes[out.count++] = c;
    }
    return out;
}

}  // namespace

KeyCodes translate_key_event(KeyTranslator& translator, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN: return key_down(translator, event.key);
        case SDL_TEXTINPUT: return text_input(translator, event.text);
        case SDL_KEYUP: translator.swallow_text = false; return {};
        default: return {};
    }
}

}  // namespace zelmor
