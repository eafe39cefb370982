// The one rule by which the game and its tools show outside text in a
// message.
#include "shown_text.hpp"

#include <cstdio>

// Goes through the bytes once, looking ahead only after 0xC2; empty text gives an empty string.
std::string shown_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The size test keeps a final 0xC2 from reading past the end. C2 9B is escaped, C2 A9 is
        // not.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // Doubled, so a typed \x1B stays distinct from an escaped byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || c1) {
            char code[16];
            if (c1)
                std::snprintf(code, sizeof code, "\\xC2\\x%02X", static_cast<unsigned char>(text[++i]));
            else
                std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
