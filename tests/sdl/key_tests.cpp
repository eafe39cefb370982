// The translation of SDL keyboard events into the game's key codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_keys.hpp"

using zelmor::KeyCodes;
using zelmor::KeyTranslator;
using zelmor::translate_key_event;

namespace {

// Feeds hand-made SDL events to the key translator and compares the codes and full-screen toggles
// that come out. The small builders make single events, a Case strings them together in the order
// SDL would deliver them, and codes_of runs the sequence through one translator, whose state
// carries from event to event. Order therefore matters: a key-down comes before the text input it
// brings, and a release before the next press of that key. Each sequence starts with a new
// translator, so no case depends on another.
SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

// The system's auto-repeat of a held key, as SDL reports it: a key-down
// with its repeat flag set.
SDL_Event repeat(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    // Built from key_down so that a repeat differs from a first press by its flag alone, with the
    // same key and modifiers.
    SDL_Event event = key_down(sym, mod);
    event.key.repeat = 1;
    return event;
}

// Turns a key-down into a release by changing both type and state, which SDL keeps in step; the
// modifiers stay at KMOD_NONE.
SDL_Event key_up(SDL_Keycode sym) {
    SDL_Event event = key_down(sym);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

SDL_Event text(const char* typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // strncpy pads a short text with zeros up to its limit, so the strings used here arrive
    // terminated. One event can hold several characters, as "ab" does, or one character of several
    // bytes in UTF-8.
    std::strncpy(event.text.text, typed, sizeof event.text.text - 1);
    return event;
}

struct Case {
    const char* name;
    std::vector<SDL_Event> events;  // as SDL delivers them for one key press
    // The codes of all events joined in order. Some keys take two entries, 0 and then a second
    // number, as F1 does with 0, 59; an empty list means the events must give no code.
    std::vector<int> codes;
    int toggles = 0;  // how many times full screen is toggled
};

// Returns the codes of the whole sequence and sets toggles to its own count, whatever the caller
// had in it.
std::vector<int> codes_of(const std::vector<SDL_Event>& events, int& toggles) {
    // Kept outside the loop because what an event gives can depend on those before it: the text
    // after a repeated key-down must be dropped, while the same text after a first press counts.
    KeyTranslator translator;
    std::vector<int> codes;
    toggles = 0;
    for (const SDL_Event& event : events) {
        const KeyCodes out = translate_key_event(translator, event);
        toggles += out.toggle_full_screen ? 1 : 0;
        // Only the first count entries of out.codes belong to this event. A lone F1 key-down
        // appends two, 0 and 59, and an event with a count of 0 appends nothing.
        codes.insert(codes.end(), out.codes, out.codes + out.count);
    }
    return codes;
}

// Taking the array by reference lets the compiler deduce n, so a case can be added to a table
// without keeping a count anywhere.
template <std::size_t n>
void expect_cases(const Case (&cases)[n]) {
    for (const Case& c : cases) {
        int toggles = 0;
        // This call also fills toggles, so it has to come before the check below. Both are
        // EXPECTs, so a failing case is reported by name and the rest still run.
        EXPECT_EQ(codes_of(c.events, toggles), c.codes) << c.name;
        EXPECT_EQ(toggles, c.toggles) << c.name;
    }
}

TEST(KeyTranslation, EachKeyGivesItsCodes) {
    // Characters count through their text input, so "a" with both a key-down and a text gives a
    // single 97. Keys without text, such as ESC and Enter, count at the key-down, and Ctrl with a
    // letter gives its place in the alphabet: C is 3, Z is 26. The keypad's 8 gives the codes of
    // Up unless KMOD_NUM is set, when its text gives 56. Alt+Enter and F11 toggle full screen and
    // must give no code besides.
    const Case cases[] = {
        {"a", {key_down(SDLK_a), text("a"), key_up(SDLK_a)}, {97}},
        {"Shift+a", {key_down(SDLK_LSHIFT, KMOD_LSHIFT), key_down(SDLK_a, KMOD_LSHIFT), text("A")}, {65}},
        {"d", {key_down(SDLK_d), text("d")}, {100}},
        {"digit 7", {key_down(SDLK_7), text("7")}, {55}},
        {"space", {key_down(SDLK_SPACE), text(" ")}, {32}},
        {"tilde", {key_down(SDLK_BACKQUOTE, KMOD_LSHIFT), text("~")}, {126}},
        {"ESC", {key_down(SDLK_ESCAPE), key_up(SDLK_ESCAPE)}, {27}},
        {"Enter", {key_down(SDLK_RETURN)}, {13}},
        {"keypad Enter", {key_down(SDLK_KP_ENTER)}, {13}},
        {"Backspace", {key_down(SDLK_BACKSPACE)}, {8}},
        {"Tab", {key_down(SDLK_TAB)}, {9}},
        {"Ctrl-C", {key_down(SDLK_LCTRL, KMOD_LCTRL), key_down(SDLK_c, KMOD_LCTRL)}, {3}},
        {"Ctrl-A", {key_down(SDLK_a, KMOD_RCTRL)}, {1}},
        {"Ctrl-Z", {key_down(SDLK_z, KMOD_LCTRL)}, {26}},
        {"F1", {key_down(SDLK_F1)}, {0, 59}},
        {"F10", {key_down(SDLK_F10)}, {0, 68}},
        {"F12", {key_down(SDLK_F12)}, {0, 134}},
        {"Up", {key_down(SDLK_UP)}, {0, 72}},
        {"Down", {key_down(SDLK_DOWN)}, {0, 80}},
        {"Left", {key_down(SDLK_LEFT)}, {0, 75}},
        {"Right", {key_down(SDLK_RIGHT)}, {0, 77}},
        {"Home", {key_down(SDLK_HOME)}, {0, 71}},
        {"End", {key_down(SDLK_END)}, {0, 79}},
        {"PgUp", {key_down(SDLK_PAGEUP)}, {0, 73}},
        {"PgDn", {key_down(SDLK_PAGEDOWN)}, {0, 81}},
        {"Insert", {key_down(SDLK_INSERT)}, {0, 82}},
        {"Delete", {key_down(SDLK_DELETE)}, {0, 83}},
        {"keypad 8, NumLock off", {key_down(SDLK_KP_8)}, {0, 72}},
        {"keypad 8, NumLock on", {key_down(SDLK_KP_8, KMOD_NUM), text("8")}, {56}},
        {"keypad period, NumLock off", {key_down(SDLK_KP_PERIOD)}, {0, 83}},
        {"keypad plus", {key_down(SDLK_KP_PLUS), text("+")}, {43}},
        {"Alt+Enter", {key_down(SDLK_RETURN, KMOD_LALT)}, {}, 1},
        {"Alt+keypad Enter", {key_down(SDLK_KP_ENTER, KMOD_RALT)}, {}, 1},
        {"F11", {key_down(SDLK_F11)}, {}, 1},
        {"Alt+a", {key_down(SDLK_LALT, KMOD_LALT), key_down(SDLK_a, KMOD_LALT), text("a")}, {}},
        {"Alt+F1", {key_down(SDLK_F1, KMOD_LALT)}, {}},
        {"Shift alone", {key_down(SDLK_LSHIFT, KMOD_LSHIFT), key_up(SDLK_LSHIFT)}, {}},
        {"Ctrl alone", {key_down(SDLK_RCTRL, KMOD_RCTRL)}, {}},
        {"Alt alone", {key_down(SDLK_LALT, KMOD_LALT)}, {}},
        {"Super", {key_down(SDLK_LGUI, KMOD_LGUI)}, {}},
        {"Menu", {key_down(SDLK_APPLICATION)}, {}},
        {"Print Screen", {key_down(SDLK_PRINTSCREEN)}, {}},
        {"Caps Lock", {key_down(SDLK_CAPSLOCK)}, {}},
        {"e acute (outside ASCII)", {key_down(SDLK_e), text("\xc3\xa9")}, {}},
        {"key up alone", {key_up(SDLK_b)}, {}},
    };
    expect_cases(cases);
}

// A held key counts once: the key-downs that SDL flags as the system's
// auto-repeat, and the text input each of them brings, give nothing; the
// same key pressed again after its release is a key again.
TEST(KeyTranslation, AHeldKeyCountsOnce) {
    // In "b held" three key-downs and three texts must come to one 98, so a repeat has to silence
    // its text as well as itself. A first press of another key ends that silence, which is why c
    // still gives 99 while b is down, and so does a release, as the last case shows.
    const Case cases[] = {
        {"b held",
         {key_down(SDLK_b), text("b"), repeat(SDLK_b), text("b"), repeat(SDLK_b), text("b"), key_up(SDLK_b)},
         {98}},
        {"b held, released, pressed again",
         {key_down(SDLK_b), text("b"), repeat(SDLK_b), text("b"), key_up(SDLK_b), key_down(SDLK_b), text("b")},
         {98, 98}},
        {"Shift+a held",
         {key_down(SDLK_LSHIFT, KMOD_LSHIFT), key_down(SDLK_a, KMOD_LSHIFT), text("A"), repeat(SDLK_a, KMOD_LSHIFT),
          text("A")},
         {65}},
        {"b held, then c pressed while b is down",
         {key_down(SDLK_b), text("b"), repeat(SDLK_b), text("b"), key_down(SDLK_c), text("c"), repeat(SDLK_c),
          text("c")},
         {98, 99}},
        {"ESC held", {key_down(SDLK_ESCAPE), repeat(SDLK_ESCAPE), repeat(SDLK_ESCAPE)}, {27}},
        {"Enter held", {key_down(SDLK_RETURN), repeat(SDLK_RETURN)}, {13}},
        {"Ctrl-C held", {key_down(SDLK_c, KMOD_LCTRL), repeat(SDLK_c, KMOD_LCTRL)}, {3}},
        {"F1 held", {key_down(SDLK_F1), repeat(SDLK_F1), repeat(SDLK_F1)}, {0, 59}},
        {"Down held", {key_down(SDLK_DOWN), repeat(SDLK_DOWN)}, {0, 80}},
        {"keypad 8 held, NumLock on",
         {key_down(SDLK_KP_8, KMOD_NUM), text("8"), repeat(SDLK_KP_8, KMOD_NUM), text("8")},
         {56}},
        {"F11 held toggles once", {key_down(SDLK_F11), repeat(SDLK_F11), repeat(SDLK_F11)}, {}, 1},
        {"Alt+Enter held toggles once", {key_down(SDLK_RETURN, KMOD_LALT), repeat(SDLK_RETURN, KMOD_LALT)}, {}, 1},
        // Text that comes with no key-down of its own (an input method's)
        // once a held key without a character is released is typed.
        {"Down held and released, then text alone",
         {key_down(SDLK_DOWN), repeat(SDLK_DOWN), key_up(SDLK_DOWN), text("a")},
         {0, 80, 97}},
    };
    expect_cases(cases);
}

TEST(KeyTranslation, AltSwallowsOnlyTheTextOfItsOwnKey) {
    // Alt+x types nothing, and the key typed after it is not swallowed.
    int toggles = 0;
    const std::vector<int> codes =
        codes_of({key_down(SDLK_x, KMOD_LALT), text("x"), key_down(SDLK_b), text("b")}, toggles);
    // Both mistakes would show here: a leaked x would put 120 before the 98, and a swallowing that
    // lasted past its own key would leave the list empty.
    EXPECT_EQ(codes, (std::vector<int>{98}));
}

TEST(KeyTranslation, TypedTextKeepsItsOrder) {
    int toggles = 0;
    // The first text gives two codes from one event, 97 and 98, and the ESC key-down puts 27
    // between them and the later c. Neither text has a key-down of its own, yet both count.
    EXPECT_EQ(codes_of({text("ab"), key_down(SDLK_ESCAPE), text("c")}, toggles), (std::vector<int>{97, 98, 27, 99}));
}

TEST(KeyTranslation, EventsThatAreNoKeysGiveNothing) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    int toggles = 0;
    // Both events pass through the same translator, one after the other, and neither may add a
    // code.
    EXPECT_TRUE(codes_of({motion, window}, toggles).empty());
}

}  // namespace
