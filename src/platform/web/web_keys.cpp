// The one table and function that turn browser key events into key codes.
#include "web_keys.hpp"

namespace zelmor {

namespace {

// Keys without a character, by physical key: 0, then this PC scan code.
// The browser keeps F5 (reload) and F12 (its tools) for itself, so the
// page never takes them; F11 is the browser's own full screen and gives
// nothing.
struct ScanKey {
    std::string_view code;
    int scan;
    bool take;
};
// clang-format off
constexpr ScanKey scan_keys[] = {
    {"F1", 59, true}, {"F2", 60, true}, {"F3", 61, true}, {"F4", 62, true}, {"F5", 63, false},
    {"F6", 64, true}, {"F7", 65, true}, {"F8", 66, true}, {"F9", 67, true}, {"F10", 68, true},
    {"F12", 134, false},
    {"Home", 71, true}, {"ArrowUp", 72, true}, {"PageUp", 73, true}, {"ArrowLeft", 75, true},
    {"ArrowRight", 77, true}, {"End", 79, true}, {"ArrowDown", 80, true}, {"PageDown", 81, true},
    {"Insert", 82, true}, {"Delete", 83, true},
    // The keypad with NumLock off stands for the cursor block; with NumLock
    // on it types its digit, which the character rule below gives.
    {"Numpad7", 71, true}, {"Numpad8", 72, true}, {"Numpad9", 73, true}, {"Numpad4", 75, true},
    {"Numpad6", 77, true}, {"Numpad1", 79, true}, {"Numpad2", 80, true}, {"Numpad3", 81, true},
    {"Numpad0", 82, true}, {"NumpadDecimal", 83, true},
};
// clang-format on

// Control keys with one code of their own, by the key's name.
struct ControlKey {
    std::string_view key;
    int code;
};
constexpr ControlKey control_keys[] = {{"Escape", 27}, {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}};

// The character when key is one printable ASCII character, else 0.
int printable(std::string_view key) {
    if (key.size() != 1) return 0;
    const unsigned char c = static_cast<unsigned char>(key[0]);
    return c >= 32 && c <= 126 ? c : 0;
}

WebKeyCodes one(int code, bool take) {
    WebKeyCodes out;
    out.count = 1;
    out.codes[0] = code;
    out.take = take;
    return out;
}

// What the key gives pressed afresh.
WebKeyCodes translate_press(const WebKeyEvent& event) {
    WebKeyCodes out;
    if (event.alt && event.key == "Enter" && !event.ctrl && !event.meta) {
        out.toggle_full_screen = true;
        out.take = true;
        return out;
    }
    const int character = printable(event.key);
    // Ctrl+Alt with a character is AltGr on many systems: the character the
    // layout puts there, as text input gives it.
    const bool alt_gr = event.ctrl && event.alt && character != 0;
    // Alt and Super (Command) combinations belong to the browser and the desktop.
    if (event.meta || (event.alt && !alt_gr)) return out;
    for (const ControlKey& c : control_keys)
        if (event.key == c.key) return one(c.code, true);
    if (event.ctrl && !alt_gr) {
        // Ctrl+letter gives 1-26 and leaves the browser's action to it
        // (Ctrl-W and the like must keep working).
        if (character >= 'a' && character <= 'z') return one(character - 'a' + 1, false);
        if (character >= 'A' && character <= 'Z') return one(character - 'A' + 1, false);
        if (character) return out;
    }
    if (character) return one(character, true);
    for (const ScanKey& s : scan_keys) {
        if (event.code == s.code) {
            out.count = 2;
            out.codes[0] = 0;
            out.codes[1] = s.scan;
            out.take = s.take;
            return out;
        }
    }
    return out;
}

}  // namespace

WebKeyCodes translate_web_key(const WebKeyEvent& event) {
    WebKeyCodes out = translate_press(event);
    // A held key's repeats give the game no code and toggle nothing, and the
    // page takes them as it took the press (a held arrow must not scroll).
    if (event.repeat) {
        out.count = 0;
        out.toggle_full_screen = false;
    }
    return out;
}

}  // namespace zelmor
