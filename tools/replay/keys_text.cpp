/*
 * Decodes the key text in one pass from left to right, copying plain characters and replacing
 * escapes, and stops with a message at the first malformed one; codes then keeps what was decoded
 * before it.
 */
#include "keys_text.hpp"

#include <cctype>

using zelmor::ErrorText;

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

ErrorText decode_keys(const std::string& text, std::string& codes) {
    codes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            codes += text[i];
            continue;
        }
        if (++i == text.size()) return "the keys end with a lone backslash";
        switch (text[i]) {
            case 'e': codes += '\x1b'; break;
            case 'r': codes += '\r'; break;
            case 'n': codes += '\n'; break;
            case 't': codes += '\t'; break;
            case 'b': codes += '\b'; break;
            // Codes may hold zero bytes, so their end is known only from the string's size.
            case '0': codes += '\0'; break;
            case '\\': codes += '\\'; break;
            case 'x': {
                // A digit past the end counts as -1, so a text cut short is refused like a wrong
                // digit.
                const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
                if (high < 0 || low < 0)
                    return "\\x needs two hexadecimal digits, at key position " + std::to_string(i - 1);
                // For example \x4B gives 4 * 16 + 11 = 75, the letter K.
                codes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default: return std::string("unknown escape \\") + text[i] + " at key position " + std::to_string(i - 1);
        }
    }
    return {};
}
