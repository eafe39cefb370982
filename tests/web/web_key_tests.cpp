// The translation of the browser's keydown events into the game's key codes.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/web/web_keys.hpp"

using zelmor::translate_web_key;
using zelmor::WebKeyCodes;
using zelmor::WebKeyEvent;

namespace {

// held: the event is the system's auto-repeat of a held key (its repeat).
enum Modifiers { none = 0, ctrl = 1, alt = 2, meta = 4, held = 8 };

// One keydown event and the full answer expected for it. The test body copies the first four
// inputs into a WebKeyEvent and checks the last three against the result, so a new row needs no
// new code.
struct Case {
    const char* name;
    const char* key;
    // Differs from key where a row pins which of the two decides: key "a" with code "KeyQ" must
    // give 97, the letter and not the position.
    const char* code;
    // Modifiers or-ed together; an int, since ctrl | alt is an int and would not convert back to
    // the enum by itself.
    int modifiers;
    // The codes in the order the game gets them; empty when the event gives it nothing.
    std::vector<int> codes;
    // Stands apart from codes: Ctrl-C gives 3 and is not taken, while a held letter gives nothing
    // and is taken.
    bool take;
    // Has a default so that only the Alt+Enter rows need to spell it out.
    bool toggles = false;
};

// Two-code rows expect 0 first, then the key's number: F1 to F10 run from 59 to 68, so F4 is 59 +
// 3 = 62, while F12 is outside that run at 134. Names must stay distinct after the test-name
// generator below has replaced their punctuation: "Ctrl-A" and "Ctrl+A" would both become Ctrl_A.
const Case cases[] = {
    // Characters come from the key, so the layout decides them.
    {"letter", "a", "KeyA", none, {97}, true},
    {"shifted letter", "A", "KeyA", none, {65}, true},
    {"AZERTY a on the physical Q key", "a", "KeyQ", none, {97}, true},
    {"AZERTY q on the physical A key", "q", "KeyA", none, {113}, true},
    {"space", " ", "Space", none, {32}, true},
    {"tilde", "~", "Backquote", none, {126}, true},
    {"digit", "7", "Digit7", none, {55}, true},
    {"keypad digit with NumLock on", "7", "Numpad7", none, {55}, true},
    {"AltGr character reported as Ctrl+Alt", "@", "KeyQ", ctrl | alt, {64}, true},
    // Ctrl+Alt that makes no character is no AltGr: the desktop's or the
    // browser's, and the page leaves it to them.
    {"Ctrl+Alt+Escape", "Escape", "Escape", ctrl | alt, {}, false},
    {"Ctrl+Alt+Tab", "Tab", "Tab", ctrl | alt, {}, false},
    {"Ctrl+Alt+Backspace", "Backspace", "Backspace", ctrl | alt, {}, false},
    {"Ctrl+Alt+Left", "ArrowLeft", "ArrowLeft", ctrl | alt, {}, false},
    {"Ctrl+Alt+F1", "F1", "F1", ctrl | alt, {}, false},
    {"Ctrl+Alt+Delete", "Delete", "Delete", ctrl | alt, {}, false},
    {"Ctrl+Alt+Enter", "Enter", "Enter", ctrl | alt, {}, false},
    {"character outside ASCII", "\xc3\xa9", "Digit2", none, {}, false},
    {"dead key", "Dead", "BracketLeft", none, {}, false},
    {"IME composition", "Process", "KeyA", none, {}, false},
    // Control keys.
    {"Escape", "Escape", "Escape", none, {27}, true},
    {"Enter", "Enter", "Enter", none, {13}, true},
    {"keypad Enter", "Enter", "NumpadEnter", none, {13}, true},
    {"Backspace", "Backspace", "Backspace", none, {8}, true},
    {"Tab", "Tab", "Tab", none, {9}, true},
    {"Ctrl+Enter is Enter", "Enter", "Enter", ctrl, {13}, true},
    // Ctrl+letter: 1-26, and the browser keeps its own action.
    {"Ctrl-A", "a", "KeyA", ctrl, {1}, false},
    {"Ctrl-C", "c", "KeyC", ctrl, {3}, false},
    {"Ctrl+Shift-Z", "Z", "KeyZ", ctrl, {26}, false},
    {"Ctrl+digit", "1", "Digit1", ctrl, {}, false},
    // Two codes, from the physical key.
    {"F1", "F1", "F1", none, {0, 59}, true},
    {"F4", "F4", "F4", none, {0, 62}, true},
    {"F6", "F6", "F6", none, {0, 64}, true},
    {"F10", "F10", "F10", none, {0, 68}, true},
    {"F5 is left to the browser", "F5", "F5", none, {0, 63}, false},
    {"F12 is left to the browser", "F12", "F12", none, {0, 134}, false},
    {"F11 is the browser's full screen", "F11", "F11", none, {}, false},
    {"Home", "Home", "Home", none, {0, 71}, true},
    {"Up", "ArrowUp", "ArrowUp", none, {0, 72}, true},
    {"PgUp", "PageUp", "PageUp", none, {0, 73}, true},
    {"Left", "ArrowLeft", "ArrowLeft", none, {0, 75}, true},
    {"Right", "ArrowRight", "ArrowRight", none, {0, 77}, true},
    {"End", "End", "End", none, {0, 79}, true},
    {"Down", "ArrowDown", "ArrowDown", none, {0, 80}, true},
    {"PgDn", "PageDown", "PageDown", none, {0, 81}, true},
    {"Insert", "Insert", "Insert", none, {0, 82}, true},
    {"Delete", "Delete", "Delete", none, {0, 83}, true},
    {"keypad 8 with NumLock off", "ArrowUp", "Numpad8", none, {0, 72}, true},
    {"keypad decimal with NumLock off", "Delete", "NumpadDecimal", none, {0, 83}, true},
    {"keypad 5 with NumLock off", "Clear", "Numpad5", none, {}, false},
    // Keys that give nothing.
    {"Shift alone", "Shift", "ShiftLeft", none, {}, false},
    {"Control alone", "Control", "ControlLeft", ctrl, {}, false},
    {"Alt+letter", "a", "KeyA", alt, {}, false},
    {"Alt+F4", "F4", "F4", alt, {}, false},
    {"Super+letter", "a", "KeyA", meta, {}, false},
    {"Menu", "ContextMenu", "ContextMenu", none, {}, false},
    {"Print Screen", "PrintScreen", "PrintScreen", none, {}, false},
    {"unidentified key of a soft keyboard", "Unidentified", "", none, {}, false},
    // Alt+Enter toggles full screen and never reaches the game.
    {"Alt+Enter", "Enter", "Enter", alt, {}, true, true},
    {"Alt+keypad Enter", "Enter", "NumpadEnter", alt, {}, true, true},
    // A held key counts once: its repeats give nothing and toggle nothing,
    // and the page takes them as it took the press.
    {"held letter", "b", "KeyB", held, {}, true},
    {"held shifted letter", "B", "KeyB", held, {}, true},
    {"held space", " ", "Space", held, {}, true},
    {"held Escape", "Escape", "Escape", held, {}, true},
    {"held Enter", "Enter", "Enter", held, {}, true},
    {"held Ctrl-C", "c", "KeyC", ctrl | held, {}, false},
    {"held F1", "F1", "F1", held, {}, true},
    {"held F5", "F5", "F5", held, {}, false},
    {"held Down", "ArrowDown", "ArrowDown", held, {}, true},
    {"held keypad digit", "7", "Numpad7", held, {}, true},
    {"held Alt+Enter", "Enter", "Enter", alt | held, {}, true, false},
};

// Adds nothing to the fixture; it exists to carry a Case, which makes each row a test that passes,
// fails and can be filtered by itself.
class WebKeys : public testing::TestWithParam<Case> {};

TEST_P(WebKeys, GiveTheirCodes) {
    const Case& c = GetParam();
    WebKeyEvent event;
    event.key = c.key;
    event.code = c.code;
    // Each mask leaves one bit, and non-zero means pressed. For alt | held, which is 2 + 8 = 10,
    // the four masks give 0, 2, 0 and 8, so alt and repeat are set and the other two are not.
    event.ctrl = c.modifiers & ctrl;
    event.alt = c.modifiers & alt;
    event.meta = c.modifiers & meta;
    event.repeat = c.modifiers & held;
    const WebKeyCodes out = translate_web_key(event);
    // Compares just the first count entries, so both number and order must match; a count of 0
    // makes an empty vector, equal to a row's {}.
    EXPECT_EQ(std::vector<int>(out.codes, out.codes + out.count), c.codes);
    EXPECT_EQ(out.take, c.take);
    // Checked on every row, so a key that should not toggle full screen fails here if it does.
    EXPECT_EQ(out.toggle_full_screen, c.toggles);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants no two alike.
INSTANTIATE_TEST_SUITE_P(Keys, WebKeys, testing::ValuesIn(cases), [](const testing::TestParamInfo<Case>& info) {
    std::string name;
    // Turns "Ctrl+Alt+F1" into Ctrl_Alt_F1. The cast keeps isalnum defined for a char that is
    // negative.
    for (const char* p = info.param.name; *p; ++p) name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
});

}  // namespace
