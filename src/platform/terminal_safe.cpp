// The one rule by which the game and its tools show outside text in a
// message.
#include "terminal_safe.hpp"

#include <cstdio>

namespace zelmor {

namespace {

// The length of the well-formed UTF-8 character of two to four bytes that
// starts at text[i], or 0 when none does there: its lead byte, and the
// range its second byte must lie in (which keeps out characters written in
// too many bytes, the surrogates and what lies past U+10FFFF).
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// Whether the UTF-8 character of length bytes at text[i] is one of the
// marks that set the direction of the text around it (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069): shown as they are, they
// would turn the rest of a message around or hide where a name ends.
bool is_direction_mark(std::string_view text, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[i + at]); };
    if (length == 2) return byte(0) == 0xD8 && byte(1) == 0x9C;
    if (length != 3 || byte(0) != 0xE2) return false;
    if (byte(1) == 0x80) return byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE);
    return byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9;
}

}  // namespace

std::string terminal_safe(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = utf8_length(text, i);
                   length > 0 && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)) {
            if (is_direction_mark(text, i, length)) {
                for (std::size_t k = 0; k < length; ++k) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(text[i + k]));
                    out += code;
                }
            } else {
                out += text.substr(i, length);
            }
            i += length;
        } else {
            // One byte at a time: a C1 control's second byte, taken next,
            // is no character's start and is written out too.
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
            ++i;
        }
    }
    return out;
}

}  // namespace zelmor
